// The supervisors' permission list: the whole window as drawn, panning
// with the group column frozen, and the screen left as it was.

#include <gtest/gtest.h>

#include "base/cp850.h"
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

// Leaving the list leaves the screen, its colour and the selected work
// area as they were.
TEST_F(MuPerTest, LeavesTheScreenAsItWas) {
  expr::Names::PrivateFrame frame(expr::Interpreter::Get().names());
  frame.Declare("PATUAL", Value::Text("CADASTRO"));
  term::Screen& s = term::TheScreen();
  s.SetColor("GR+/B");
  s.Say(3, 5, "ANTES");
  ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("GU").ok());
  std::string before = backend_->Dump();
  Run(MuPer, {term::kKeyEsc});
  EXPECT_EQ(backend_->Dump(), before);
  s.Say(4, 5, "DEPOIS");
  EXPECT_EQ(backend_->ColourAt(4, 5), "GR+/B");
  EXPECT_EQ(ui::TheWorkAreas().Current()->alias(), "GU");
}

}  // namespace
}  // namespace vendarim::users
