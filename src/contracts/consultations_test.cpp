// The three contract consultations on the headless screen: what each
// lists, that no key changes data, the 132-column frame and its return to
// 80 columns, and the work table that leaves nothing behind.

#include "contracts/consultations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/cp850.h"
#include "base/text.h"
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
  // A row of colours: each colour from its column to the next one's.
  static std::vector<std::string> Painted(
      int cols, const std::vector<std::pair<int, std::string>>& from) {
    std::vector<std::string> out(cols);
    for (size_t i = 0; i < from.size(); ++i) {
      int end = i + 1 < from.size() ? from[i + 1].first : cols;
      for (int c = from[i].first; c < end; ++c) out[c] = from[i].second;
    }
    return out;
  }
  static std::vector<std::string> ColoursOf(const shell::testing::Snapshot& s,
                                            int row) {
    auto first = s.colours.begin() + row * s.screen_cols;
    return {first, first + s.screen_cols};
  }
  bool TempFolderHoldsTables() {
    for (const auto& e : std::filesystem::directory_iterator(temp_))
      if (e.path().extension() == ".DBF") return true;
    return false;
  }
};

// The browse of the contracts in force, row by row with its colours (the
// company's name from the register, the cursor on the first contract);
// Ins, Del and Enter change nothing; on leaving, the work table's files
// are gone, the amendments and winner rows are closed, and the screen is
// back at 80 columns as it was.
TEST_F(ConsultationsTest, ContratosListsTheContractsInForce) {
  Add("CADASTRO", "CRC",
      {{"CNPJ", T("11222333000181")}, {"RAZAO", T("PAPELARIA CENTRAL LTDA")}});
  TakeSnapshot();
  Keys({kKeyF12, kKeyIns, kKeyDel, kKeyEnter, kKeyF12, kKeyEsc});
  Contratos();
  TakeSnapshot();
  ASSERT_EQ(snapshots_.size(), 4u);
  const auto& s = snapshots_[1];
  EXPECT_EQ(s.screen_cols, 132);
  const std::vector<std::string> rows = {
      "                          CONTRATOS VIGENTES (VALOR E VIGÊNCIA "
      "ATUALIZADOS CONFORME ÚLTIMO TERMO ADITIVO)                           "_cp,
      "┌─LISTAGEM DOS CONTRATOS──────────────────────────────────────────────"
      "─────────────────────────────────────────────────────────────┐"_cp,
      "│CONTRATO   OBJETO                           VALOR            "
      "ASSINATURA   VIGÊNCIA   EMPRESA CONTRATADA     CNPJ                  │"_cp,
      "│─────────┼────────────────────────────────┼────────────────┼──────"
      "──────┼──────────┼──────────────────────┼───────────────────    ┤"_cp,
      "│005/26   │ REGISTRO DE PREÇOS DE TONER    │         900,00 │ "
      "10/01/26   │ 09/01/27 │                      │ 44.555.666/0001-99    │"_cp,
      "│008/26   │ REGISTRO DE PREÇOS DE TONER    │         900,00 │ "
      "10/01/26   │ 09/01/27 │                      │ 44.555.666/0001-99    │"_cp,
      "│012/26   │ AQUISIÇÃO DE CANETAS           │       1.000,00 │ "
      "01/02/26   │ 31/12/26 │ PAPELARIA CENTRAL LT │ 11.222.333/0001-81    │"_cp,
  };
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(s.rows[r], rows[r - 1]) << r;
  EXPECT_EQ(ColoursOf(s, 5), Painted(132, {{0, "W+/W"}, {9, "N/W"}}));
  for (int r : {6, 7})
    EXPECT_EQ(ColoursOf(s, r), Painted(132, {{0, "W+/W"}, {1, "N/W"}})) << r;
  for (int r = 2; r <= 22; ++r)  // Ins, Del, Enter: nothing
    EXPECT_EQ(snapshots_[2].rows[r], s.rows[r]) << r;
  EXPECT_EQ(term::TheScreen().Cols(), 80);
  EXPECT_EQ(snapshots_[3].rows, snapshots_[0].rows);
  EXPECT_EQ(snapshots_[3].colours, snapshots_[0].colours);
  EXPECT_FALSE(TempFolderHoldsTables());
  for (const char* alias : {"TEMP2", "TA", "EMP"})
    EXPECT_EQ(ui::TheWorkAreas().Find(alias), nullptr) << alias;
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

// The amendments by contract, the older year first, and within a contract
// by date, whatever order they were written in; the audit columns at the
// right end only for the supervisors' group.
TEST_F(ConsultationsTest, ContaOrdersByContractAndDateAndAuditsForSupervisors) {
  Add("TERMOS", "TA",
      {{"CTR", T("01226")},
       {"TA", T("00226")},
       {"DATA", D(2026, 2, 1)},
       {"TIPO", T("P")},
       {"ATUALIZADO", N(1000)},
       {"PRAZO", D(2027, 1, 31)}});
  Add("TERMOS", "TA",
      {{"CTR", T("00325")},
       {"TA", T("00126")},
       {"DATA", D(2026, 4, 1)},
       {"TIPO", T("S")},
       {"VALOR", N(-50)},
       {"ATUALIZADO", N(450)}});
  AddUser("002", "ZECA", "002");
  const std::vector<std::string> rows = {
      "│003/25 │                                                    │ 001/26 "
      "│ 01/04/26 │ S    │         450,00 │         -50,00          │"_cp,
      "│012/26 │ AQUISIÇÃO DE CANETAS                               │ 002/26 "
      "│ 01/02/26 │ P    │       1.000,00 │           0,00          │"_cp,
      "│012/26 │ AQUISIÇÃO DE CANETAS                               │ 001/26 "
      "│ 01/03/26 │ A    │       1.200,00 │         200,00          │"_cp,
  };
  struct Case {
    const char* user;
    std::string header;  // the header row at the right end
    std::string hint;    // the last column's hint
  } cases[] = {
      {"001",
       "│TIPO   R$ ATUALIZADO    +/- VALOR        VIGÊNCIA   OBJETO   "
       "USUÁRIO/SISTEMA   COMPUTADOR        USUÁRIO/REDE      MUDANÇA        │"_cp,
       "Data da última alteração deste registro"_cp},
      {"002",
       "│Nº TA    DATA       TIPO   R$ ATUALIZADO    +/- VALOR        VIGÊNCIA"
       "   OBJETO                                                    │"_cp,
       "Descrição do Termo aditivo de objeto"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    LogInAs(c.user);
    snapshots_.clear();
    std::vector<int> keys = {kKeyF12};
    for (int i = 0; i < 14; ++i) keys.push_back(term::kKeyRight);
    keys.insert(keys.end(), {kKeyF12, kKeyEsc});
    Keys(keys);
    Conta();
    ASSERT_EQ(snapshots_.size(), 2u);
    for (int r = 5; r <= 7; ++r)
      EXPECT_EQ(snapshots_[0].rows[r], rows[r - 5]) << r;
    EXPECT_EQ(snapshots_[1].rows[3], c.header);
    EXPECT_EQ(base::AllTrim(snapshots_[1].rows[24]), c.hint);
  }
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

// The guarantees by contract, the older year first, and within a contract
// by issue date, whatever order they were written in; the browse opens on
// the first of them wherever the table stood when the screen was called.
TEST_F(ConsultationsTest, CongrtOrdersByContractAndIssueDate) {
  Add("GARANTIA", "GRT",
      {{"CTR", T("01226")},
       {"MODALIDADE", T("FIANÇA BANCÁRIA")},
       {"VALOR", N(70)},
       {"EMISSAO", D(2026, 3, 5)}});
  Add("GARANTIA", "GRT",
      {{"CTR", T("01226")},
       {"MODALIDADE", T("SEGURO GARANTIA")},
       {"VALOR", N(80)},
       {"EMISSAO", D(2026, 1, 15)}});
  Add("GARANTIA", "GRT",
      {{"CTR", T("00325")},
       {"MODALIDADE", T("CAUÇÃO")},
       {"VALOR", N(90)},
       {"EMISSAO", D(2026, 4, 1)}});
  dbf::WorkArea* grt = ui::TheWorkAreas().Find("GRT");
  ASSERT_NE(grt, nullptr);
  ASSERT_TRUE(grt->SetOrder(1).ok());
  ASSERT_TRUE(grt->GoBottom().ok());
  Keys({kKeyF12, kKeyEsc});
  Congrt();
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  const std::vector<std::string> rows = {
      "│003/25 │                                                    │ CAUÇÃO   "
      "       │ 01/04/26 │          90,00 │   /  /   │   /  /     │"_cp,
      "│012/26 │ AQUISIÇÃO DE CANETAS                               │ SEGURO GA"
      "RANTIA │ 15/01/26 │          80,00 │   /  /   │   /  /     │"_cp,
      "│012/26 │ AQUISIÇÃO DE CANETAS                               │ CAUÇÃO   "
      "       │ 02/02/26 │          50,00 │ 02/02/26 │ 31/12/26   │"_cp,
      "│012/26 │ AQUISIÇÃO DE CANETAS                               │ FIANÇA BA"
      "NCÁRIA │ 05/03/26 │          70,00 │   /  /   │   /  /     │"_cp,
  };
  for (int r = 5; r <= 8; ++r) EXPECT_EQ(s.rows[r], rows[r - 5]) << r;
  // The cursor on the first.
  EXPECT_EQ(ColoursOf(s, 5), Painted(132, {{0, "W+/W"}, {7, "N/W"}}));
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
