// The execution-stage screens headless: the year's contract list with the
// latest position and share, the positions browse with its access test and
// its scoped rights, inserting a position, an abandoned insert, and no
// delete in the contract list.

#include "contracts/exectr.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/cp850.h"
#include "base/number.h"
#include "contracts/screen_test_util.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/record_helpers.h"
#include "ui/rights.h"

namespace vendarim::contracts {
namespace {

using expr::Value;
using namespace testing;

class ExeCtrTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    WriteContracts();
    Fields first = Read("EMPRESAS")[0];
    Fields second = Read("EMPRESAS")[1];
    Fields old = second, crossing = second, blank = second;
    old["CTR"] = T("00325");  // 2025 to 2027: neither date in 2026
    old["VIGEINI"] = D(2025, 3, 1);
    old["VIGEFIM"] = D(2027, 2, 28);
    crossing["CTR"] = T("00425");
    crossing["VIGEINI"] = D(2025, 6, 1);
    crossing["VIGEFIM"] = D(2026, 6, 1);
    blank["CTR"] = T("");
    Write(dir_, "EMPRESAS", {first, second, old, crossing, blank});
    Write(dir_, "ESTAGIO",
          {{{"CTR", T("00126")},
            {"EXECUTADO", N(200)},
            {"DEXECUTADO", D(2026, 2, 28)}},
           {{"CTR", T("00126")},
            {"EXECUTADO", N(300)},
            {"DEXECUTADO", D(2026, 3, 31)}},
           {{"CTR", T("00126")},
            {"EXECUTADO", N(400)},
            {"DEXECUTADO", D(2026, 3, 31)}}});
  }
  std::vector<Fields> Positions() {
    std::vector<Fields> out;
    for (const Fields& f : Read("ESTAGIO"))
      if (f.at("CTR").text() == "00126") out.push_back(f);
    return out;
  }
  bool Has(size_t shot, int row, const char* text) {
    return cells_.at(shot).rows.at(row).find(base::Utf8ToCp850(text)) !=
           std::string::npos;
  }
};

// A table that cannot be opened is said so; the screen then leaves the
// terminal as it found it: 25 by 80, the same cells, the same colour.
TEST_F(ExeCtrTest, ATableThatCannotBeOpenedLeavesEverythingAsFound) {
  Login("002");
  ASSERT_EQ(std::remove((dir_ + "/ESTAGIO.DBF").c_str()), 0);
  term::Screen& s = term::TheScreen();
  s.SetColor("GR+/B,W/R");
  s.Say(10, 5, "ANTES");
  const std::string colour = s.GetColor();
  const std::string cells = s.SaveScreen();
  Run(&ExeCtr, {term::kKeyF10});  // the screenshot, with the box up
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_GE(Find(0, "Não foi possível abrir a tabela ESTAGIO"), 0);
  EXPECT_EQ(backend_->rows(), 25);
  EXPECT_EQ(backend_->cols(), 80);
  EXPECT_EQ(s.SaveScreen(), cells);
  EXPECT_EQ(s.GetColor(), colour);
}

TEST_F(ExeCtrTest, ContractListGolden) {
  Login("002");
  Run(&ExeCtr, {term::kKeyF10, term::kKeyEsc});
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_EQ(Find(0, "Lista de Contratos que cruzam o Exercício 2026"), 2);
  int crossing = Find(0, "004/25");
  int first = Find(0, "001/26");
  int second = Find(0, "002/26");
  ASSERT_GT(crossing, 2);
  EXPECT_EQ(first, crossing + 1);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(Find(0, "003/25"), -1);
  // Two positions on 31/03/26: the one entered first is the latest.
  for (const char* part :
       {"10/01/26", "31/12/26", "31/03/26", "1.000,00", "300,00", " 30.00",
        "CONSTRUÇÃO DA CRECHE MUNI", "PE 012/26"})
    EXPECT_TRUE(Has(0, first, part)) << part;
  for (const char* part :
       {"2.000,00", "0,00", "  0.00", "PAPEL A4", "DL 003/26"})
    EXPECT_TRUE(Has(0, second, part)) << part;
}

TEST_F(ExeCtrTest, InspectorRecordsAPositionWithLentRights) {
  Login("005");  // inspector of 001/26; the group only consults
  std::vector<int> keys = {term::kKeyDown, term::kKeyEnter, term::kKeyF10,
                           term::kKeyIns, term::kKeyEnter};
  for (int k : Keys("75000")) keys.push_back(k);
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyIns);  // a second one, left at once
  keys.push_back(term::kKeyEsc);
  keys.push_back(term::kKeyF10);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&ExeCtr, keys);
  ASSERT_EQ(cells_.size(), 2u);
  EXPECT_GE(Find(0, "Estágio de execução do contrato 001/26"), 6);
  EXPECT_TRUE(Has(0, 5, "001/26"));  // the contract line above the window
  int a = Find(0, "28/02/26");
  ASSERT_GT(a, 6);
  EXPECT_TRUE(Has(0, a, "200,00"));
  EXPECT_TRUE(Has(0, a, " 20.00"));
  EXPECT_TRUE(Has(0, a + 1, "31/03/26"));
  EXPECT_TRUE(Has(0, a + 1, "300,00"));
  EXPECT_TRUE(Has(0, a + 2, "31/03/26"));
  EXPECT_TRUE(Has(0, a + 2, "400,00"));
  EXPECT_TRUE(Has(1, a + 3, "04/05/26"));
  EXPECT_TRUE(Has(1, a + 3, "750,00"));
  EXPECT_TRUE(Has(1, a + 3, " 75.00"));
  std::vector<Fields> rows = Positions();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(base::ToCents(rows[3].at("EXECUTADO").number()), 75000);
  EXPECT_EQ(rows[3].at("DEXECUTADO").date(), base::Date::FromYmd(2026, 5, 4));
  EXPECT_EQ(rows[3].at("LAST_USER").text(), "005");
  // The rights were lent for that browse only.
  ui::GroupRights after = ui::CurrentRights();
  EXPECT_EQ(after.group, "002");
  EXPECT_FALSE(after.inserir || after.alterar || after.excluir);
  EXPECT_FALSE(ui::BrowseAllows(ui::BrowseRight::kInsert));
  EXPECT_FALSE(ui::BrowseAllows(ui::BrowseRight::kEdit));
  EXPECT_FALSE(ui::BrowseAllows(ui::BrowseRight::kDelete));
  for (const Fields& g : Read("GRUPOUS")) {
    if (g.at("CODGRUPO").text() != "002") continue;
    EXPECT_FALSE(g.at("INSERIR").logical());
    EXPECT_FALSE(g.at("ALTERAR").logical());
    EXPECT_FALSE(g.at("EXCLUIR").logical());
  }
  for (const Fields& u : Read("USUARIOS"))
    if (u.at("CODIGO").text() == "005") EXPECT_EQ(u.at("GRUPO").text(), "002");
}

TEST_F(ExeCtrTest, AllRightsWithoutBeingManagerIsRefused) {
  Login("006");
  Run(&ExeCtr, {term::kKeyDown, term::kKeyEnter, term::kKeyF10, term::kKeyEnter,
                term::kKeyEsc});
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_GE(
      Find(0, "Você não trabalha na licitação nem é gestor nem fiscal desse"),
      0);
  EXPECT_EQ(Positions().size(), 3u);
}

TEST_F(ExeCtrTest, SupervisorGroupIsAdmitted) {
  Login("001");
  Run(&ExeCtr, {term::kKeyDown, term::kKeyDown, term::kKeyEnter, term::kKeyF10,
                term::kKeyEsc, term::kKeyEsc});
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_GE(Find(0, "Estágio de execução do contrato 002/26"), 6);
}

// A working year that no contract crosses gives an empty list, where
// Enter opens nothing.
// The contract list has no quick search: its rows run down to the frame's
// bottom, and a typed key searches nothing.
TEST_F(ExeCtrTest, TheContractListHasNoQuickSearch) {
  Login("002");
  Run(&ExeCtr, {'0', '0', '2', term::kKeyF10, term::kKeyEsc});
  ASSERT_EQ(cells_.size(), 1u);
  const std::vector<std::string>& rows = cells_[0].rows;
  const int second = Find(0, "002/26");
  ASSERT_GT(second, 2);
  // The empty rows below the last contract, each like the one after it,
  // down to the row above the bottom border.
  for (int r = second + 1; r < 20; ++r)
    EXPECT_EQ(rows.at(r), rows.at(r + 1)) << r << "\n" << base::Cp850ToUtf8(rows.at(r));
  EXPECT_NE(rows.at(20).find("\xB3"), std::string::npos) << base::Cp850ToUtf8(rows.at(20));
  EXPECT_EQ(rows.at(21).find("\xB3"), std::string::npos) << base::Cp850ToUtf8(rows.at(21));
}

TEST_F(ExeCtrTest, EnterOnAnEmptyListOpensNothing) {
  Login("001");  // the supervisor group would be admitted to any contract
  expr::Interpreter::Get().names().SetPublic("XANO", Value::Text("2020"));
  Run(&ExeCtr, {term::kKeyEnter, term::kKeyF10, term::kKeyEsc});
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_EQ(Find(0, "Lista de Contratos que cruzam o Exercício 2020"), 2);
  EXPECT_EQ(Find(0, "Estágio de execução do contrato"), -1);
  EXPECT_EQ(Find(0, "Você não trabalha na licitação"), -1);
  EXPECT_EQ(Positions().size(), 3u);
}

TEST_F(ExeCtrTest, DeleteIsOffInTheContractList) {
  Login("001");  // group 001: every right, the browser's delete included
  Run(&ExeCtr, {term::kKeyDown, term::kKeyDel, term::kKeyF10, 'S',
                term::kKeyEnter, term::kKeyEsc, term::kKeyEsc});
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_EQ(Find(0, "Confirma remover este registro do arquivo?"), -1);
  EXPECT_EQ(Read("EMPRESAS").size(), 5u);
}

TEST_F(ExeCtrTest, RightsGrantIsScopedAndNests) {
  Login("002");  // consults only
  EXPECT_FALSE(ui::BrowseAllows(ui::BrowseRight::kDelete));
  {
    ui::BrowseRightsGrant outer;
    {
      ui::BrowseRightsGrant inner;
      EXPECT_TRUE(ui::BrowseAllows(ui::BrowseRight::kInsert));
    }
    EXPECT_TRUE(ui::BrowseAllows(ui::BrowseRight::kEdit));
    EXPECT_TRUE(ui::BrowseAllows(ui::BrowseRight::kDelete));
  }
  EXPECT_FALSE(ui::BrowseAllows(ui::BrowseRight::kInsert));
}

}  // namespace
}  // namespace vendarim::contracts
