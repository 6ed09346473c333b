// ODCODS on real tables through the headless screen: the contract found
// by its typed number, the balance from the updated value, the orders
// browse and its two-line footer, INSODC with LIMITEAD, and the record
// numbers that are not contracts.

#include "contracts/odcods.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "contracts/contract_tables_fixture.h"
#include "dbf/work_areas.h"
#include "expr/compiler.h"
#include "reports/report_fields.h"
#include "runtime/record_test_util.h"
#include "term/keys.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using namespace vendarim::literals;
using expr::Value;
using term::kKeyDel;
using term::kKeyEnter;
using term::kKeyEsc;
using term::kKeyF12;
using term::kKeyIns;

class OdcodsTest : public testing::ContractTablesTest {
 protected:
  void SetUp() override {
    ContractTablesTest::SetUp();
    Orders();
  }
  // The live orders of a contract, as (number, value) pairs in file order.
  std::vector<std::pair<std::string, double>> OrdersOf(const std::string& ctr) {
    std::vector<std::pair<std::string, double>> out;
    EXPECT_TRUE(ui::AbreDbf("EMITIDOS", "DOC"));
    dbf::WorkArea* doc = ui::TheWorkAreas().Find("DOC");
    (void)doc->SetOrder(0);
    for (Status s = doc->GoTop(); s.ok() && !doc->Eof(); s = doc->Skip()) {
      if (reports::FieldText(doc, "CTR") == ctr)
        out.push_back({reports::FieldText(doc, "NDOC"),
                       reports::FieldNumber(doc, "VALOR")});
    }
    return out;
  }
  void Type(const char* cp850, int then = kKeyEnter) {
    Keys(cp850);
    Keys(std::vector<int>{then});
  }
};

TEST_F(OdcodsTest, AContractShowsItsUpdatedValueAndBalance) {
  Keys("12");  // a blank before the slash addresses 012/26
  Keys({term::kKeyRight});
  Type("26");
  Keys({kKeyF12, kKeyEsc, kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = Last();
  EXPECT_EQ(s.Text(1, 0, 80).find("AUTORIZAÇÃO DE DESPESAS CONTRATUAIS"_cp) !=
                std::string::npos,
            true);
  EXPECT_EQ(s.Text(3, 14, 5), "SRP=N");
  EXPECT_EQ(s.Text(4, 2, 11), "R$ 1.200,00");
  EXPECT_EQ(s.Text(3, 22, 8), "01/02/26");
  EXPECT_EQ(s.Text(4, 22, 8), "31/12/26");
  EXPECT_EQ(s.Text(3, 33, 26), "PREGÃO ELETRÔNICO 012/2026"_cp);
  EXPECT_EQ(s.Text(4, 33, 38), "Processo: 1234/2026 Protocolo: 55/2026");
  EXPECT_EQ(s.Text(7, 1, 20), "AQUISIÇÃO DE CANETAS"_cp);
  EXPECT_EQ(s.Text(8, 1, 23), "LOTE 001, CANETAS AZUIS");
  EXPECT_TRUE(s.Shows("ORDENS EMITIDAS (ODC)"));
  EXPECT_TRUE(s.Shows("Total: R$        300,00"));
  EXPECT_TRUE(s.Shows("Saldo: R$        900,00"));
}

// The prompt before a number is typed: its four boxes, the label and the
// empty entry right after it.
TEST_F(OdcodsTest, ThePromptDrawsItsBoxesAndAsksForTheNumber) {
  Keys({kKeyF12, kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = Last();
  const char* expected[] = {
      "┌───┤ CONTRATO ├────┐┌┤ VIGÊNC┐┌─────────────────┤ LICITAÇÃO ├─────────────────┐",
      "│ Nº:   /           ││        ││                                               │",
      "│                   ││        ││                                               │",
      "└───────────────────┘└────────┘└───────────────────────────────────────────────┘",
      "┌──────────────────────────────────┤ OBJETO ├──────────────────────────────────┐",
      "│                                                                              │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
  };
  for (int r = 2; r <= 8; ++r)
    EXPECT_EQ(base::Cp850ToUtf8(s.rows[r]), expected[r - 2]) << r;
}

// The orders browse of a contract with a lot line ends on row 21: the
// frame closes on row 19, the two footer lines take rows 20 and 21, and the
// key line follows on row 22.
TEST_F(OdcodsTest, TheOrdersBrowseEndsOnRow21) {
  Type("01226");
  Keys({kKeyF12, kKeyEsc, kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = Last();
  EXPECT_EQ(s.Text(19, 0, 1), "\xc0");  // the frame's lower left corner
  EXPECT_EQ(s.Text(20, 28, 23), "Total: R$        300,00");
  EXPECT_EQ(s.Text(21, 28, 23), "Saldo: R$        900,00");
  EXPECT_EQ(s.Text(22, 0, 14), " Insere Deleta");
}

TEST_F(OdcodsTest, AnOrderEqualToTheBalanceLeavesZero) {
  Type("01226");
  Keys({kKeyIns, kKeyEnter, kKeyEnter});
  Type("00426");
  Type("90000");
  Keys({kKeyF12, kKeyEsc, kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(Last().Shows("Total: R$      1.200,00"));
  EXPECT_TRUE(Last().Shows("Saldo: R$          0,00"));
  auto orders = OrdersOf("01226");
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[1].first, "00426 ");
  EXPECT_EQ(orders[1].second, 900);
  // The whole order as stored: the contract, the winner row's kind, the
  // number typed, today's date, the value, and the audit stamp.
  auto stored = runtime::testing::LiveRecords(dir_, "EMITIDOS");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(runtime::testing::RecordIs(
      stored[1], runtime::testing::Joined(runtime::testing::AuditStamp(
                            "001", base::Date::FromYmd(2026, 5, 4)),
                        {{"CTR", "01226"},
                         {"TIPO", "ODC"},
                         {"NDOC", "00426"},
                         {"DATA", base::Date::FromYmd(2026, 5, 4)},
                         {"VALOR", 900},
                         {"SRP", ""},
                         {"SIGN", 0}})));
}

TEST_F(OdcodsTest, ARefusedValueLeftWithEscRemovesTheRow) {
  Type("01226");
  Keys({kKeyIns, kKeyEnter, kKeyEnter});
  Type("00426");
  Type("90001");  // one cent above the balance
  Keys({kKeyF12, kKeyEsc, kKeyF12, kKeyEsc, kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("Limite excedido! Corrija o valor."));
  EXPECT_TRUE(snapshots_[0].Shows("Total: R$        300,00"));
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$        900,00"));
  EXPECT_TRUE(snapshots_[1].Shows("Saldo: R$        900,00"));
  EXPECT_FALSE(snapshots_[1].Shows("00/426"));
  // The browse holds the contract's one order, and no empty row (the
  // record taken out) under it.
  std::string order = "│10/03/26 │ ODC  │ 003/26 │       300,00"_cp;
  order.resize(79, ' ');
  EXPECT_EQ(snapshots_[1].rows[13], order + "│"_cp);
  for (int r = 14; r <= 18; ++r)
    EXPECT_EQ(snapshots_[1].Text(r, 1, 40).find_first_not_of(" \xB3"),
              std::string::npos)
        << r << ": " << base::Cp850ToUtf8(snapshots_[1].rows[r]);
  auto orders = OrdersOf("01226");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].first, "00326 ");
}

// A contract without orders: the refused new order left with Esc leaves
// the browse with no row at all, not the blank record past the end.
TEST_F(OdcodsTest, ARefusedFirstOrderLeavesNoRowBehind) {
  Type("00826");  // 300,00, drawn from a price-registration record
  Keys({kKeyIns, kKeyEnter, kKeyEnter});
  Type("00126");
  Type("40000");
  Keys({kKeyF12, kKeyEsc, kKeyF12, kKeyEsc, kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("Limite excedido! Corrija o valor."));
  for (int r = 13; r <= 18; ++r)
    EXPECT_EQ(snapshots_[1].Text(r, 1, 78).find_first_not_of(" \xB3"),
              std::string::npos)
        << r << ": " << base::Cp850ToUtf8(snapshots_[1].rows[r]);
  EXPECT_TRUE(snapshots_[1].Shows("Saldo: R$        300,00"));
  EXPECT_TRUE(OrdersOf("00826").empty());
}

// The order being edited is left out of the balance it is checked
// against, and so are the orders of other contracts: the contract's only
// order may take its whole value.
TEST_F(OdcodsTest, AnEditedOrderIsNotCountedAgainstItself) {
  Add("EMITIDOS", "DOC",
      {{"CTR", T("00526")},
       {"TIPO", T("ODC")},
       {"NDOC", T("00726")},
       {"DATA", D(2026, 4, 10)},
       {"VALOR", N(100)}});
  // The order as another clerk left it in March.
  ASSERT_TRUE(ui::AbreDbf("EMITIDOS", "DOC"));
  dbf::WorkArea* doc = ui::TheWorkAreas().Find("DOC");
  for (Status st = doc->GoTop(); st.ok() && !doc->Eof(); st = doc->Skip()) {
    if (reports::FieldText(doc, "CTR") != "01226") continue;
    ASSERT_TRUE(doc->Lock(false).ok());
    ASSERT_TRUE(doc->PutField("LAST_USER", Value::Text("002")).ok());
    ASSERT_TRUE(doc->PutField("MUDANCA", Value::FromDate(
                                             base::Date::FromYmd(2026, 3, 10)))
                    .ok());
    ASSERT_TRUE(doc->Unlock().ok() && doc->Commit().ok());
  }
  Type("01226");
  Keys({term::kKeyRight, term::kKeyRight, term::kKeyRight, kKeyEnter});
  Keys({term::kKeyBackspace, term::kKeyBackspace, term::kKeyBackspace,
        term::kKeyBackspace, term::kKeyBackspace});
  Type("120000");
  Keys({kKeyF12, kKeyEsc, kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_FALSE(snapshots_[0].Shows("Limite excedido! Corrija o valor."));
  EXPECT_TRUE(snapshots_[0].Shows("Total: R$      1.200,00"));
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$          0,00"));
  // The order whole: its new value, stamped by the clerk who changed it.
  namespace rt = runtime::testing;
  std::vector<rt::StoredRecord> orders;
  for (const auto& r : rt::LiveRecords(dir_, "EMITIDOS"))
    if (r.values[0].text() == "01226") orders.push_back(r);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_TRUE(rt::RecordIs(
      orders[0],
      rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                 {{"CTR", "01226"},
                  {"TIPO", "ODC"},
                  {"NDOC", "00326"},
                  {"DATA", base::Date::FromYmd(2026, 3, 10)},
                  {"VALOR", 1200},
                  {"SRP", ""},
                  {"SIGN", 0}})));
}

// Another station holds the order being edited: the value typed waits with
// the in-use box, and Esc there drops it; the order stays as it was.
TEST_F(OdcodsTest, AnOrderHeldByAnotherStationKeepsItsValueAfterEsc) {
  namespace rt = runtime::testing;
  auto before = rt::LiveRecords(dir_, "EMITIDOS");
  ASSERT_EQ(before.size(), 1u);
  rt::OtherStation other(dir_ + "/EMITIDOS.DBF", before[0].recno);
  Type("01226");
  Keys({term::kKeyRight, term::kKeyRight, term::kKeyRight, kKeyEnter});
  Keys({term::kKeyBackspace, term::kKeyBackspace, term::kKeyBackspace,
        term::kKeyBackspace, term::kKeyBackspace});
  Type("40000");
  SaveThenEscAtTheInUseBox();
  Odcods();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Espere ou volte mais tarde!"));
  auto after = rt::LiveRecords(dir_, "EMITIDOS");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].values == before[0].values);
  auto orders = OrdersOf("01226");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].second, 300);
}

TEST_F(OdcodsTest, DelComputesTheFooterAfresh) {
  Add("EMITIDOS", "DOC",
      {{"CTR", T("01226")},
       {"TIPO", T("ODC")},
       {"NDOC", T("00526")},
       {"DATA", D(2026, 4, 10)},
       {"VALOR", N(200)}});
  Type("01226");
  Keys({kKeyF12, kKeyDel, kKeyEnter, kKeyF12, kKeyEsc, kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$        700,00"));
  EXPECT_TRUE(snapshots_[1].Shows("Total: R$        200,00"));
  EXPECT_TRUE(snapshots_[1].Shows("Saldo: R$      1.000,00"));
  EXPECT_EQ(OrdersOf("01226").size(), 1u);
}

// LIMITEAD without a browse recomputes the total and the balance and leaves
// the orders table on the record it stood on: a write that follows goes to
// that record, never to the first order.
TEST_F(OdcodsTest, LimiteAdWithoutABrowseKeepsTheRecord) {
  Add("EMITIDOS", "DOC",
      {{"CTR", T("01226")},
       {"TIPO", T("ODC")},
       {"NDOC", T("00526")},
       {"DATA", D(2026, 4, 10)},
       {"VALOR", N(200)}});
  uint32_t stood = 0, after = 0;
  term::TheKeyboard().SetKey(term::kKeyF11, [&](int) {
    dbf::WorkArea* doc = ui::TheWorkAreas().Find("DOC");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoBottom().ok());
    stood = doc->RecNo();
    auto r = expr::Evaluate("LIMITEAD(0)");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->is_logical() && r->logical());
    after = doc->RecNo();
    EXPECT_EQ(expr::Interpreter::Get().names().Number("NLIMITE"), 700);
    EXPECT_EQ(expr::Interpreter::Get().names().Number("NSOMA"), 500);
  });
  Type("01226");
  Keys({term::kKeyF11, kKeyEsc, kKeyEsc});
  Odcods();
  term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
  EXPECT_NE(stood, 0u);
  EXPECT_EQ(after, stood);
}

TEST_F(OdcodsTest, RecordNumbersAreNotContracts) {
  // 005/26 is only an ata: refused. 008/26 is an ata and also a contract
  // drawn from another one: the contract opens with its own value. 007/26
  // is a contract of ata 005/26. 099/26 does not exist.
  Type("00526");
  Keys({kKeyF12, kKeyEnter});
  Type("00826");
  Keys({kKeyF12, kKeyEsc});
  Type("00726");
  Keys({kKeyF12, kKeyEsc});
  Type("09926");
  Keys({kKeyF12, kKeyEnter, kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), 4u);
  // The whole alert: both lines of the message, cut at the box's width.
  const std::vector<std::string> alert = {
      "╔══════════════════════════════════════════════════════════╗",
      "║       Este é o nº de uma Ata de Registro de Preços       ║",
      "║ Informe o nº de um contrato oriundo da ata (Contratos de ║",
      "║                          SRP).                           ║",
      "║                                                          ║",
      "║                            Ok                            ║",
      "╚══════════════════════════════════════════════════════════╝"};
  for (int r = 0; r < 7; ++r)
    EXPECT_EQ(snapshots_[0].Text(9 + r, 10, 60), base::Utf8ToCp850(alert[r]))
        << r;
  for (int r = 10; r <= 12; ++r)
    for (int c = 10; c < 70; ++c)
      EXPECT_EQ(snapshots_[0].Colour(r, c), "W+/R") << r << "," << c;
  EXPECT_EQ(snapshots_[1].Text(4, 2, 9), "R$ 300,00");
  EXPECT_EQ(snapshots_[1].Text(3, 14, 5), "SRP=S");
  EXPECT_EQ(snapshots_[1].Text(8, 1, 24), "LOTE 002, TONER COLORIDO");
  EXPECT_TRUE(snapshots_[1].Shows("ORDENS EMITIDAS (ARP)"));
  EXPECT_EQ(snapshots_[2].Text(4, 2, 9), "R$ 257,14");
  EXPECT_EQ(snapshots_[2].Text(4, 22, 8), "01/08/26");
  EXPECT_TRUE(snapshots_[3].Shows("Contrato não existe!"_cp));
}

}  // namespace
}  // namespace vendarim::contracts
