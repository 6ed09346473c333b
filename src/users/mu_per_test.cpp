// The supervisors' permission list: the whole window as drawn, panning
// with the group column frozen, and the screen left as it was.

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "runtime/record_test_util.h"
#include "users/mu_per.h"
#include "users/screens_test_util.h"

namespace vendarim::users {
namespace {

using namespace vendarim::literals;
using expr::Value;

class MuPerTest : public testing::UsersScreenTest {
 protected:
  void SetUp() override {
    UsersScreenTest::SetUp();
    Open({{"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"}},
         {{"001", true, true, true, true, true},
          {"002", true, false, false, false, true}});
    Login("001");
  }
};


TEST_F(MuPerTest, ListShowsEachGroupsRightsAndPansWithTheGroupFrozen) {
  expr::Names::PrivateFrame frame(expr::Interpreter::Get().names());
  frame.Declare("PATUAL", Value::Text("CADASTRO"));
  // At the start, and on the last column.
  std::vector<int> keys = {kShot};
  keys.insert(keys.end(), 5, term::kKeyRight);
  keys.insert(keys.end(), {kShot, term::kKeyEsc});
  Run(MuPer, keys);
  const char* first[] = {
      "         ┌─Permissão de Acesso dos Usuários────────────────────────────┐        ",
      "         │Grupo                  Acessar     Inserir     Alterar       │        ",
      "         │────────────────────────────────────────────────────────     │        ",
      "         │GRUPO 001            │     ¹     │     ¹     │     ¹         │        ",
      "         │GRUPO 002            │     ¹     │     ¹     │     ¹         │        ",
      "         │                     │           │           │               │        ",
      "         │                     │           │           │               │        ",
      "         └─────────────────────────────────────────────────────────────┘        ",
  };
  const char* panned[] = {
      "         ┌─Permissão de Acesso dos Usuários────────────────────────────┐        ",
      "         │Grupo                  Alterar     Excluir     Imprimir      │        ",
      "         │────────────────────────────────────────────────────────     │        ",
      "         │GRUPO 001            │     ¹     │     ¹     │     ¹         │        ",
      "         │GRUPO 002            │     ¹     │     ¹     │     ¹         │        ",
      "         │                     │           │           │               │        ",
      "         │                     │           │           │               │        ",
      "         └─────────────────────────────────────────────────────────────┘        ",
  };
  ASSERT_EQ(shots_.size(), 2u);
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(base::Cp850ToUtf8(ShotText(0, 14 + r, 0, 80)), first[r]) << r;
    EXPECT_EQ(base::Cp850ToUtf8(ShotText(1, 14 + r, 0, 80)), panned[r]) << r;
  }
  EXPECT_EQ(ShotText(0, 24, 0, 80),
            std::string(23, ' ') + "Altere as permissões dos usuários"_cp +
                std::string(24, ' '));
  EXPECT_EQ(shot_colours_[0][14][20], "W+/N*");  // the frame
}

// Flipping a right: Enter on a right of the second group turns it off and
// shows "X"; the row is stored with every right.
TEST_F(MuPerTest, EnterFlipsTheRightUnderTheCursor) {
  expr::Names::PrivateFrame frame(expr::Interpreter::Get().names());
  frame.Declare("PATUAL", Value::Text("CADASTRO"));
  Run(MuPer, {term::kKeyDown, term::kKeyRight, term::kKeyRight, term::kKeyEnter,
              kShot, term::kKeyEsc});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(base::Cp850ToUtf8(ShotText(0, 18, 0, 80)),
            "         │GRUPO 002            │     ¹     │     X     │     ¹         │        ");
}

// Who gets the list and where: nobody on the main menu, not even a
// supervisor; another group gets the refusal in a plain message box; a
// supervisor's first call writes one row per group for the section, with
// every right and the stamp of the insertion, and a second call none.
// Ctrl+F2 is off while the routine runs and bound again on every way out.
TEST_F(MuPerTest, WhoGetsTheListAndTheRowsItWrites) {
  expr::Names::PrivateFrame frame(expr::Interpreter::Get().names());
  int calls = 0;
  term::TheKeyboard().SetKey(term::kKeyCtrlF2, [&calls](int) { ++calls; });
  const std::vector<std::string> refusal = {
      "              ┌───────────────────────────────────────────────────┐"
      "             ",
      "              │Só os SUPERVISORES podem alterar as permissões     │"
      "             ",
      "              │dos usuários                                       │"
      "             ",
      "              └───────────────────────────────────────────────────┘"
      "             ",
  };
  struct Case {
    const char* name;
    const char* user;
    const char* section;
    std::vector<int> keys;
    std::vector<std::string> box;  // rows 10 to 13 of the shot, if one
    size_t rows;                   // rows of ACESSO afterwards
  } cases[] = {
      {"a supervisor on the main menu", "001", "MAIN", {}, {}, 0},
      {"another group", "002", "CADASTRO", {kShot}, refusal, 0},
      {"another group, Ctrl+F2 in the box", "002", "CADASTRO",
       {term::kKeyCtrlF2}, {}, 0},
      {"a supervisor", "001", "CADASTRO", {term::kKeyCtrlF2, term::kKeyEsc},
       {}, 2},
      {"a supervisor again", "001", "CADASTRO", {term::kKeyEsc}, {}, 2},
  };
  namespace rt = runtime::testing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Login(c.user);
    frame.Declare("PATUAL", Value::Text(c.section));
    Run(MuPer, c.keys);
    ASSERT_EQ(shots_.size(), c.box.empty() ? 0u : 1u);
    for (size_t r = 0; r < c.box.size(); ++r)
      EXPECT_EQ(base::Cp850ToUtf8(ShotText(0, 10 + r, 0, 80)), c.box[r]) << r;
    EXPECT_EQ(calls, 0);  // Ctrl+F2 was off
    term::TheKeyboard().GetKey(term::kKeyCtrlF2)(0);
    EXPECT_EQ(calls, 1);  // and is bound again
    calls = 0;
    auto stored = rt::LiveRecords(dir_, "ACESSO");
    ASSERT_EQ(stored.size(), c.rows);
    for (size_t i = 0; i < stored.size(); ++i) {
      EXPECT_TRUE(rt::RecordIs(
          stored[i],
          rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                     {{"CODIGO", i == 0 ? "001" : "002"},
                      {"SECAO", "CADASTRO  "},
                      {"ACESSO", true},
                      {"INSERIR", true},
                      {"ALTERAR", true},
                      {"EXCLUIR", true},
                      {"IMPRIMIR", true},
                      {"SIGN", 0}})))
          << i;
    }
  }
  term::TheKeyboard().SetKey(term::kKeyCtrlF2, nullptr);
}

// Leaving the list leaves the screen, its colour, the selected work area
// and the access table's order as they were, and no filter on the table.
TEST_F(MuPerTest, LeavesTheScreenAsItWas) {
  expr::Names::PrivateFrame frame(expr::Interpreter::Get().names());
  frame.Declare("PATUAL", Value::Text("CADASTRO"));
  term::Screen& s = term::TheScreen();
  s.SetColor("GR+/B");
  s.Say(3, 5, "ANTES");
  ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("GU").ok());
  dbf::WorkArea* ac = ui::TheWorkAreas().Find("AC");
  ASSERT_TRUE(ac->SetOrder(0).ok());
  std::string before = backend_->Dump();
  Run(MuPer, {term::kKeyEsc});
  EXPECT_EQ(ac->OrdNumber(), 0);
  EXPECT_EQ(ac->filter_text(), "");
  EXPECT_EQ(backend_->Dump(), before);
  s.Say(4, 5, "DEPOIS");
  EXPECT_EQ(backend_->ColourAt(4, 5), "GR+/B");
  EXPECT_EQ(ui::TheWorkAreas().Current()->alias(), "GU");
}

}  // namespace
}  // namespace vendarim::users
