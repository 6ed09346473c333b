// The managers and inspectors screen headless: the contract's boxes with
// its state, the browse of its rows, GESCTR's rights test, codes stored
// zero-filled, VALUSER's questions and pick list, an abandoned insert.

#include "contracts/gestao.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "contracts/contract_kit.h"
#include "contracts/screen_test_util.h"
#include "dbf/work_areas.h"
#include "runtime/record_test_util.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using expr::Value;
using namespace testing;

class GestaoTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    WriteContracts();
  }
  std::vector<Fields> Rows() {
    std::vector<Fields> out;
    for (const Fields& f : Read("GESTAO"))
      if (f.at("CTR").text() == "00126") out.push_back(f);
    return out;
  }
};

TEST_F(GestaoTest, ScreenGolden) {
  Login("003");
  std::vector<int> keys = Keys("00126");
  keys.push_back(term::kKeyF10);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Gestao, keys);
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_EQ(cells_[0].rows[0].size(), 132u);
  EXPECT_EQ(At(0, 3, 2, 6), "001/26");
  EXPECT_EQ(At(0, 3, 14, 8), "10/01/26");
  EXPECT_EQ(At(0, 3, 23, 1), "à");
  EXPECT_EQ(At(0, 3, 25, 8), "31/12/26");
  EXPECT_EQ(At(0, 3, 38, 8), "31/03/27");
  EXPECT_EQ(At(0, 3, 53, 14), "      1.000,00");
  EXPECT_EQ(At(0, 3, 73, 14), "      1.100,00");
  EXPECT_EQ(At(0, 6, 1, 30), "CONSTRUÇÃO DA CRECHE MUNICIPAL");
  for (const char* title : {"CONTRATO", "VIGÊNCIA", "PRORROGAÇÃO",
                            "VALOR INICIAL", "VALOR ATUALIZADO", "OBJETO"})
    EXPECT_GE(Find(0, title), 2) << title;
  EXPECT_EQ(Find(0, "Gestores e Fiscais do contrato Nº 001/26"), 8);
  int manager = Find(0, "CAIO PRADO");
  int inspector = Find(0, "DINA FISCAL");
  ASSERT_GT(manager, 8);
  EXPECT_EQ(inspector, manager + 1);  // by appointment date
  for (const char* part : {"004", "M103", "10/01/26", "PORTARIA 1"})
    EXPECT_NE(cells_[0].rows[manager].find(part), std::string::npos) << part;
  for (const char* part : {"005", "M104", "11/01/26", "31/12/26"})
    EXPECT_NE(cells_[0].rows[inspector].find(part), std::string::npos) << part;
}

TEST_F(GestaoTest, ShortCodeIsStoredZeroFilledAndPassesTheAccessTests) {
  Login("003");
  std::vector<int> keys = Keys("00126");
  keys.push_back(term::kKeyIns);
  for (int k : Keys("6")) keys.push_back(k);
  keys.push_back(term::kKeyEnter);
  keys.push_back('G');              // one character: the cell is left by it
  keys.push_back(term::kKeyEnter);  // appointment date
  for (int k : Keys("PORTARIA 9")) keys.push_back(k);
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyEnter);  // end date
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Gestao, keys);
  std::vector<Fields> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].at("CODIGO").text(), "006");
  EXPECT_EQ(rows[2].at("GESTAO").text(), "G");
  EXPECT_EQ(base::AllTrim(rows[2].at("NOMEACAO").text()), "PORTARIA 9");
  EXPECT_EQ(rows[2].at("LAST_USER").text(), "003");
  auto stored = runtime::testing::LiveRecords(dir_, "GESTAO");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_TRUE(runtime::testing::RecordIs(
      stored[2],
      runtime::testing::Joined(
          runtime::testing::AuditStamp("003", base::Date::FromYmd(2026, 5, 4)),
          {{"CODIGO", "006"},
           {"CTR", "00126"},
           {"GESTAO", "G"},
           {"INICIO", base::Date()},
           {"FIM", base::Date()},
           {"NOMEACAO", "PORTARIA 9"},
           {"SIGN", 0}})));
  ASSERT_TRUE(ui::AbreDbf("GESTAO", "GES"));
  Login("006");
  EXPECT_TRUE(WorksOnContract("00126"));
  EXPECT_TRUE(EstagioAccess("00126"));
}

TEST_F(GestaoTest, AppointingNeedsTheChangeRight) {
  Login("004");  // insert right only (the menu item's own test)
  std::vector<int> keys = Keys("00126");
  keys.push_back(term::kKeyIns);
  for (int k : Keys("4")) keys.push_back(k);
  keys.push_back(term::kKeyEnter);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Gestao, keys);
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(GestaoTest, UnknownCodeKeptAfterNo) {
  Login("001");
  std::vector<int> keys = Keys("00126");
  keys.push_back(term::kKeyIns);
  for (int k : Keys("9")) keys.push_back(k);
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyF10);  // "Usuário não cadastrado!"
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyF10);  // "Pesquisa?"
  keys.push_back('N');
  keys.push_back(term::kKeyEsc);  // role: the walk ends
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Gestao, keys);
  ASSERT_EQ(cells_.size(), 2u);
  EXPECT_GE(Find(0, "Usuário não cadastrado!"), 0);
  EXPECT_GE(Find(1, "Pesquisa?"), 0);
  std::vector<Fields> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].at("CODIGO").text(), "009");
}

// VALUSER's pick list left with Esc refuses the code and hands the cell
// back as it found it: the cursor on its place, the colours in force.
TEST_F(GestaoTest, ValUserLeftInTheListPutsCursorAndColoursBack) {
  Login("001");
  term::Screen& s = term::TheScreen();
  s.SetColor("W/R,GR+/B");
  s.SetPos(10, 20);
  const std::string colour = s.GetColor();
  // "Usuário não cadastrado!", "Pesquisa?" Sim, Esc in the list.
  backend_->FeedKeys({term::kKeyEnter, 'S', term::kKeyF10, term::kKeyEsc});
  EXPECT_FALSE(ValUser(false, "9"));
  // The list's window opens on the cursor row two columns right of it.
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_EQ(At(0, 10, 20, 3), "  ┌");
  EXPECT_EQ(At(0, 11, 22, 5), "│CÓD│");
  EXPECT_EQ(s.Row(), 10);
  EXPECT_EQ(s.Col(), 20);
  EXPECT_EQ(s.GetColor(), colour);
}

TEST_F(GestaoTest, PickList) {
  Login("001");
  std::vector<int> keys = Keys("00126");
  keys.push_back(term::kKeyIns);
  for (int k : Keys("9")) keys.push_back(k);
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyEnter);  // "Usuário não cadastrado!"
  keys.push_back('S');              // "Pesquisa?" Sim
  keys.push_back(term::kKeyF10);
  keys.push_back(term::kKeyDown);
  keys.push_back(term::kKeyF10);
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyEsc);  // role: the walk ends
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Gestao, keys);
  ASSERT_EQ(cells_.size(), 2u);
  int top = Find(0, "USUÁRIOS CADASTRADOS");
  ASSERT_GT(top, 8);
  const std::string& heading = cells_[0].rows[top + 1];
  size_t col = heading.find(base::Utf8ToCp850("CÓD│"));
  ASSERT_NE(col, std::string::npos);
  EXPECT_EQ(At(0, top + 1, static_cast<int>(col), 52),
            "CÓD│               NOME                │  LOTAÇÃO   ");
  EXPECT_EQ(ColourAt(0, top + 1, static_cast<int>(col)), "W+/G");
  EXPECT_EQ(At(0, top + 2, static_cast<int>(col), 28),
            "001│SUPERVISOR DO SISTEMA   ");
  // The window's right frame column holds the scroll bar, within column 79
  // on the 132-column screen.
  size_t up = heading.find('\x18');
  ASSERT_NE(up, std::string::npos);
  EXPECT_LE(up, 79u);
  EXPECT_EQ(cells_[0].rows[top + 2][up], '\xdb');  // the thumb
  // The bar from the heading to the last list row, as drawn and after Down
  // to the second of the six users: ABARRA moves the thumb a third of the
  // track down.
  const std::vector<std::pair<std::string, std::string>> bars[] = {
      {{"\x18", "N/W"}, {"█", "W/N"}, {"▒", "N+/B"}, {"▒", "N+/B"},
       {"▒", "N+/B"}, {"\x19", "N/W"}},
      {{"\x18", "N/W"}, {"▒", "N+/B"}, {"█", "W/N"}, {"▒", "N+/B"},
       {"▒", "N+/B"}, {"\x19", "N/W"}}};
  for (size_t shot = 0; shot < 2; ++shot) {
    EXPECT_EQ(Find(shot, "USUÁRIOS CADASTRADOS"), top) << shot;
    for (size_t i = 0; i < bars[shot].size(); ++i) {
      const int r = top + 1 + static_cast<int>(i), c = static_cast<int>(up);
      EXPECT_EQ(std::string(1, cells_[shot].rows[r][up]),
                base::Utf8ToCp850(bars[shot][i].first))
          << shot << "," << r;
      EXPECT_EQ(ColourAt(shot, r, c), bars[shot][i].second) << shot << "," << r;
    }
  }
  EXPECT_GE(Find(0,
                 "Selecione o gestor ou fiscal na lista acima e tecle "
                 "<Enter> ou <Esc> para sair"),
            0);
  std::vector<Fields> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].at("CODIGO").text(), "002");
}

TEST_F(GestaoTest, InsertLeftAtOnceIsRemoved) {
  Login("003");
  std::vector<int> keys = Keys("00126");
  keys.push_back(term::kKeyIns);
  keys.push_back(term::kKeyEsc);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Gestao, keys);
  EXPECT_EQ(Rows().size(), 2u);
}

TEST(GestaoCodes, UserCode) {
  EXPECT_EQ(UserCode("5"), "005");
  EXPECT_EQ(UserCode("5  "), "005");
  EXPECT_EQ(UserCode(" 12"), "012");
  EXPECT_EQ(UserCode("005"), "005");
  EXPECT_EQ(UserCode("AB "), "AB ");
  EXPECT_EQ(UserCode("   "), "   ");
}

}  // namespace
}  // namespace vendarim::contracts
