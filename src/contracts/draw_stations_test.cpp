// Draws against a balance made by several workstations at once: contracts
// drawn from one price-registration record, and an order stored after
// another station's amendment of its contract. The balance is read afresh
// under the hold of its key (the record's lot in CONTRATOS, the contract in
// EMITIDOS), so what another station stored counts, and the draw that no
// longer fits is refused with the screen's message.
//
// The stations are forked processes running the screens on one data
// folder; the tables are read back whole after they ended.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/text.h"
#include "base/clock.h"
#include "contracts/contract_number.h"
#include "contracts/contract_tables_fixture.h"
#include "contracts/odcods.h"
#include "contracts/srp.h"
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

constexpr char kQuantityExceeded[] =
    "Quantidade excedida! Corrija a quantidade.";

// DISPENSA 050/26 (SRP): lot 001 of 100 units, its winner's record 010/26
// of 10.000,00 (a unit price of 100,00), no contracts yet.
class SrpStationsTest : public testing::ContractTablesTest {
 protected:
  void SetUp() override {
    ContractTablesTest::SetUp();
    Add("PROCESSO", "PRO",
        With(ProcessKey("DISPENSA", 50),
             {{"SRP", T("S")}, {"OBJETO", T("REGISTRO DE PREÇOS DE PAPEL")},
              {"TRESULTADO", N(1)}}));
    Add("LOTES", "LT",
        With(ProcessKey("DISPENSA", 50), {{"ITEMLOTE", N(1)},
                                          {"DESCRICAO", T("PAPEL A4")},
                                          {"QUANTIDADE", N(100)}}));
    Add("EMPRESAS", "EMP",
        With(ProcessKey("DISPENSA", 50),
             {{"ITEMLOTE", N(1)},
              {"EMPRESA", T("PAPELARIA NORTE LTDA")},
              {"CNPJ", T("11222333000181")},
              {"CONTRATADO", N(10000)},
              {"CTR", T("01026")},
              {"TIPO", T("ARP")},
              {"VIGEINI", D(2026, 1, 10)},
              {"VIGEFIM", D(2027, 1, 9)}}));
    (void)ui::TheWorkAreas().CloseAll();
  }

  // Up to the quantity of a new contract: the process, its lot, (F10, a
  // meeting point, when `meet`) Ins, the contract's number, the two dates
  // left empty.
  void UpToTheQuantityOfANewContract(const char* number, bool meet) {
    Keys({kKeyEnter});  // DISPENSA, the first modality
    Keys("050");
    Keys({kKeyEnter, kKeyEnter, kKeyEnter});  // complement, year 2026
    Keys({kKeyEnter});                        // lot 001
    if (meet) Keys({term::kKeyF10});
    Keys({kKeyIns});
    Keys(number);
    Keys({kKeyEnter, kKeyEnter, kKeyEnter});
  }

  static rt::ExpectedRecord Contract(const char* ctr, double quantity,
                                     double value, base::Date day) {
    return rt::Joined(rt::AuditStamp("001", day),
                      {{"MODALIDADE", "DISPENSA"},
                       {"NUMERO", 50},
                       {"ANO", "2026"},
                       {"COMPL", ""},
                       {"ITEMLOTE", 1},
                       {"ATA", "01026"},
                       {"CTR", ctr},
                       {"VIGEINI", base::Date()},
                       {"VIGEFIM", base::Date()},
                       {"QUANTIDADE", quantity},
                       {"VALOR", value},
                       {"SIGN", 0}});
  }

  std::vector<rt::StoredRecord> ContractsOfTheRecord() {
    std::vector<rt::StoredRecord> out;
    for (const auto& r : rt::LiveRecords(dir_, "CONTRATOS"))
      if (r.values[5].text() == "01026") out.push_back(r);  // ATA
    return out;
  }
};

// Two stations type 60 of the record's 100 units into new contracts and
// press Enter at the same moment: one contract is stored, the other
// station is told "Quantidade excedida! Corrija a quantidade." and its row
// is taken out; the stored contracts stay within the record.
TEST_F(SrpStationsTest, TwoContractsAtOnceStoreOneAndRefuseTheOther) {
  const char* numbers[] = {"02026", "02126"};
  auto [a, b] = TwoStationsAtOnce(kQuantityExceeded, 42, [&](int n) {
    UpToTheQuantityOfANewContract(numbers[n], true);
    Keys("60");
    Keys({kKeyF11, kKeyEnter});
    Srp();
  });
  ASSERT_EQ(std::min(a, b), kRaceRefused) << a << " " << b;
  ASSERT_EQ(std::max(a, b), kRaceStored) << a << " " << b;
  auto rows = ContractsOfTheRecord();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rt::RecordIs(
      rows[0], Contract(a == kRaceStored ? "02026" : "02126", 60, 6000,
                        ui::testing::SystemToday())));
}

// The screen under test checks its 60 units while the record has no
// contract, but another station holds the lot between its own check and
// its write of 60 units: the store waits for it (the in-use box), reads
// the balance again and refuses; only the other station's contract stays.
TEST_F(SrpStationsTest, TheContractWaitsForTheOtherStationAndIsRefused) {
  auto other_contract = [this] {
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    if (!areas.Use("CONTRATOS", "CTR").ok()) return false;
    dbf::WorkArea* ctr = areas.Current();
    if (!ctr->OrdListAdd(areas.ResolvePath("CONTRATOS.CDX")).ok())
      return false;
    if (!ctr->Append(true).ok()) return false;
    for (auto [field, value] :
         {std::pair<const char*, Value>{"MODALIDADE", Value::Text("DISPENSA")},
          {"NUMERO", Value::Number(50)},
          {"ANO", Value::Text("2026")},
          {"COMPL", Value::Text(" ")},
          {"ITEMLOTE", Value::Number(1)},
          {"ATA", Value::Text("01026")},
          {"CTR", Value::Text("00926")},
          {"QUANTIDADE", Value::Number(60)},
          {"VALOR", Value::Number(6000)}}) {
      if (!ctr->PutField(field, value).ok()) return false;
    }
    return ctr->Unlock().ok() && ctr->Commit().ok();
  };
  const std::string lot_key =
      "DISPENSA" + std::string(12, ' ') + "2026" + "050" + " " + "001";
  ui::testing::Holder other(
      ui::testing::HoldingKey(dir_, "CONTRATOS.DBF", lot_key),
      other_contract);
  term::TheKeyboard().SetKey(kKeyF11, [&](int) { EXPECT_EQ(other.Go(), 0); });
  UpToTheQuantityOfANewContract("02026", false);
  Keys("60");
  Keys({kKeyEnter});
  // At the box: F11 lets the other station write and go, Enter answers.
  // Then the quantity is refused in its cell: F12, Esc leaves the cell,
  // the browse and the screen.
  double t = base::Clock::Seconds() + 30;
  for (int key : {kKeyF11, kKeyEnter}) backend_->FeedKeyAt(t++, key);
  t += 10;
  for (int key : {kKeyF12, kKeyEsc, kKeyF12, kKeyEsc, kKeyEsc})
    backend_->FeedKeyAt(t++, key);
  Srp();
  term::TheKeyboard().SetKey(kKeyF11, nullptr);
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows(kQuantityExceeded));
  // The footers count the other station's contract.
  EXPECT_TRUE(snapshots_[0].Shows("Saldo:            40"));
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$      4.000,00"));
  // The row left with Esc is gone from the browse too (the other
  // station's contract shows when the lot is chosen again); the footers
  // still count it.
  EXPECT_FALSE(snapshots_[1].Shows("020/26"));
  EXPECT_TRUE(snapshots_[1].Shows("Saldo:            40"));
  for (int r = 18; r <= 35; ++r)
    EXPECT_EQ(snapshots_[1].Text(r, 1, 78).find_first_not_of(" \xB3"),
              std::string::npos)
        << r << ": " << base::Cp850ToUtf8(snapshots_[1].rows[r]);
  auto rows = ContractsOfTheRecord();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rt::RecordIs(
      rows[0], rt::Joined(Contract("00926", 60, 6000, base::Date()),
                          {{"LAST_USER", ""},
                           {"REDEUSU", ""},
                           {"REDECOM", ""},
                           {"MUDANCA", base::Date()}})));
}

// An orders screen is open on contract 001/26 (10.000,00, 6.000,00
// ordered) when another station stores an amendment that reduces it to
// 7.000,00: the next order stored there is checked against the amended
// value.
class AmendmentStationsTest : public testing::ContractTablesTest {
 protected:
  void SetUp() override {
    ContractTablesTest::SetUp();
    OneContract(10000);
    Add("EMITIDOS", "DOC",
        {{"CTR", T("00126")},
         {"TIPO", T("OS")},
         {"NDOC", T("00126")},
         {"DATA", D(2026, 4, 1)},
         {"VALOR", N(6000)}});
    (void)ui::TheWorkAreas().CloseAll();
  }

  // F10 (while the orders screen runs): another station tries to lock the
  // contract's first order at once; `*locked` is 0 when it could.
  void OtherStationLocksTheOrderOnF10(int* locked) {
    const std::string dir = dir_;
    term::TheKeyboard().SetKey(term::kKeyF10, [dir, locked](int) {
      ui::testing::Station other(dir, [dir] {
        auto t = dbf::Table::Open(dir + "/EMITIDOS.DBF");
        if (!t.ok()) return 2;
        return (*t)->LockRecord(1, /*wait=*/false).ok() ? 0 : 1;
      });
      *locked = other.Wait();
    });
  }
  // Up to the value of the contract's first order, its six digits taken out.
  void UpToTheValueOfTheFirstOrder() {
    Keys("00126");
    Keys({kKeyEnter, term::kKeyRight, term::kKeyRight, term::kKeyRight,
          kKeyEnter});
    Keys(std::vector<int>(6, term::kKeyBackspace));
  }

  // The other station's amendment, written with its own work areas.
  static bool Amendment() {
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    if (!areas.Use("TERMOS", "TA").ok()) return false;
    dbf::WorkArea* ta = areas.Current();
    if (!ta->OrdListAdd(areas.ResolvePath("TERMOS.CDX")).ok()) return false;
    if (!ta->Append(true).ok()) return false;
    for (auto [field, value] :
         {std::pair<const char*, Value>{"CTR", Value::Text("00126")},
          {"TOUA", Value::Text("T")},
          {"DATA", Value::FromDate(base::Date::FromYmd(2026, 5, 4))},
          {"TIPO", Value::Text("S")},
          {"VALOR", Value::Number(-3000)},
          {"ATUALIZADO", Value::Number(7000)}}) {
      if (!ta->PutField(field, value).ok()) return false;
    }
    return ta->Unlock().ok() && ta->Commit().ok();
  }
};

// The amendment is stored while the orders browse shows the contract; the
// clerk then starts an order and leaves it before its value (the row goes,
// no balance check runs): the footer and the contract's box count the
// amendment.
TEST_F(AmendmentStationsTest, AnOrderLeftBeforeItsValueShowsTheAmendedBalance) {
  term::TheKeyboard().SetKey(kKeyF11, [&](int) {
    ui::testing::Station other(dir_, [] { return Amendment() ? 0 : 1; });
    EXPECT_EQ(other.Wait(), 0);
  });
  Keys("00126");
  Keys({kKeyEnter, kKeyF11, kKeyIns, kKeyEnter, kKeyEnter});
  Keys("00226");
  Keys({kKeyEnter, kKeyEsc, kKeyF12, kKeyEsc, kKeyEsc});
  Odcods();
  term::TheKeyboard().SetKey(kKeyF11, nullptr);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Total: R$      6.000,00"));
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$      1.000,00"))
      << base::Cp850ToUtf8(snapshots_[0].rows[21]);
  EXPECT_EQ(snapshots_[0].Text(4, 0, 21), "│ R$ 7.000,00       │"_cp);
  std::vector<std::string> numbers;
  for (const auto& r : rt::LiveRecords(dir_, "EMITIDOS"))
    numbers.push_back(base::AllTrim(r.values[2].text()));
  EXPECT_EQ(numbers, std::vector<std::string>{"00126"});
}

// An order's value changed in the browse is stored and its row left
// unlocked at once: another station (F10, back in the browse) locks it.
TEST_F(AmendmentStationsTest, AnEditedOrdersRowIsLeftUnlocked) {
  int other_locked = -1;
  OtherStationLocksTheOrderOnF10(&other_locked);
  UpToTheValueOfTheFirstOrder();
  Keys("650000");
  Keys({kKeyEnter, term::kKeyF10, kKeyEsc, kKeyEsc});
  Odcods();
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  EXPECT_EQ(other_locked, 0);
  auto orders = rt::LiveRecords(dir_, "EMITIDOS");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_TRUE(rt::RecordIs(
      orders[0],
      rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                 {{"CTR", "00126"},
                  {"TIPO", "OS"},
                  {"NDOC", "00126"},
                  {"DATA", base::Date::FromYmd(2026, 4, 1)},
                  {"VALOR", 6500},
                  {"SRP", ""},
                  {"SIGN", 0}})));
}

// Another station holds the contract while an order's new value is given:
// Esc at the in-use box keeps the order as it was and leaves its row
// unlocked (F10, back in the browse).
TEST_F(AmendmentStationsTest, EscAtTheHoldsBoxLeavesTheOrderUnlocked) {
  auto before = rt::LiveRecords(dir_, "EMITIDOS");
  ui::testing::Holder holder(
      ui::testing::HoldingKey(dir_, "EMITIDOS.DBF", ContractKey("00126")));
  int other_locked = -1;
  OtherStationLocksTheOrderOnF10(&other_locked);
  ui::testing::SeenAtAWait box(*backend_, ui::testing::kHoldsBox);
  UpToTheValueOfTheFirstOrder();
  Keys("650000");
  Keys({kKeyEnter});
  double t = base::Clock::Seconds() + 30;
  backend_->FeedKeyAt(t, kKeyEsc);
  t += 10;
  for (int key : {term::kKeyF10, kKeyEsc, kKeyEsc}) backend_->FeedKeyAt(t++, key);
  Odcods();
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  EXPECT_TRUE(box.seen());
  EXPECT_EQ(other_locked, 0);
  auto after = rt::LiveRecords(dir_, "EMITIDOS");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].values == before[0].values);
}

struct AmendedCase {
  std::string name;
  const char* typed;  // the order's value as typed
  bool stored;
  const char* balance;  // the footer's balance afterwards
};

class AmendedOrderTest : public AmendmentStationsTest,
                         public ::testing::WithParamInterface<AmendedCase> {};

TEST_P(AmendedOrderTest, TheAmendedValueIsTheOneTheOrderIsCheckedAgainst) {
  const AmendedCase& c = GetParam();
  // The contract is shown with its 4.000,00 left; F11, pressed at the
  // value of the new order, lets the other station store its amendment.
  term::TheKeyboard().SetKey(kKeyF11, [&](int) {
    ui::testing::Station other(dir_, [] { return Amendment() ? 0 : 1; });
    EXPECT_EQ(other.Wait(), 0);
  });
  Keys("00126");
  Keys({kKeyEnter, kKeyIns, kKeyEnter, kKeyEnter});
  Keys("00226");
  Keys({kKeyEnter, kKeyF11});
  Keys(c.typed);
  Keys({kKeyEnter, kKeyF12, kKeyEsc});
  if (!c.stored) Keys({kKeyF12, kKeyEsc});
  Keys({kKeyEsc});
  Odcods();
  term::TheKeyboard().SetKey(kKeyF11, nullptr);
  ASSERT_EQ(snapshots_.size(), c.stored ? 1u : 2u);
  EXPECT_EQ(snapshots_[0].Shows("Limite excedido! Corrija o valor."),
            !c.stored);
  EXPECT_TRUE(snapshots_.back().Shows(c.balance))
      << base::Cp850ToUtf8(snapshots_.back().rows[21]);
  // The contract's box shows the amended value, nothing of the old one,
  // within its frame.
  EXPECT_EQ(snapshots_.back().Text(4, 0, 21), "│ R$ 7.000,00       │"_cp);
  std::vector<rt::StoredRecord> orders;
  for (const auto& r : rt::LiveRecords(dir_, "EMITIDOS"))
    if (r.values[0].text() == "00126") orders.push_back(r);
  ASSERT_EQ(orders.size(), c.stored ? 2u : 1u);
  base::Date day = base::Date::FromYmd(2026, 5, 4);
  EXPECT_TRUE(rt::RecordIs(
      orders[0], rt::Joined(rt::AuditStamp("001", day),
                            {{"CTR", "00126"},
                             {"TIPO", "OS"},
                             {"NDOC", "00126"},
                             {"DATA", base::Date::FromYmd(2026, 4, 1)},
                             {"VALOR", 6000},
                             {"SRP", ""},
                             {"SIGN", 0}})));
  if (c.stored) {
    EXPECT_TRUE(rt::RecordIs(
        orders[1], rt::Joined(rt::AuditStamp("001", day),
                              {{"CTR", "00126"},
                               {"TIPO", "OS"},
                               {"NDOC", "00226"},
                               {"DATA", day},
                               {"VALOR", 1000},
                               {"SRP", ""},
                               {"SIGN", 0}})));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, AmendedOrderTest,
    ::testing::Values(
        AmendedCase{"NoRoomLeft", "350000", false, "Saldo: R$      1.000,00"},
        AmendedCase{"WhatIsLeftExactly", "100000", true,
                    "Saldo: R$          0,00"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vendarim::contracts
