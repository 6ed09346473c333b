// Two processes edit different fields of one record through the browser's
// cell edit; the edit that finishes last was typed over a record read
// before the other's change, and both changes survive.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dbf/dbf_test_util.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "peers/child.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/browser_test_util.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::ui {
namespace {

using expr::Value;

using dbf::testing::Pipe;
using dbf::testing::WaitChild;

// Edits column `column` of the only record: Enter, one letter typed over
// the first character, Enter. `validation` runs when the edit is confirmed.
int EditInChild(const std::string& dir, int column, char letter,
                const std::string& validation) {
  term::HeadlessBackend& backend = testing::SetUpProgram(dir, "001");
  tui::SetErrorHandler([](const Status&) { _exit(3); });
  if (!AbreDbf("R", "R")) return 2;
  NavegarArgs a;
  a.top = 2, a.left = 0, a.bottom = 20, a.right = 60;
  a.titles = {"A", "B"};
  a.columns = {"A", "B"};
  a.validations = {column == 1 ? validation : "",
                   column == 2 ? validation : ""};
  std::vector<int> keys;
  if (column == 2) keys.push_back(term::kKeyRight);
  keys.insert(keys.end(), {term::kKeyEnter, letter, term::kKeyEnter,
                           term::kKeyEsc, term::kKeyEsc});
  backend.FeedKeys(keys);
  Navegar(a);
  (void)TheWorkAreas().CloseAll();
  return 0;
}

TEST(EditingMultiUserTest, EditsOfDifferentFieldsOfOneRecordBothSurvive) {
  char tmpl[] = "/tmp/vnd-edit-mu-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  testing::WriteTable(dir, "R", {{"A", 'C', 10, 0}, {"B", 'C', 10, 0}},
                      {{Value::Text("a0"), Value::Text("b0")}});
  Pipe ready, go;
  testpeers::Child first_guard;
  pid_t first = first_guard.Fork();
  if (first == 0) {
    // The validation holds the first edit until the second one is written.
    expr::Interpreter::Get().registry().Register(
        "HOLD", [&](expr::Args) -> Result<Value> {
          ready.Send();
          go.Receive();
          return Value::Logical(true);
        });
    _exit(EditInChild(dir, 1, 'X', "HOLD()"));
  }
  ASSERT_EQ(ready.Receive(), 'x');
  testpeers::Child second_guard;
  pid_t second = second_guard.Fork();
  if (second == 0) _exit(EditInChild(dir, 2, 'Y', ""));
  EXPECT_EQ(WaitChild(second), 0);
  go.Send();
  EXPECT_EQ(WaitChild(first), 0);

  dbf::WorkAreas areas;
  areas.set_default_dir(dir);
  ASSERT_TRUE(areas.Use("R", "R").ok());
  ASSERT_TRUE(areas.Current()->GoTop().ok());
  EXPECT_EQ(areas.Current()->GetField("A")->text(), "X0        ");
  EXPECT_EQ(areas.Current()->GetField("B")->text(), "Y0        ");
  (void)areas.CloseAll();
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace vendarim::ui
