/*
 * Checks that the start-up publics get their initial values and that the start-up privates hide a
 * public of the same name only while their frame lives. Each test resets the shared names object
 * from Interpreter::Get before and after it runs, so one test's variables cannot reach another.
 * The clock is fixed for the first test and put back afterwards.
 */
#include "runtime/public_state.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"

namespace vendarim::runtime {
namespace {

using namespace vendarim::literals;

TEST(PublicStateTest, InitialValues) {
  auto& names = expr::Interpreter::Get().names();
  names.Reset();
  // The fixed clock in 2026 makes XANO "2026". UseSystem at the end restores the real clock for
  // later tests.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 3, 9), 3600);
  InstallationSettings s;
  s.ftp_host = "h";
  s.ftp_port = 2121;
  s.ftp_user = "u";
  s.ftp_password = "p";
  // Any text works here; the test only checks that XSENHA repeats the settings' key unchanged.
  s.password_key = "QWERTYUI";
  s.sound_success = "ok.wav";
  s.sound_error = "err.wav";
  CreatePublicState(names, s);
  EXPECT_EQ(names.Text("XOPERADOR"), "");
  EXPECT_TRUE(names.Exists("XNUSERCODE"));
  EXPECT_TRUE(names.Get("XNUSERCODE").is_nil());
  EXPECT_EQ(names.Text("XNOME"), "");
  EXPECT_EQ(names.Text("XANO"), "2026");
  EXPECT_EQ(names.Text("CVERSAO"), "1.59");
  EXPECT_EQ(names.Text("CMAINTITLE"),
            "Vendarim - CONTROLE DE PROCESSOS LICITATÓRIOS v1.59"_cp);
  EXPECT_TRUE(names.Logical("LSOMBRA"));
  EXPECT_EQ(names.Number("NCENA"), 1);
  EXPECT_TRUE(names.Get("LL").is_nil());
  EXPECT_EQ(names.Text("XSENHA"), "QWERTYUI");
  EXPECT_EQ(names.Text("CFTPSERVER"), "h");
  EXPECT_EQ(names.Number("NFTPPORT"), 2121);
  EXPECT_EQ(names.Text("CFTPUSER"), "u");
  EXPECT_EQ(names.Text("CFTPPASS"), "p");
  EXPECT_EQ(names.Text("CWAVTADA"), "ok.wav");
  EXPECT_EQ(names.Text("CWAVERRO"), "err.wav");
  EXPECT_EQ(names.Number("NDBFPORT"), 2812);
  // The empty texts and the counters with no value exist from the start:
  // a routine that reads one before its first assignment gets that value.
  for (const char* name : {"XPATH", "XTEMP", "CRESPN", "CRESPC"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(names.Exists(name));
    EXPECT_TRUE(names.Get(name).is_text());
    EXPECT_EQ(names.Text(name), "");
  }
  for (const char* name : {"NPAG", "LL"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(names.Exists(name));
    EXPECT_TRUE(names.Get(name).is_nil());
  }
  SetStandardColours(names);
  EXPECT_EQ(names.Text("CCOR"), "N/W, GR+/N,,,W+/BG");
  EXPECT_EQ(names.Text("CCORLIST"), "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+");
  base::Clock::UseSystem();
  names.Reset();
}

TEST(PublicStateTest, StartupPrivatesHideThePublicsWhileTheirFrameLives) {
  auto& names = expr::Interpreter::Get().names();
  names.Reset();
  // This public of the same name must be hidden by the frame's private and then become visible
  // again.
  names.SetPublic("CPROGRAMA", expr::Value::Text("PUBLICO"));
  {
    expr::Names::PrivateFrame frame(names);
    DeclareStartupPrivates(frame);
    const struct {
      const char* name;
      expr::Value start;
    } cases[] = {{"CPROGRAMA", expr::Value::Text("")},
                 {"PATUAL", expr::Value::Text("")},
                 {"NTIME", expr::Value()}};
    for (const auto& c : cases) {
      expr::Names::Variable* var = names.Lookup(c.name);
      // Each private exists with a value and is not public, so it shadows the public of the same
      // name.
      ASSERT_NE(var->value(), nullptr) << c.name;
      EXPECT_FALSE(var->is_public()) << c.name;
      EXPECT_EQ(var->value()->is_nil(), c.start.is_nil()) << c.name;
      EXPECT_EQ(names.Text(c.name), c.start.is_nil() ? "" : c.start.text()) << c.name;
    }
    // A screen assigns the visible private: the frame reads it.
    names.Assign("CPROGRAMA", expr::Value::Text(std::string(kMainMenuName)));
    EXPECT_EQ(names.Text("CPROGRAMA"), "M E N U  P R I N C I P A L");
  }
  // Once the frame is destroyed its privates go: the public CPROGRAMA reads "PUBLICO" again, and
  // PATUAL no longer exists at all.
  EXPECT_EQ(names.Text("CPROGRAMA"), "PUBLICO");
  EXPECT_FALSE(names.Exists("PATUAL"));
  names.Reset();
}

}  // namespace
}  // namespace vendarim::runtime
