/*
 * Checks the error path in two steps. First, with a fixed clock, public names and a routine scope
 * set, two AppendErrorLog calls must write two lines in the expected format. Then a forked child
 * runs RuntimeErrorDialog on a headless terminal. Its exit procedure reports through the exit code
 * whether the dialog consumed the Enter key that was fed in.
 */
#include "ui/error_dialog.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "expr/interpreter.h"
#include "peers/child.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/window_kit.h"

namespace vendarim::ui {
namespace {

TEST(ErrorDialogTest, AppendsToTheLogShowsTheDialogAndRunsTheExitProcedure) {
  char tmpl[] = "/tmp/vnd-err-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string log = dir + "/error.log";
  // 3600 seconds gives the 01:00:00 seen in the expected lines.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 3600);
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("CVERSAO", expr::Value::Text("1.59"));
  names.SetPublic("XOPERADOR", expr::Value::Text("001"));
  // The scope supplies the "rotina CADASTRO" part of each line while it lives.
  RoutineScope scope("CADASTRO");
  ASSERT_TRUE(AppendErrorLog("first", log));
  ASSERT_TRUE(AppendErrorLog("second", log));
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "04/05/2026 01:00:00 Vendarim 1.59 usuario 001 rotina CADASTRO: first\n"
            "04/05/2026 01:00:00 Vendarim 1.59 usuario 001 rotina CADASTRO: second\n");

  // The dialog itself, in a child: it ends the program through the exit
  // procedure.
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) {
    // The child moves into the temp folder so that ErrorLogPath, called with no explicit path,
    // resolves to the same error.log the parent reads afterwards.
    if (chdir(dir.c_str()) != 0) _exit(90);
    auto& b = term::InstallHeadless();
    b.FeedKeys({term::kKeyEnter});
    SetExitProcedure([&b] {
      // No pending key means the alert read the Enter, so it was shown before the exit procedure
      // ran. The child exits 42 in that case and 91 otherwise.
      bool shown = b.PendingKeys() == 0;
      _exit(shown ? 42 : 91);
    });
    // This call never returns: the exit procedure's _exit ends the child here.
    RuntimeErrorDialog("variable does not exist: XYZ");
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  std::ifstream again(log);
  std::stringstream all;
  all << again.rdbuf();
  // The child's line is appended after the two earlier ones, so it is found by substring.
  EXPECT_NE(all.str().find("variable does not exist: XYZ"), std::string::npos);
  // Restores the real clock and clears the public names so later tests see neither.
  base::Clock::UseSystem();
  names.Reset();
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace vendarim::ui
