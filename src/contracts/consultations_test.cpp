// The three contract consultations on the headless screen: what each
// lists, that no key changes data, the 132-column frame and its return to
// 80 columns, and the work table that leaves nothing behind.

#include "contracts/consultations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/cp850.h"
#include "contracts/contract_tables_fixture.h"
#include "dbf/work_areas.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using namespace vendarim::literals;
using term::kKeyDel;
using term::kKeyEnter;
using term::kKeyEsc;
using term::kKeyF12;
using term::kKeyIns;

class ConsultationsTest : public testing::ContractTablesTest {
 protected:
  void SetUp() override {
    ContractTablesTest::SetUp();
    auto& registry = expr::Interpreter::Get().registry();
    if (!registry.Contains("USER"))
      registry.Register("USER", [](expr::Args) -> Result<expr::Value> {
        return expr::Value::Text("SUPERVISOR");
      });
    Orders();
    Add("GARANTIA", "GRT",
        {{"CTR", T("01226")},
         {"MODALIDADE", T("CAUÇÃO")},
         {"VALOR", N(50)},
         {"EMISSAO", D(2026, 2, 2)},
         {"INICIO", D(2026, 2, 2)},
         {"FIM", D(2026, 12, 31)}});
  }
  long Records(const char* file, const char* alias) {
    EXPECT_TRUE(ui::AbreDbf(file, alias));
    auto n = ui::TheWorkAreas().Find(alias)->RecCount();
    return n.ok() ? static_cast<long>(*n) : -1;
  }
  bool TempFolderHoldsTables() {
    for (const auto& e : std::filesystem::directory_iterator(temp_))
      if (e.path().extension() == ".DBF") return true;
    return false;
  }
};

TEST_F(ConsultationsTest, ContratosListsTheContractsInForce) {
  Keys({kKeyF12, kKeyIns, kKeyDel, kKeyEnter, kKeyF12, kKeyEsc});
  Contratos();
  ASSERT_EQ(snapshots_.size(), 2u);
  const auto& s = snapshots_[0];
  EXPECT_EQ(s.screen_cols, 132);
  EXPECT_TRUE(
      s.Shows("CONTRATOS VIGENTES (VALOR E VIGÊNCIA ATUALIZADOS "
              "CONFORME ÚLTIMO TERMO ADITIVO)"_cp));
  EXPECT_TRUE(s.Shows("LISTAGEM DOS CONTRATOS"));
  // The winner row 012/26: its value-only amendment leaves the contracted
  // value and its own end; the two atas of the SRP process are in force.
  EXPECT_TRUE(s.Shows("│012/26   │ AQUISIÇÃO DE CANETAS   "_cp));
  EXPECT_TRUE(s.Shows("1.000,00 │ 01/02/26   │ 31/12/26 │"_cp));
  EXPECT_TRUE(s.Shows("005/26"));
  EXPECT_TRUE(s.Shows("008/26"));
  EXPECT_TRUE(s.Shows("11.222.333/0001-81"));
  for (int r = 2; r <= 22; ++r)  // Ins, Del, Enter: nothing
    EXPECT_EQ(snapshots_[1].rows[r], s.rows[r]) << r;
  EXPECT_EQ(term::TheScreen().Cols(), 80);
  EXPECT_FALSE(TempFolderHoldsTables());
  EXPECT_EQ(ui::TheWorkAreas().Find("TEMP2"), nullptr);
}

TEST_F(ConsultationsTest, ContaShowsEachAmendmentWithItsObject) {
  long before = Records("TERMOS", "TA");
  // Reached from the menu, the screen opens the winner rows, processes and
  // managers itself.
  for (const char* alias : {"EMP", "PRO", "GES"})
    if (ui::TheWorkAreas().Find(alias) != nullptr)
      ASSERT_TRUE(ui::TheWorkAreas().Close(alias).ok());
  Keys({kKeyF12, kKeyIns, kKeyDel, kKeyEnter, kKeyEsc});
  Conta();
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  EXPECT_EQ(s.screen_cols, 132);
  EXPECT_TRUE(s.Shows("CONSULTA TERMOS ADITIVOS"));
  EXPECT_TRUE(s.Shows("│012/26 │ AQUISIÇÃO DE CANETAS  "_cp));
  EXPECT_TRUE(s.Shows("│ 001/26 │ 01/03/26 │ A    │       1.200,00 │"_cp));
  for (const char* alias : {"TA", "EMP", "PRO", "GES"})
    EXPECT_EQ(ui::TheWorkAreas().Find(alias), nullptr) << alias;
  EXPECT_EQ(Records("TERMOS", "TA"), before);
  EXPECT_EQ(term::TheScreen().Cols(), 80);
}

TEST_F(ConsultationsTest, CongrtShowsEachGuaranteeWithItsObject) {
  Keys({kKeyF12, kKeyEsc});
  Congrt();
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  EXPECT_TRUE(s.Shows("CONSULTA GARANTIAS CONTRATUAIS"));
  EXPECT_TRUE(s.Shows("│012/26 │ AQUISIÇÃO DE CANETAS  "_cp));
  EXPECT_TRUE(s.Shows("│ CAUÇÃO          │ 02/02/26 │          50,00 │"_cp));
  EXPECT_EQ(term::TheScreen().Cols(), 80);
}

// The guarantees open on the first guarantee in order, wherever the table
// stood when the screen was called.
TEST_F(ConsultationsTest, CongrtStartsOnTheFirstGuarantee) {
  Add("GARANTIA", "GRT",
      {{"CTR", T("01226")},
       {"MODALIDADE", T("FIANÇA BANCÁRIA")},
       {"VALOR", N(70)},
       {"EMISSAO", D(2026, 3, 5)}});
  dbf::WorkArea* grt = ui::TheWorkAreas().Find("GRT");
  ASSERT_NE(grt, nullptr);
  ASSERT_TRUE(grt->SetOrder(1).ok());
  ASSERT_TRUE(grt->GoBottom().ok());
  Keys({kKeyF12, kKeyEsc});
  Congrt();
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  int first = -1, second = -1;
  for (int r = 2; r <= 21; ++r) {  // the browse's rows
    if (first < 0 && s.rows[r].find("CAUÇÃO"_cp) != std::string::npos) first = r;
    if (second < 0 && s.rows[r].find("FIANÇA BANCÁRIA"_cp) != std::string::npos)
      second = r;
  }
  ASSERT_GE(first, 0);
  EXPECT_EQ(second, first + 1);
}

TEST_F(ConsultationsTest, ObjectOfARowWithoutNumberIsBlank) {
  Add("TERMOS", "TA", {{"CTR", T("     ")}, {"DATA", D(2026, 4, 1)}});
  ASSERT_TRUE(ui::AbreDbf("EMPRESAS", "EMP"));
  ASSERT_TRUE(ui::AbreDbf("PROCESSO", "PRO"));
  dbf::WorkArea* ta = ui::TheWorkAreas().Find("TA");
  ASSERT_TRUE(ta->SetOrder(0).ok());
  ASSERT_TRUE(ta->GoBottom().ok());
  EXPECT_EQ(ObjectOf("TA"), std::string(254, ' '));
  ASSERT_TRUE(ta->GoTop().ok());
  EXPECT_EQ(ObjectOf("TA").substr(0, 20), "AQUISIÇÃO DE CANETAS"_cp);
}

}  // namespace
}  // namespace vendarim::contracts
