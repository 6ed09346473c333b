// Orders of one contract written by several workstations at once: the
// value of an order is checked against the balance read afresh under the
// contract's hold, so two orders that each fit the balance alone never
// both pass, and the contract's balance never goes below zero.
//
// Contract 001/26 is worth 10.100,00 and has no orders. The stations are
// forked processes running ODCODS on the same data folder; the "holder" is
// a station that stands between the check and the write of its own order
// (it holds the contract's hold) while the screen under test stores one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp850.h"
#include "contracts/contract_tables_fixture.h"
#include "contracts/odcods.h"
#include "dbf/dbf_test_util.h"
#include "reports/report_fields.h"
#include "runtime/record_test_util.h"
#include "term/keys.h"
#include "ui/record_helpers.h"
#include "ui/station_test_util.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using namespace vendarim::literals;
using expr::Value;
using term::kKeyEnter;
using term::kKeyEsc;
using term::kKeyF11;
using term::kKeyF12;
using term::kKeyIns;
namespace rt = runtime::testing;

constexpr char kContract[] = "00126";
constexpr char kContractKey[] = "26001";  // year first

class OdcodsStationsTest : public testing::ContractTablesTest {
 protected:
  void SetUp() override {
    ContractTablesTest::SetUp();
    OneContract(10100);
    // The stations open their own tables.
    (void)ui::TheWorkAreas().CloseAll();
  }

  // Up to the value cell of a new order: the contract, Ins, the date and
  // the sigla as offered, the order's number.
  void UpToTheValueOfANewOrder(const char* number) {
    Keys(kContract);
    Keys({kKeyEnter, kKeyIns, kKeyEnter, kKeyEnter});
    Keys(number);
    Keys({kKeyEnter});
  }

  // The live orders of the contract as stored.
  std::vector<rt::StoredRecord> OrdersOfTheContract() {
    std::vector<rt::StoredRecord> out;
    for (const auto& r : rt::LiveRecords(dir_, "EMITIDOS")) {
      if (r.values[0].text() == kContract) out.push_back(r);
    }
    return out;
  }

  static rt::ExpectedRecord Order(const char* ndoc, double value,
                                  base::Date day = base::Date::FromYmd(2026,
                                                                       5, 4)) {
    return rt::Joined(rt::AuditStamp("001", day),
                      {{"CTR", kContract},
                       {"TIPO", "OS"},
                       {"NDOC", ndoc},
                       {"DATA", day},
                       {"VALOR", value},
                       {"SRP", ""},
                       {"SIGN", 0}});
  }

  // The other station's order of 7.000,00, written with its own work areas
  // while it holds the contract's hold.
  static bool OtherStationsOrder(dbf::WorkAreas& areas) {
    if (!areas.Use("EMITIDOS", "DOC").ok()) return false;
    dbf::WorkArea* doc = areas.Current();
    if (!doc->OrdListAdd(areas.ResolvePath("EMITIDOS.CDX")).ok()) return false;
    if (!doc->Append(true).ok()) return false;
    for (auto [field, value] :
         {std::pair<const char*, Value>{"CTR", Value::Text(kContract)},
          {"TIPO", Value::Text("OS")},
          {"NDOC", Value::Text("00926")},
          {"DATA", Value::FromDate(base::Date::FromYmd(2026, 5, 4))},
          {"VALOR", Value::Number(7000)}}) {
      if (!doc->PutField(field, value).ok()) return false;
    }
    return doc->Unlock().ok() && doc->Commit().ok();
  }

  // Keys timed on the fixed clock after the value is given, so that the
  // hold's tries (which a key typed ahead would cut short) come first:
  // `at_box` answers the in-use box, then F12 and the keys that leave.
  void AfterTheBox(std::vector<int> at_box, std::vector<int> leave) {
    double t = base::Clock::Seconds() + 30;
    for (int key : at_box) backend_->FeedKeyAt(t++, key);
    t += 10;
    backend_->FeedKeyAt(t++, kKeyF12);
    for (int key : leave) backend_->FeedKeyAt(t++, key);
  }
};

// Two stations type 7.000,00 and 6.000,00 into new orders and press Enter
// at the same moment: one order is stored, the other station is told
// "Limite excedido! Corrija o valor." and its row is taken out.
TEST_F(OdcodsStationsTest, TwoOrdersAtOnceStoreOneAndRefuseTheOther) {
  const char* numbers[] = {"00126", "00226"};
  const char* values[] = {"700000", "600000"};
  auto type_and_run = [&](int n) {
    Keys(kContract);
    Keys({kKeyEnter, term::kKeyF10, kKeyIns, kKeyEnter, kKeyEnter});
    Keys(numbers[n]);
    Keys({kKeyEnter});
    Keys(values[n]);
    Keys({kKeyF11, kKeyEnter});
    Odcods();
  };
  auto [a, b] =
      TwoStationsAtOnce("Limite excedido! Corrija o valor.", 24, type_and_run);
  ASSERT_EQ(std::min(a, b), kRaceRefused) << a << " " << b;
  ASSERT_EQ(std::max(a, b), kRaceStored) << a << " " << b;
  auto orders = OrdersOfTheContract();
  ASSERT_EQ(orders.size(), 1u);
  base::Date today = ui::testing::SystemToday();
  EXPECT_TRUE(rt::RecordIs(orders[0], a == kRaceStored
                                          ? Order("00126", 7000, today)
                                          : Order("00226", 6000, today)));
}

// The screen under test checks its 6.000,00 while no other order exists,
// but another station holds the contract between its own check and its
// write: the store waits for it (the in-use box), reads the balance again
// and refuses; only the other station's order is stored.
struct WaitCase {
  std::string name;
  bool edit;  // the value of an existing order of 1.000,00 changed instead
};

class OdcodsHoldTest : public OdcodsStationsTest,
                       public ::testing::WithParamInterface<WaitCase> {};

TEST_P(OdcodsHoldTest, TheOrderWaitsForTheOtherStationAndIsRefusedAfterIt) {
  const WaitCase& c = GetParam();
  if (c.edit) {
    Add("EMITIDOS", "DOC",
        {{"CTR", T(kContract)},
         {"TIPO", T("OS")},
         {"NDOC", T("00126")},
         {"DATA", D(2026, 4, 1)},
         {"VALOR", N(1000)}});
    (void)ui::TheWorkAreas().CloseAll();
  }
  auto before = OrdersOfTheContract();
  ui::testing::Holder other(
      ui::testing::HoldingKey(dir_, "EMITIDOS.DBF", kContractKey),
      [] { return OtherStationsOrder(ui::TheWorkAreas()); });
  term::TheKeyboard().SetKey(kKeyF11, [&](int) { EXPECT_EQ(other.Go(), 0); });
  if (c.edit) {
    Keys(kContract);
    Keys({kKeyEnter, term::kKeyRight, term::kKeyRight, term::kKeyRight,
          kKeyEnter});
    Keys(std::vector<int>(6, term::kKeyBackspace));
  } else {
    UpToTheValueOfANewOrder("00226");
  }
  Keys(c.edit ? "400000" : "600000");
  Keys({kKeyEnter});
  // At the box: F11 lets the other station write and go, Enter answers.
  // Then the value is refused in its cell: F12, Esc leaves the cell, the
  // browse and the screen.
  AfterTheBox({kKeyF11, kKeyEnter}, {kKeyEsc, kKeyEsc, kKeyEsc});
  Odcods();
  term::TheKeyboard().SetKey(kKeyF11, nullptr);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Limite excedido! Corrija o valor."));
  // The footer counts the other station's order (the order being edited
  // is left out of its own balance): 10.100,00 - 7.000,00.
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$      3.100,00"))
      << base::Cp850ToUtf8(snapshots_[0].rows[21]);
  auto orders = OrdersOfTheContract();
  ASSERT_EQ(orders.size(), c.edit ? 2u : 1u);
  if (c.edit) {
    EXPECT_TRUE(orders[0].values == before[0].values)
        << "the order being edited keeps its value and its stamp";
  }
  EXPECT_TRUE(rt::RecordIs(
      orders.back(),
      rt::Joined(Order("00926", 7000),
                 {{"LAST_USER", ""}, {"REDEUSU", ""}, {"REDECOM", ""},
                  {"MUDANCA", base::Date()}})));
}

INSTANTIATE_TEST_SUITE_P(Stores, OdcodsHoldTest,
                         ::testing::Values(WaitCase{"NewOrder", false},
                                           WaitCase{"EditedOrder", true}),
                         [](const auto& info) { return info.param.name; });

// Esc at the in-use box of the contract's hold gives the order up: nothing
// is stored, the row is taken out, and the screen goes on.
TEST_F(OdcodsStationsTest, EscAtTheHoldsBoxStoresNothing) {
  ui::testing::Holder other(
      ui::testing::HoldingKey(dir_, "EMITIDOS.DBF", kContractKey));
  UpToTheValueOfANewOrder("00226");
  Keys("600000");
  Keys({kKeyEnter});
  AfterTheBox({kKeyEsc}, {kKeyEsc, kKeyEsc});
  std::vector<std::string> boxes;
  backend_->WatchWaits([&](double seconds) {
    if (seconds < 0 || seconds == 0) {
      std::string screen = backend_->DumpUtf8();
      if (screen.find("Outra estação está gravando estes dados agora.") !=
          std::string::npos)
        boxes.push_back(screen);
    }
  });
  Odcods();
  backend_->WatchWaits(nullptr);
  EXPECT_FALSE(boxes.empty()) << "the in-use box of the hold";
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$     10.100,00"));
  EXPECT_TRUE(OrdersOfTheContract().empty());
}

}  // namespace
}  // namespace vendarim::contracts
