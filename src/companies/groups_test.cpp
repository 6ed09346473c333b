// Activity groups and subgroups on real tables through the headless
// screen: the two browses, numbering of new codes (also across processes),
// the insert right, the code checks with their lists, ABARRA and SHOWGRP.

#include "companies/groups.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/number.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/record_test_util.h"
#include "schema/catalogue.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/achoice.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/browser_test_util.h"
#include "ui/record_helpers.h"
#include "ui/station_test_util.h"
#include "ui/tables.h"

namespace vendarim::companies {
namespace {

using namespace vendarim::literals;
using expr::Value;

dbf::Structure StructureOf(const char *table) {
  dbf::Structure s;
  for (const auto &f : schema::FindTable(table)->fields)
    s.push_back({f.name, f.type, f.len, f.dec});
  return s;
}

struct Sub {
  int group, code;
  const char *name;
};

void WriteGroups(const std::string &dir,
                 const std::vector<std::pair<int, const char *>> &groups,
                 const std::vector<Sub> &subs) {
  std::vector<std::vector<Value>> rows;
  for (const auto &[code, name] : groups)
    rows.push_back({Value::Number(code), Value::Text(name)});
  ui::testing::WriteTable(dir, "GRUPOS", StructureOf("GRUPOS"), rows,
                          {{"GRUPO", "STRZERO(GRUPO,2)"}});
  rows.clear();
  for (const Sub &s : subs)
    rows.push_back(
        {Value::Number(s.group), Value::Number(s.code), Value::Text(s.name)});
  ui::testing::WriteTable(
      dir, "SUBGRUPO", StructureOf("SUBGRUPO"), rows,
      {{"SUBGRUPO", "STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)"}});
}

const std::vector<ui::testing::Group> kRights = {
    {"001", true, true, true, true, true},
    {"002", true, true, true, true, true},
    {"003", true, false, true, true, true}};
const std::vector<ui::testing::User> kUsers = {
    {"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"}, {"003", "BIA", "003"}};

class GroupsTest : public ui::testing::BrowserTest {
protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ui::testing::WriteRights(dir_, kUsers, kRights);
    RegisterGroups(expr::Interpreter::Get().registry());
    // F10 copies the screen while something waits for a key.
    term::TheKeyboard().SetKey(term::kKeyF10, [this](int) {
      shown_ = backend_->DumpUtf8();
      shots_.push_back(shown_);
      colours_.clear();
      for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
          colours_.push_back(backend_->ColourAt(r, c));
    });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
    BrowserTest::TearDown();
  }
  void Run(int mode, std::vector<int> keys) {
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    Cadfor(mode);
    term::testing::ExpectEveryKeyRead();
  }
  std::string Row(int row) {
    std::istringstream in(shown_);
    std::string line;
    for (int i = 0; i <= row && std::getline(in, line); ++i) {
    }
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    return line;
  }
  // Cells of the copied screen (UTF-8 text, colour).
  std::string At(int row, int col, int len) {
    return base::Cp850ToUtf8(base::Utf8ToCp850(Row(row)).substr(col, len));
  }
  std::string ColourAt(int row, int col) {
    return colours_.at(static_cast<size_t>(row * 80 + col));
  }
  // The colour of every cell shown now, row by row.
  std::vector<std::string> Colours() const {
    std::vector<std::string> out;
    for (int r = 0; r < backend_->rows(); ++r)
      for (int c = 0; c < backend_->cols(); ++c)
        out.push_back(backend_->ColourAt(r, c));
    return out;
  }
  // Live rows of a table as "GG" or "GG.SS NAME" in record order.
  std::vector<std::string> Rows(const char *alias) {
    dbf::WorkArea *a = ui::TheWorkAreas().Find(alias);
    std::vector<std::string> out;
    int order = a->OrdNumber();
    EXPECT_TRUE(a->SetOrder(0).ok());
    EXPECT_TRUE(a->GoTop().ok());
    for (; !a->Eof(); (void)a->Skip(1)) {
      std::string r = base::StrZero(a->GetField("GRUPO")->number(), 2);
      if (a->FieldPos("SUBGRUPO") >= 0)
        r += "." + base::StrZero(a->GetField("SUBGRUPO")->number(), 2);
      std::string name =
          a->GetField(a->FieldPos("NOMEGRP") >= 0 ? "NOMEGRP" : "NOMESGRP")
              ->text();
      while (!name.empty() && name.back() == ' ')
        name.pop_back();
      if (!name.empty())
        r += " " + name;
      out.push_back(r);
    }
    EXPECT_TRUE(a->SetOrder(order).ok());
    return out;
  }
  // Marks deleted the row of `table` whose GRUPO is `group`.
  void DeleteRow(const char *table, const char *alias, int group) {
    ASSERT_TRUE(ui::AbreDbf(table, alias));
    dbf::WorkArea *a = ui::TheWorkAreas().Find(alias);
    ASSERT_TRUE(a->SetOrder(0).ok());
    ASSERT_TRUE(a->GoTop().ok());
    for (; !a->Eof(); (void)a->Skip(1)) {
      if (a->GetField("GRUPO")->number() != group)
        continue;
      ASSERT_TRUE(a->Lock().ok());
      ASSERT_TRUE(a->Delete().ok());
      ASSERT_TRUE(a->Unlock().ok());
      ASSERT_TRUE(a->Commit().ok());
      return;
    }
    FAIL() << "no group " << group;
  }
  std::string shown_;
  std::vector<std::string> shots_;  // every copy F10 took, in order
  std::vector<std::string> colours_;
};

using Codes = std::vector<std::string>;

TEST_F(GroupsTest, GroupsBrowseGolden) {
  WriteGroups(dir_, {{1, "SERVICOS"}, {2, "MATERIAL"}}, {});
  Login("001");
  // What the caller had on the screen: every row written, in its colour.
  term::Screen &s = term::TheScreen();
  for (int r = 0; r < 25; ++r)
    s.SayColour(r, 0, std::string(80, static_cast<char>('A' + r)), "GR+/R");
  const std::string before_text = backend_->Dump();
  const std::vector<std::string> before_colours = Colours();
  Run(1, {term::kKeyF10, term::kKeyEsc});
  EXPECT_EQ(Row(2), "┌─GRUPOS DE ATIVIDADE ECONÔMICA──────────────────────────"
                    "──────────────────────┐");
  EXPECT_EQ(Row(3), "│CÓDIGO   NOME DO GRUPO                                  "
                    "                      │");
  EXPECT_EQ(Row(5), "│ 1     │ SERVICOS                                       "
                    "                      │");
  EXPECT_EQ(Row(6), "│ 2     │ MATERIAL                                       "
                    "                      │");
  EXPECT_EQ(Row(24), "      Cadastre grupos: SERVIÇOS, MATERIAL, CONSTRUTORAS, "
                     "INSTALADORAS ETC.");
  // The screen comes back as it was, every cell and colour.
  EXPECT_EQ(backend_->Dump(), before_text);
  EXPECT_EQ(Colours(), before_colours);
}

TEST_F(GroupsTest, SubgroupsBrowseGolden) {
  WriteGroups(dir_, {{1, "SERVICOS"}, {2, "MATERIAL"}},
              {{1, 1, "LIMPEZA"}, {2, 1, "PAPEL"}, {9, 1, "ORFAO"}});
  Login("001");
  Run(2, {term::kKeyF10, term::kKeyEsc});
  EXPECT_EQ(Row(3), "│GRP   NOME DO GRUPO     SUB   ESPECIALIDADE             "
                    "                      │");
  EXPECT_EQ(Row(5), "│ 1  │ SERVICOS        │  1  │ LIMPEZA                   "
                    "                      │");
  EXPECT_EQ(Row(7), "│ 9  │ NÃO CADASTRADO  │  1  │ ORFAO                     "
                    "                      │");
  EXPECT_EQ(Row(24), "                  Cadastre subgrupos: objetos dos "
                     "fornecedores");
  EXPECT_EQ(ShowGrp(9), "NÃO CADASTRADO                     "_cp);
  EXPECT_EQ(ShowGrp(2), "MATERIAL                           ");
}

TEST_F(GroupsTest, NewGroupTakesTheHighestLiveCodePlusOne) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, const char *>> groups;
    Codes rows;
    int deleted = 0;  // the code of a group deleted before the insert
  } cases[] = {
      {"empty table", {}, {"01 OBRAS"}},
      {"gaps",
       {{1, "A"}, {2, "B"}, {5, "C"}},
       {"01 A", "02 B", "05 C", "06 OBRAS"}},
      // A deleted group's code no longer counts.
      {"highest deleted",
       {{1, "A"}, {2, "B"}, {5, "C"}},
       {"01 A", "02 B", "03 OBRAS"},
       5},
  };
  for (const Case &c : cases) {
    WriteGroups(dir_, c.groups, {});
    if (c.deleted != 0) DeleteRow("GRUPOS", "GRP", c.deleted);
    Login("001");
    // The row entry starts on the name column: typed name, Enter.
    Run(1, {term::kKeyIns, 'o', 'b', 'r', 'a', 's', term::kKeyEnter,
            term::kKeyEsc});
    EXPECT_EQ(Rows("GRP"), c.rows) << c.name;
    auto stored = runtime::testing::LiveRecords(dir_, "GRUPOS");
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(runtime::testing::RecordIs(
        stored.back(),
        runtime::testing::Joined(
            runtime::testing::AuditStamp("001",
                                         base::Date::FromYmd(2026, 5, 4)),
            {{"GRUPO", std::stoi(c.rows.back().substr(0, 2))},
             {"NOMEGRP", "OBRAS"},
             {"SIGN", 0}})))
        << c.name;
    ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
    std::system(
        ("rm -f '" + dir_ + "'/GRUPOS.* '" + dir_ + "'/SUBGRUPO.*").c_str());
  }
}

TEST_F(GroupsTest, InsertNeedsTheSupervisorGroupWithTheInsertRight) {
  // Refused, Ins only shows the box, which the next key closes: one Esc
  // fewer leaves the groups, two fewer the subgroups.
  struct Case {
    const char *user;
    bool inserts;
  } cases[] = {{"001", true}, {"002", false}};
  for (const Case &c : cases) {
    WriteGroups(dir_, {{1, "A"}}, {{1, 1, "X"}});
    Login(c.user);
    std::vector<int> groups = {term::kKeyIns, term::kKeyF10, term::kKeyEsc};
    std::vector<int> subgroups = {term::kKeyIns, term::kKeyEsc, term::kKeyEsc};
    if (c.inserts) {
      groups.push_back(term::kKeyEsc);
      subgroups.insert(subgroups.end(), {term::kKeyEsc, term::kKeyEsc});
    }
    Run(1, groups);
    EXPECT_EQ(Rows("GRP").size(), c.inserts ? 2u : 1u) << c.user;
    if (!c.inserts) {
      // The box is as wide as its text; the title is cut to it.
      EXPECT_EQ(At(11, 37, 9), "┌Permiss┐");
      EXPECT_EQ(At(12, 37, 9), "│Negado │");
    }
    Run(2, subgroups);
    EXPECT_EQ(Rows("SGR").size(), c.inserts ? 2u : 1u) << c.user;
    ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
  }
  // The supervisor group without the insert right.
  ui::testing::WriteRights(dir_, kUsers,
                           {{"001", true, false, true, true, true}});
  WriteGroups(dir_, {{1, "A"}}, {});
  Login("001");
  Run(1, {term::kKeyIns, term::kKeyEsc, term::kKeyEsc});
  EXPECT_EQ(Rows("GRP"), Codes{"01 A"});
}

TEST_F(GroupsTest, NewSubgroupNumbersWithinItsGroup) {
  WriteGroups(dir_, {{1, "A"}, {2, "B"}, {3, "C"}},
              {{1, 1, "X"}, {1, 2, "Y"}, {1, 5, "Z"}, {2, 7, "W"}});
  Login("001");
  // Group 1 continues after 5; group 3 (no subgroups) starts at 1 although
  // other groups have subgroups.
  Run(2, {term::kKeyIns, term::kKeyF10, '1', term::kKeyEnter, 'c', 'a', 'b',
          'o', term::kKeyEnter, term::kKeyEsc});
  // The group code is read as two digits on the new row's first cell (the
  // row sorts first while its code is 0), the column lines beside it kept.
  EXPECT_EQ(At(5, 0, 30), "│ 0  │ NÃO CADASTRADO  │  0  │");
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(ColourAt(5, c), c == 1 || c == 2 ? "N+/W*" : "W+/W") << c;
  // The message bar asks for the group while its code is read.
  EXPECT_EQ(Row(24), "        Digite o código do grupo ou tecle <Enter> para "
                     "mostrar os grupos");
  shots_.clear();
  Run(2, {term::kKeyIns, '3', term::kKeyEnter, term::kKeyF10, 'p',
          term::kKeyEnter, term::kKeyF10, term::kKeyEsc});
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_NE(shots_[0].find("Informe o objeto dos fornecedores desse subgrupo"),
            std::string::npos);
  // Once the name is entered the message bar is cleared.
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Rows("SGR"), (Codes{"01.01 X", "01.02 Y", "01.05 Z", "02.07 W",
                                "01.06 CABO", "03.01 P"}));
}

TEST_F(GroupsTest, NewSubgroupOfAnUnknownGroup) {
  WriteGroups(dir_, {{1, "A"}, {4, "D"}}, {{4, 1, "X"}});
  Login("001");
  // "Não" at the search question leaves the row at group 0, subgroup 0.
  Run(2, {term::kKeyIns, '9', term::kKeyEnter, term::kKeyEnter, term::kKeyRight,
          term::kKeyEnter, term::kKeyEsc});
  EXPECT_EQ(Rows("SGR"), (Codes{"04.01 X", "00.00"}));
  // "Sim": the list of groups; the second one is picked.
  Run(2, {term::kKeyIns, '9', term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
          term::kKeyDown, term::kKeyF10, term::kKeyEnter, 'q', term::kKeyEnter,
          term::kKeyEsc});
  EXPECT_NE(shown_.find("ESCOLHA C/ <ENTER>"), std::string::npos);
  EXPECT_NE(shown_.find("04-D"), std::string::npos);
  EXPECT_EQ(Rows("SGR"), (Codes{"04.01 X", "00.00", "04.02 Q"}));
  // Esc in the list of groups ends the insertion as "Não" does.
  Run(2, {term::kKeyIns, '9', term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
          term::kKeyEsc, term::kKeyEsc});
  EXPECT_EQ(Rows("SGR"), (Codes{"04.01 X", "00.00", "04.02 Q", "00.00"}));
}

// Enter edits a cell only where the column's entry condition lets it: a
// group's code and name in the groups, only the name in the subgroups.
TEST_F(GroupsTest, EnterEditsOnlyTheColumnsOpenToIt) {
  struct Case {
    const char *name;
    int mode;
    std::vector<int> keys;
    Codes groups, subgroups;
  } cases[] = {
      {"a group's code", 1,
       {term::kKeyEnter, '7', term::kKeyEnter, term::kKeyEsc},
       {"17 SERVICOS", "02 MATERIAL"}, {"01.01 LIMPEZA"}},
      {"a subgroup's group", 2,
       {term::kKeyEnter, '5', term::kKeyEnter, term::kKeyEsc},
       {"01 SERVICOS", "02 MATERIAL"}, {"01.01 LIMPEZA"}},
      {"a subgroup's code", 2,
       {term::kKeyRight, term::kKeyRight, term::kKeyEnter, '5',
        term::kKeyEnter, term::kKeyEsc},
       {"01 SERVICOS", "02 MATERIAL"}, {"01.01 LIMPEZA"}},
  };
  for (const Case &c : cases) {
    WriteGroups(dir_, {{1, "SERVICOS"}, {2, "MATERIAL"}}, {{1, 1, "LIMPEZA"}});
    Login("001");
    Run(c.mode, c.keys);
    EXPECT_EQ(Rows("GRP"), c.groups) << c.name;
    EXPECT_EQ(Rows("SGR"), c.subgroups) << c.name;
    ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
  }
}

// A form with one numeric field validated by `valid`; returns its value.
class CheckTest : public GroupsTest {
protected:
  Value Form(const std::string &valid, std::vector<int> keys,
             Value start = Value::Number(0), int row = 5) {
    Value v = start;
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    {
      tui::SavedGets saved;
      tui::Get get(row, 10, tui::BindValue(&v));
      get.SetPicture("99");
      get.SetValid(valid);
      tui::AddGet(std::move(get));
      tui::Read();
    }
    term::testing::ExpectEveryKeyRead();
    return v;
  }
};

TEST_F(CheckTest, ValgrpListShowsThreeGroupsAndScrolls) {
  // Written out of code order: the list shows them in code order.
  WriteGroups(dir_, {{4, "D"}, {2, "B"}, {5, "E"}, {1, "A"}, {3, "C"}}, {});
  ASSERT_TRUE(ui::AbreDbf("GRUPOS", "GRP"));
  // 9 is not a group: alert, "Sim", the list; Down three times reaches 04.
  Value v = Form("VALGRP(GETACTIVE(),.T.)",
                 {'9', term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
                  term::kKeyDown, term::kKeyDown, term::kKeyDown, term::kKeyF10,
                  term::kKeyEnter});
  EXPECT_EQ(v.number(), 4);
  // The picked group's code on its field and its name one blank after it.
  EXPECT_EQ(backend_->Text(5, 0, 20), "           4 D      ");
  // The field ends at column 11; the window spans from two to forty
  // columns right of it, from the cursor row, three list rows.
  EXPECT_EQ(Row(5).substr(13), "┌───────┤ ESCOLHA C/ <ENTER> ├────────┐");
  EXPECT_EQ(Row(6).substr(13), "│02-B                                 │");
  EXPECT_EQ(Row(8).substr(13), "│04-D                                 │");
  EXPECT_EQ(Row(9).substr(13), "└─────────────────────────────────────┘");
  EXPECT_EQ(Row(24), "        Digite o código do grupo ou tecle <Enter> para "
                     "mostrar os grupos");
  // The window and its list in "W/B"; the highlighted group in "N/W".
  for (int r = 5; r <= 9; ++r) {
    for (int c = 13; c <= 51; ++c) {
      bool bar = r == 8 && c > 13 && c < 51;
      EXPECT_EQ(ColourAt(r, c), bar ? "N/W" : "W/B") << r << "," << c;
    }
  }
  // Esc in the list refuses; "Não" accepts the unknown code.
  backend_->FeedKeys({term::kKeyEnter, term::kKeyEnter, term::kKeyEsc});
  EXPECT_FALSE(ValGrp(Value::Number(9), false));
  backend_->FeedKeys({term::kKeyEnter, term::kKeyRight, term::kKeyEnter});
  EXPECT_TRUE(ValGrp(Value::Number(9), false));
  EXPECT_TRUE(ValGrp(Value::Text("3"), false));
}

// A found code is written over its own field and the name one blank after
// it, on a form and in a browse cell: nothing lands left of the field.
TEST_F(CheckTest, FoundCodesAndNamesStayBesideTheirFields) {
  WriteGroups(dir_, {{1, "INFORMATICA"}}, {{1, 2, "REDES"}});
  ASSERT_TRUE(ui::AbreDbf("GRUPOS", "GRP"));
  ASSERT_TRUE(ui::AbreDbf("SUBGRUPO", "SGR"));
  term::Screen &s = term::TheScreen();
  // A form as the opening screen lays it out: label, blank, field.
  Value group = Value::Number(0), sub = Value::Number(0);
  term::TheKeyboard().Clear();
  backend_->FeedKeys({'1', term::kKeyEnter, '2', term::kKeyEnter});
  {
    tui::SavedGets saved;
    s.Say(5, 2, "Grupo........:");
    s.Say(6, 2, "Especialidade:");
    tui::Get g(5, 17, tui::BindValue(&group));
    g.SetPicture("99");
    g.SetValid("VALGRP(GETACTIVE(),.T.)");
    tui::AddGet(std::move(g));
    tui::Get sg(6, 17, tui::BindValue(&sub));
    sg.SetPicture("99");
    sg.SetValid("VALSUB2(GETACTIVE(),.T.,,,1)");
    tui::AddGet(std::move(sg));
    tui::Read();
  }
  EXPECT_EQ(backend_->Text(5, 0, 40), "  Grupo........:  1 INFORMATICA         ");
  EXPECT_EQ(backend_->Text(6, 0, 40), "  Especialidade:  2 REDES               ");
  // A browse cell framed at its left: the border keeps its line.
  s.Say(9, 9, "│  │"_cp);
  Value cell = Value::Number(1);
  backend_->FeedKeys({term::kKeyEnter});
  {
    tui::SavedGets saved;
    tui::Get g(9, 10, tui::BindValue(&cell));
    g.SetPicture("99");
    g.SetValid("VALGRP(GETACTIVE(),.F.)");
    tui::AddGet(std::move(g));
    tui::Read();
  }
  EXPECT_EQ(backend_->Text(9, 0, 14), "         │ 1│ "_cp);
}

TEST_F(CheckTest, Valsub2PicksTheThirdSubgroupAndDrawsTheScrollBar) {
  WriteGroups(dir_, {{1, "A"}},
              {{1, 1, "AREIA"}, {1, 2, "BRITA"}, {1, 5, "CIMENTO"}});
  ASSERT_TRUE(ui::AbreDbf("SUBGRUPO", "SGR"));
  Value v =
      Form("VALSUB2(GETACTIVE(),.T.,,,1)",
           {'9', term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
            term::kKeyDown, term::kKeyDown, term::kKeyF10, term::kKeyEnter});
  EXPECT_EQ(v.number(), 5);
  EXPECT_EQ(Row(5).substr(13), "┌─┤ SELECIONE O SUBGRUPO COM <ENTER> ├─┐");
  EXPECT_EQ(Row(6).substr(13), "│01-AREIA                              \x18");
  EXPECT_EQ(Row(7).substr(13), "│02-BRITA                              █");
  EXPECT_EQ(Row(8).substr(13), "│05-CIMENTO                            \x19");
  EXPECT_EQ(ColourAt(6, 52), "N/W");
  EXPECT_EQ(ColourAt(7, 52), "W/N");
  EXPECT_EQ(ColourAt(8, 52), "N/W");
  EXPECT_EQ(ColourAt(5, 20), "W+/BG");
}

// A field near the bottom of the screen: the list of five subgroups is cut
// so that it ends on the third last screen row, and scrolls.
TEST_F(CheckTest, Valsub2ListEndsOnTheThirdLastRow) {
  WriteGroups(dir_, {{1, "A"}},
              {{1, 1, "AREIA"},
               {1, 2, "BRITA"},
               {1, 3, "CAL"},
               {1, 4, "GESSO"},
               {1, 5, "CIMENTO"}});
  ASSERT_TRUE(ui::AbreDbf("SUBGRUPO", "SGR"));
  term::Screen &s = term::TheScreen();
  for (int r = 19; r < 24; ++r) s.SayColour(r, 0, std::string(80, '.'), "W/N");
  Value v = Form("VALSUB2(GETACTIVE(),.F.,,,1)",
                 {'9', term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
                  term::kKeyDown, term::kKeyDown, term::kKeyF10,
                  term::kKeyEnter},
                 Value::Number(0), 20);
  EXPECT_EQ(v.number(), 3);
  // Rows 20 to 23 from column 12: the window two columns right of the
  // cursor with two list rows (21 and 22, the third last), and the screen
  // around it untouched.
  const char *expected[] = {
      ".┌─┤ SELECIONE O SUBGRUPO COM <ENTER> ├─┐.........................",
      ".│02-BRITA                              \x18.........................",
      ".│03-CAL                                \x19.........................",
      ".└──────────────────────────────────────┘.........................",
  };
  for (int r = 20; r <= 23; ++r)
    EXPECT_EQ(At(r, 12, 66), expected[r - 20]) << "row " << r;
  EXPECT_EQ(Row(24), "");
}

TEST_F(CheckTest, Valsub2JumpsByTheTypedCharacterButNotByZero) {
  WriteGroups(dir_, {{1, "A"}},
              {{1, 1, "AREIA"},
               {1, 2, "BRITA"},
               {1, 21, "CIMENTO"},
               {1, 30, "DIESEL"}});
  ASSERT_TRUE(ui::AbreDbf("SUBGRUPO", "SGR"));
  struct Case {
    int key;
    int code;
  } cases[] = {{'2', 21}, {'3', 30}, {'0', 1}};
  for (const Case &c : cases) {
    Value v = Form("VALSUB2(GETACTIVE(),.F.,,,1)",
                   {'9', term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
                    c.key, term::kKeyEnter});
    EXPECT_EQ(v.number(), c.code) << c.key;
  }
  // A group without subgroups accepts any code.
  backend_->FeedKeys({term::kKeyEnter});
  EXPECT_TRUE(ValSub2(Value::Number(3), false, 7));
}

TEST_F(GroupsTest, AbarraKeyCodes) {
  struct Case {
    int key;
    int action;
  } cases[] = {{term::kKeyEsc, 0},
               {term::kKeyEnter, 1},
               {'0', 2},
               {'1', 3},
               {'9', 3},
               {'A', 3},
               {'z', 3},
               {123, 2},
               {48, 2},
               {term::kKeyF10 < 0 ? 2 : 2, 2}};
  for (const Case &c : cases) {
    backend_->FeedKeys({c.key});
    term::TheKeyboard().Inkey();
    EXPECT_EQ(Abarra(static_cast<int>(tui::ChoiceMode::kException), 1),
              c.action)
        << c.key;
  }
  EXPECT_EQ(Abarra(static_cast<int>(tui::ChoiceMode::kTop), 1), 2);
  EXPECT_EQ(Abarra(static_cast<int>(tui::ChoiceMode::kNoItem), 1), 2);
}

// A group without subgroups: the alert says so, and the typed code stands.
TEST_F(CheckTest, Valsub2SaysTheGroupHasNoSubgroups) {
  WriteGroups(dir_, {{1, "A"}, {2, "B"}}, {{1, 1, "AREIA"}});
  ASSERT_TRUE(ui::AbreDbf("SUBGRUPO", "SGR"));
  Value v = Form("VALSUB2(GETACTIVE(),.F.,,,2)",
                 {'7', term::kKeyEnter, term::kKeyF10, term::kKeyEnter});
  EXPECT_EQ(v.number(), 7);
  EXPECT_NE(shown_.find("Não há subgrupos cadastrados!"), std::string::npos)
      << shown_;
}

// The branches of the two checks on a code that is not found: no groups
// at all accepts it; "Não" at "Pesquisa?" accepts it; Esc in the list
// refuses it and the field is typed again.
TEST_F(CheckTest, AnswersToACodeThatIsNotFound) {
  struct Case {
    const char *name;
    const char *valid;
    std::vector<std::pair<int, const char *>> groups;
    std::vector<int> keys;  // F10 copies the screen at the last question
    int value;
    const char *shown;
  } cases[] = {
      {"no groups at all", "VALGRP(GETACTIVE(),.F.)", {},
       {'9', term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, term::kKeyF10,
        term::kKeyEnter},
       9, "Não há grupos cadastrados!"},
      {"subgroup, Não", "VALSUB2(GETACTIVE(),.F.,,,1)", {{1, "A"}},
       {'9', term::kKeyEnter, term::kKeyEnter, term::kKeyF10, term::kKeyRight,
        term::kKeyEnter},
       9, "Pesquisa?"},
      {"subgroup, Esc in the list", "VALSUB2(GETACTIVE(),.F.,,,1)", {{1, "A"}},
       {'9', term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, term::kKeyF10,
        term::kKeyEsc, '2', term::kKeyEnter},
       2, "SELECIONE O SUBGRUPO COM <ENTER>"},
  };
  for (const Case &c : cases) {
    WriteGroups(dir_, c.groups, {{1, 1, "AREIA"}, {1, 2, "BRITA"}});
    ASSERT_TRUE(ui::AbreDbf("GRUPOS", "GRP"));
    ASSERT_TRUE(ui::AbreDbf("SUBGRUPO", "SGR"));
    shown_.clear();
    Value v = Form(c.valid, c.keys);
    EXPECT_EQ(v.number(), c.value) << c.name;
    EXPECT_NE(shown_.find(c.shown), std::string::npos) << c.name << shown_;
    ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
  }
}

// Run-time text reaches the scroll-bar routine by its name.
TEST_F(GroupsTest, AbarraIsCalledByItsName) {
  std::vector<Value> args = {
      Value::Number(static_cast<int>(tui::ChoiceMode::kTop)), Value::Number(1)};
  auto got = expr::Interpreter::Get().registry().Call("ABARRA", args);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->number(), 2);
}

TEST_F(GroupsTest, AbarraThumbRow) {
  // A list of 10 rows from row 5 (track rows 6 to 13), 40 items.
  expr::Names::PrivateFrame frame(expr::Interpreter::Get().names());
  frame.Declare("NROW", Value::Number(5));
  frame.Declare("NCOL", Value::Number(10));
  frame.Declare("NLENCH", Value::Number(10));
  frame.Declare("NLENFIELD", Value::Number(38));
  std::vector<Value> items(40, Value::Text("x"));
  frame.Declare("AGRUPOS", Value::ArrayOf(items));
  struct Case {
    int item, row;
  } cases[] = {{1, 6}, {5, 6}, {6, 7}, {20, 9}, {39, 12}, {40, 13}};
  for (const Case &c : cases) {
    EXPECT_EQ(Abarra(static_cast<int>(tui::ChoiceMode::kIdle), c.item), 2);
    for (int r = 6; r <= 13; ++r) {
      EXPECT_EQ(backend_->Text(r, 48, 1), r == c.row ? "█"_cp : "▒"_cp)
          << c.item << " row " << r;
      EXPECT_EQ(backend_->ColourAt(r, 48), r == c.row ? "W/N" : "N+/B");
    }
  }
  // A list without items: the track alone, no thumb.
  frame.Declare("AGRUPOS", Value::ArrayOf(std::vector<Value>{}));
  EXPECT_EQ(Abarra(static_cast<int>(tui::ChoiceMode::kIdle), 0), 2);
  for (int r = 6; r <= 13; ++r) {
    EXPECT_EQ(backend_->Text(r, 48, 1), "▒"_cp) << "row " << r;
    EXPECT_EQ(backend_->ColourAt(r, 48), "N+/B");
  }
}

// Another station holds the next group code while Ins is pressed: this one
// shows the in-use box; the other appends group 2 and lets go (F11, at the
// box), Enter answers it, and the new row takes code 3. Without the hold
// both stations would read 1 as the highest code and store 2.
TEST_F(GroupsTest, NewGroupWaitsForTheOtherStationsCodeAndTakesTheNext) {
  WriteGroups(dir_, {{1, "A"}}, {});
  Login("001");
  const std::string dir = dir_;
  ui::testing::Holder other(
      ui::testing::HoldingKey(dir, "GRUPOS.DBF", ui::NextCodeKey("GRUPO")),
      [dir] {
        dbf::WorkAreas &areas = ui::TheWorkAreas();
        if (!areas.Use("GRUPOS", "GRP").ok())
          return false;
        dbf::WorkArea *grp = areas.Current();
        return grp->OrdListAdd(areas.ResolvePath("GRUPOS.CDX")).ok() &&
               grp->Append(true).ok() &&
               grp->PutField("GRUPO", Value::Number(2)).ok() &&
               grp->PutField("NOMEGRP", Value::Text("B")).ok() &&
               grp->Unlock().ok() && grp->Commit().ok();
      });
  term::TheKeyboard().SetKey(term::kKeyF11,
                             [&](int) { EXPECT_EQ(other.Go(), 0); });
  ui::testing::SeenAtAWait box(*backend_, ui::testing::kHoldsBox);
  term::TheKeyboard().Clear();
  backend_->FeedKeys({term::kKeyIns});
  double t = base::Clock::Seconds() + 30;
  for (int key : {term::kKeyF11, term::kKeyEnter})
    backend_->FeedKeyAt(t++, key);
  t += 10;
  for (int key : {int{'c'}, int{'a'}, int{'l'}, term::kKeyEnter, term::kKeyEsc})
    backend_->FeedKeyAt(t++, key);
  Cadfor(1);
  term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
  EXPECT_TRUE(box.seen());
  EXPECT_EQ(Rows("GRP"), (Codes{"01 A", "02 B", "03 CAL"}));
  // The new group whole, after the other station's.
  auto stored = runtime::testing::LiveRecords(dir_, "GRUPOS");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_TRUE(runtime::testing::RecordIs(
      stored.back(),
      runtime::testing::Joined(
          runtime::testing::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
          {{"GRUPO", 3}, {"NOMEGRP", "CAL"}, {"SIGN", 0}})));
}

// Esc at the in-use box of the next code's hold inserts nothing.
TEST_F(GroupsTest, EscAtTheNextCodesBoxInsertsNoGroup) {
  WriteGroups(dir_, {{1, "A"}}, {});
  Login("001");
  ui::testing::Holder other(ui::testing::HoldingKey(
      dir_, "GRUPOS.DBF", ui::NextCodeKey("GRUPO")));
  ui::testing::SeenAtAWait box(*backend_, ui::testing::kHoldsBox);
  term::TheKeyboard().Clear();
  backend_->FeedKeys({term::kKeyIns});
  double t = base::Clock::Seconds() + 30;
  for (int key : {term::kKeyEsc, term::kKeyEsc})
    backend_->FeedKeyAt(t += 10, key);
  Cadfor(1);
  EXPECT_TRUE(box.seen());
  EXPECT_EQ(Rows("GRP"), Codes{"01 A"});
}

} // namespace
} // namespace vendarim::companies
