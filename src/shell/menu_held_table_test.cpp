// A screen whose table another workstation holds exclusively (a pack, a
// re-index, a migration there) says so and goes back to the menu, and the
// program goes on: the same screen opens once the table is free.
//
// One case per kind of place that used to go on without the table: a
// screen that opened its tables and ignored a failure (Cadastro >
// Licitação), and a screen whose table was opened later by a routine it
// calls (Resultado > Ordens parciais: the amendments of the contract's
// current value).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "shell/menu.h"
#include "shell/menu_test_util.h"
#include "shell/system_routines.h"
#include "term/keys.h"
#include "ui/error_dialog.h"
#include "ui/station_test_util.h"
#include "ui/tables.h"

namespace vendarim::shell {
namespace {

using testing::MenuFixture;

struct HeldCase {
  std::string name;
  std::string keys;  // from the main menu
  std::string table, alias;
  std::string heading;  // what the screen shows once the table is free
};

class MenuHeldTableTest : public MenuFixture,
                          public ::testing::WithParamInterface<HeldCase> {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    RegisterSystemRoutines(expr::Interpreter::Get().registry());
    // The program's end is a failure of the test, not of the process.
    ui::SetExitProcedure([] { _exit(3); });
    // The tables the screens open are this program's own opens.
    (void)ui::TheWorkAreas().CloseAll();
  }
  void TearDown() override {
    ui::SetExitProcedure(nullptr);
    MenuFixture::TearDown();
  }
};

TEST_P(MenuHeldTableTest, SaysSoGoesBackAndTheProgramGoesOn) {
  const HeldCase& c = GetParam();
  {
    ui::testing::Holder other(
        ui::testing::HoldingExclusively(dir_ + "/" + c.table + ".DBF"));
    // The screen: F12 at the box (the key also answers it), F12 at the
    // menu it came back to, Esc leaves the program.
    Keys(c.keys);
    Keys({term::kKeyF12, term::kKeyF12, term::kKeyEsc});
    RunMainMenu();
  }
  ASSERT_EQ(snapshots_.size(), 2u);
  const auto& box = snapshots_[0];
  EXPECT_TRUE(box.Shows(base::Utf8ToCp850("Não foi possível abrir a tabela " +
                                           c.table + " (" + c.alias + ").")));
  EXPECT_TRUE(box.Shows(
      base::Utf8ToCp850("Tabela em uso exclusivo por outra estação.")));
  EXPECT_TRUE(box.Shows("ALERTA!"));
  const auto& menu = snapshots_[1];
  EXPECT_EQ(menu.screen_rows, 25);
  EXPECT_NE(menu.Text(1, 0, 80).find("M E N U  P R I N C I P A L"),
            std::string::npos);
  EXPECT_EQ(menu.Text(4, 3, 13), " 1. Cadastro ");
  EXPECT_FALSE(menu.Shows("ALERTA!"));

  // The table free again, the same screen opens.
  snapshots_.clear();
  Keys(c.keys);
  Keys({term::kKeyF12, term::kKeyEsc, term::kKeyEsc});
  RunMainMenu();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows(base::Utf8ToCp850(c.heading)));
  EXPECT_FALSE(snapshots_[0].Shows("ALERTA!"));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MenuHeldTableTest,
    ::testing::Values(
        HeldCase{"OpeningForm", "11", "LOTES", "LT",
                 "CADASTRO DE ABERTURA DE LICITAÇÃO"},
        HeldCase{"OrdersWithTheirAmendments", "32", "TERMOS", "TA",
                 "AUTORIZAÇÃO DE DESPESAS CONTRATUAIS MEDIANTE EMPENHO"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vendarim::shell
