// The groups screen and its Sim/Não pickers, as the clerk sees them: the
// whole browse, the hint of each column, the picker's list box and message
// bar, and every field of the group records they write.

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "os/environment.h"
#include "users/groups_screen.h"
#include "users/screens_test_util.h"

namespace vendarim::users {
namespace {

using namespace vendarim::literals;
using expr::Value;
using ui::testing::Group;
using Record = std::vector<std::string>;

class GroupsScreenTest : public testing::UsersScreenTest {};

const std::vector<Group> kGroups = {
    {"001", true, true, true, true, true},
    {"002", true, false, false, false, true},
    {"003", true, true, true, true, true}};

constexpr int kRight = term::kKeyRight;
constexpr int kLeft = term::kKeyLeft;
constexpr int kEnter = term::kKeyEnter;
constexpr int kEsc = term::kKeyEsc;

// The text of the message bar: `text` centred in the 80 columns.
std::string Bar(const std::string& text) {
  int left = (80 - static_cast<int>(text.size())) / 2;
  std::string out(left, ' ');
  out += text;
  out.resize(80, ' ');
  return out;
}

std::string Padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// A group record as the table stores it: code, name, the five rights,
// SIGN, and the audit fields: LAST_USER, REDEUSU, REDECOM, MUDANCA, those
// of the last change by user 001 on the test's day when `changed`.
Record GroupRecord(const std::string& code, const std::string& name,
                   const std::string& rights, bool changed = true) {
  Record r = {code, Padded(name, 20)};
  for (char c : rights) r.push_back(std::string(1, c));
  if (changed) {
    std::string login = os::LoginName();
    if (login.size() > 15) login.clear();
    r.insert(r.end(), {"0", "001", Padded(login, 15),
                       Padded(os::ComputerName(), 15), "04/05/26"});
  } else {
    r.insert(r.end(), {"0", "   ", Padded("", 15), Padded("", 15),
                       "  /  /  "});
  }
  return r;
}

TEST_F(GroupsScreenTest, BrowseShowsEveryGroupWithItsRightsAsSimOrNao) {
  Open({{"001", "SUPERVISOR", "001"}}, kGroups);
  Login("001");
  Run(Acessous, {kShot, kEsc});
  ASSERT_EQ(shots_.size(), 1u);
  const char* rows[] = {
      "┌─GRUPOS/PERFIS────────────────────────────────────────────────────────────────┐",
      "│┌────────────────────────────────────────────────────────────────────────────┐│",
      "││CÓD   GRUPO DE USUÁRIOS      CONSULTAR   INSERIR   ALTERAR   EXCLUIR        │┤",
      "││────┼──────────────────────┼───────────┼─────────┼─────────┼────────        ││",
      "││001 │ GRUPO 001            │ Sim       │ Sim     │ Sim     │ Sim            ││",
      "││002 │ GRUPO 002            │ Sim       │ Não     │ Não     │ Não            ││",
      "││003 │ GRUPO 003            │ Sim       │ Sim     │ Sim     │ Sim            ││",
      "││    │                      │           │         │         │                ││",
  };
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(base::Cp850ToUtf8(ShotText(0, r + 2, 0, 80)), rows[r]) << r + 2;
  }
  // On the last column the browse pans to show IMPRIMIR.
  Run(Acessous, {kRight, kRight, kRight, kRight, kRight, kRight, kShot, kEsc});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(base::Cp850ToUtf8(ShotText(0, 4, 0, 80)),
            "││GRUPO DE USUÁRIOS      CONSULTAR   INSERIR   ALTERAR   EXCLUIR   IMPRIMIR   │┤");
  EXPECT_EQ(base::Cp850ToUtf8(ShotText(0, 6, 0, 80)),
            "││GRUPO 001            │ Sim       │ Sim     │ Sim     │ Sim     │ Sim        ││");
}

// Only the supervisor group opens the groups, user 001 or not; anybody
// else gets the alert (a key closes it before its two seconds), then the
// screen as it was; no group changes either way.
TEST_F(GroupsScreenTest, OnlyTheSupervisorGroupOpensTheGroups) {
  struct Case {
    const char* user;
    bool browses;
  } cases[] = {{"001", true}, {"003", true}, {"002", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    Open({{"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"},
          {"003", "BIA", "001"}},
         kGroups);
    Login(c.user);
    const std::string before = backend_->Dump();
    Run(Acessous, c.browses ? std::vector<int>{kShot, kEsc}
                            : std::vector<int>{kShot});
    ASSERT_EQ(shots_.size(), 1u);
    EXPECT_EQ(shots_[0].find("GRUPOS/PERFIS") != std::string::npos,
              c.browses);
    if (!c.browses) {
      const char* box[] = {
          "             ┌                        ALERTA!                        ┐          ",
          "             │APENAS SUPERVISORES TEM ACESSO A ESTA ÁREA DO SISTEMA! │          ",
          "             └───────────────────────────────────────────────────────┘          "};
      for (int r = 0; r < 3; ++r)
        EXPECT_EQ(base::Cp850ToUtf8(ShotText(0, 11 + r, 0, 80)), box[r]) << r;
      EXPECT_EQ(shot_colours_[0][11][40], "R+/GR*");  // "R/GR+*"
      EXPECT_EQ(shot_colours_[0][12][14], "GR+/R");
    }
    EXPECT_EQ(backend_->Dump(), before);
    EXPECT_EQ(Row("GU", 1), GroupRecord("001", "GRUPO 001", "TTTTT", false));
    EXPECT_EQ(Row("GU", 2), GroupRecord("002", "GRUPO 002", "TFFFT", false));
    EXPECT_EQ(Row("GU", 3), GroupRecord("003", "GRUPO 003", "TTTTT", false));
    EXPECT_EQ(ui::TheWorkAreas().Find("US")->GetField("CODIGO")->text(),
              c.user);
    ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
  }
}

// Each column's hint comes on the message bar when the cursor enters it,
// blank-padded to 49 characters and centred, in bright white on cyan.
TEST_F(GroupsScreenTest, EachColumnShowsItsHintOnTheMessageBar) {
  Open({{"001", "SUPERVISOR", "001"}}, kGroups);
  Login("001");
  std::vector<int> keys;
  for (int i = 0; i < 6; ++i) keys.insert(keys.end(), {kRight, kShot});
  for (int i = 0; i < 6; ++i) keys.insert(keys.end(), {kLeft});
  keys.insert(keys.end(), {kShot, kEsc});
  Run(Acessous, keys);
  const char* hints[] = {
      "Grupo de usuários que terão os mesmos privilégios",
      "Permissão de CONSULTAR: Sim ou Não",
      "Permissão de INSERIR: Sim ou Não",
      "Permissão de ALTERAR/EDITAR/CORRIGIR: Sim ou Não",
      "Permissão de EXCLUIR: Sim ou Não",
      "Permissão de IMPRIMIR: Sim ou Não",
      "Código do usuário",
  };
  ASSERT_EQ(shots_.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    std::string hint = base::Utf8ToCp850(hints[i]);
    hint.resize(49, ' ');
    EXPECT_EQ(ShotText(i, 24, 0, 80), Bar(hint)) << hints[i];
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(shot_colours_[i][24][c], "W+/BG") << hints[i] << " col " << c;
    }
  }
}

// Enter on a right opens the picker one column left of the cell, showing
// the current choice, with its message bar; Space drops the two choices
// down below the cell; the choice taken is written to the group under the
// cursor and shown in the cell.
TEST_F(GroupsScreenTest, PickerShowsTheChoicesAndWritesTheOneTaken) {
  Open({{"001", "SUPERVISOR", "001"}}, kGroups);
  Login("001");
  ASSERT_TRUE(ui::TheWorkAreas().Find("GU")->Seek(Value::Text("002")).ok());
  // Row 6 is group 002; INSERIR (off) is the fourth column, its cell from
  // column 43.
  Run(Acessous, {kRight, kRight, kRight, kEnter, kShot, ' ', kShot,
                 term::kKeyUp, kEnter, kShot, kEsc});
  ASSERT_EQ(shots_.size(), 3u);
  std::string bar = "Tecle <Espaço> e/ou use o cursor "_cp +
                    "\x18 ou \x19 e selecione com \x11\xD9<Enter>";
  // Closed: the current choice from column 42 to 47.
  EXPECT_EQ(ShotText(0, 6, 40, 9), " │Não  \x1F "_cp);
  EXPECT_EQ(ShotText(0, 24, 0, 80), Bar(bar));
  EXPECT_EQ(shot_colours_[0][24][40], "W+/BG");
  EXPECT_EQ(shot_colours_[0][6][42], "W/N");  // current choice, with focus
  EXPECT_EQ(shot_cursors_[0], std::make_pair(6, 42));
  // Open: a box from the row below the cell to four rows below it.
  const char* open[] = {" │Não  \x1F", " │┌────┐", " ││Sim │", " ││Não │",
                        " │└────┘"};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(base::Cp850ToUtf8(ShotText(1, 6 + r, 40, 8)), open[r]) << r;
  }
  EXPECT_EQ(shot_colours_[1][9][43], "W/N");    // the current one
  EXPECT_EQ(shot_colours_[1][7][42], "W+/W");   // the frame
  EXPECT_EQ(ShotText(1, 24, 0, 80), Bar(bar));
  // Taken: the cell shows it, the message bar the column's hint again.
  EXPECT_EQ(base::Cp850ToUtf8(ShotText(2, 6, 0, 80)),
            "││002 │ GRUPO 002            │ Sim       │ Sim     │ Não     │ "
            "Não            ││");
  EXPECT_EQ(Row("GU", 2), GroupRecord("002", "GRUPO 002", "TTFFT"));
  EXPECT_EQ(Row("GU", 1), GroupRecord("001", "GRUPO 001", "TTTTT", false));
  EXPECT_EQ(Row("GU", 3), GroupRecord("003", "GRUPO 003", "TTTTT", false));
}

// Each of the five right columns has its own picker writing its own field;
// Esc keeps the field and still shows the old choice.
TEST_F(GroupsScreenTest, EachRightColumnPicksItsOwnField) {
  struct Case {
    int column;  // 3 to 7
    std::vector<int> pick;
    const char* rights;
    bool changed;
  } cases[] = {
      {3, {term::kKeyDown, kEnter}, "FFFFT", true},
      {4, {term::kKeyUp, kEnter}, "TTFFT", true},
      {5, {term::kKeyUp, kEnter}, "TFTFT", true},
      {6, {term::kKeyUp, kEnter}, "TFFTT", true},
      {7, {term::kKeyDown, kEnter}, "TFFFF", true},
      {4, {term::kKeyUp, kEsc}, "TFFFT", false},
      {7, {term::kKeyDown, kEsc}, "TFFFT", false},
  };
  for (const Case& c : cases) {
    Open({{"001", "SUPERVISOR", "001"}}, kGroups);
    Login("001");
    ASSERT_TRUE(ui::TheWorkAreas().Find("GU")->Seek(Value::Text("002")).ok());
    std::vector<int> keys(c.column - 1, kRight);
    keys.push_back(kEnter);
    keys.insert(keys.end(), c.pick.begin(), c.pick.end());
    keys.insert(keys.end(), {kShot, kEsc});
    Run(Acessous, keys);
    EXPECT_EQ(Row("GU", 2),
              GroupRecord("002", "GRUPO 002", c.rights, c.changed))
        << c.column;
    EXPECT_EQ(Row("GU", 1), GroupRecord("001", "GRUPO 001", "TTTTT", false));
    // The cell under the cursor shows the field's choice.
    ASSERT_EQ(shots_.size(), 1u);
    auto [row, col] = shot_cursors_[0];
    EXPECT_EQ(row, 6);
    EXPECT_EQ(ShotText(0, row, col, 3),
              c.rights[c.column - 3] == 'T' ? "Sim" : "Não"_cp)
        << c.column;
    (void)ui::TheWorkAreas().CloseAll();
  }
}

// Ins: the new group gets the next code, its row comes below the others,
// and the row entry runs the name and then the five pickers in turn, each
// at its own cell.
TEST_F(GroupsScreenTest, NewGroupRowEntryRunsTheFivePickersInTurn) {
  Open({{"001", "SUPERVISOR", "001"}}, kGroups);
  Login("001");
  std::vector<int> keys = {term::kKeyIns};
  for (char ch : std::string("COMPRAS")) keys.push_back(ch);
  keys.push_back(kEnter);
  // Sim, Não, Sim, Não, Sim: a shot at each picker before its key.
  for (int i = 0; i < 5; ++i) {
    keys.push_back(kShot);
    keys.push_back(i % 2 == 0 ? term::kKeyUp : term::kKeyDown);
    keys.push_back(kEnter);
  }
  keys.insert(keys.end(), {kShot, kEsc});
  Run(Acessous, keys);
  EXPECT_EQ(Row("GU", 4), GroupRecord("004", "COMPRAS", "TFTFT"));
  EXPECT_EQ(Row("GU", 3), GroupRecord("003", "GRUPO 003", "TTTTT", false));
  ASSERT_EQ(shots_.size(), 6u);
  // The cell of each picker, the browse panned as far as needed.
  for (int i = 0; i < 5; ++i) {
    int row = shot_cursors_[i].first, col = shot_cursors_[i].second;
    EXPECT_EQ(row, 9) << i;
    EXPECT_EQ(ShotText(i, 9, col, 3), "Não"_cp) << i;
    EXPECT_EQ(shot_colours_[i][9][col], "W/N") << i;
    EXPECT_EQ(ShotText(i, 9, col - 1, 1), "\xB3") << i;  // the separator
  }
}

}  // namespace
}  // namespace vendarim::users
