// The balance arithmetic of orders and of price-registration contracts,
// and the contract number forms, as tables of cases.

#include "contracts/balances.h"

#include <gtest/gtest.h>

#include "contracts/contract_number.h"

namespace vendarim::contracts {
namespace {

// Each typed form must give the five-digit stored form and its key, which puts the two year digits
// before the three number digits: "012/24" is stored as "01224" with the key "24012".
TEST(ContractNumberTest, TypedNumbersBecomeTheStoredForm) {
  struct Case {
    const char* typed;
    const char* stored;
    const char* key;
  } cases[] = {
      {"012/24", "01224", "24012"}, {" 12/24", "01224", "24012"},
      {"12 /24", "01224", "24012"}, {"  5/24", "00524", "24005"},
      {"5  /24", "00524", "24005"}, {"123/99", "12399", "99123"},
      {"001/05", "00105", "05001"},
      // Every blank goes before the number is read, one between the
      // digits too.
      {"1 2/24", "01224", "24012"},
  };
  for (const Case& c : cases) {
    // The key is built from the normalised form, not from the typed one.
    EXPECT_EQ(NormaliseContractNumber(c.typed), c.stored) << c.typed;
    EXPECT_EQ(ContractKey(NormaliseContractNumber(c.typed)), c.key) << c.typed;
  }
  // Keys sort by year first: a contract of 2099 before one of 2005 is not
  // what the order shows.
  EXPECT_LT(ContractKey("99905"), ContractKey("00199"));
}

// A negative balance refuses even a zero order, since 0 > -20000, and the totals stay at the
// others' 120000. A free contract accepts 0 with a total of 0.
TEST(OrderLimitTest, Cases) {
  struct Case {
    const char* name;
    long long current, others, value;
    bool accepted;
    long long total, balance;
  } cases[] = {
      {"within", 100000, 25000, 50000, true, 75000, 25000},
      {"equal to the balance", 100000, 25000, 75000, true, 100000, 0},
      {"one cent above", 100000, 25000, 75001, false, 25000, 75000},
      {"cents add exactly", 110010, 100000, 10010, true, 110010, 0},
      {"others already above", 100000, 120000, 0, false, 120000, -20000},
      {"entry test of a free contract", 100000, 0, 0, true, 0, 100000},
  };
  for (const Case& c : cases) {
    OrderBalance b = OrderLimit(c.current, c.others, c.value);
    EXPECT_EQ(b.accepted, c.accepted) << c.name;
    EXPECT_EQ(b.total, c.total) << c.name;
    EXPECT_EQ(b.balance, c.balance) << c.name;
  }
}

// The prices come from UnitPrice, so the binary form of 900/7 is in play. 90000 cents must still
// give all 7 units and one cent less gives 6; 12857 cents gives 1 and 12856 gives 0. A quantity of
// 0 makes the price 0 and so gives 0 units.
TEST(RecordLimitTest, WholeUnitsNeverLoseAUnitToRounding) {
  struct Case {
    double record;
    double quantity;
    long long cents;
    long long units;
  } cases[] = {
      {900, 7, 90000, 7},     {900, 14, 90000, 14}, {100, 11, 10000, 11},
      {1000, 30, 100000, 30}, {900, 7, 89999, 6},   {900, 7, 12857, 1},
      {900, 7, 12856, 0},     {30, 1, 10000, 3},    {0, 0, 10000, 0},
      {900, 0, 10000, 0},
  };
  for (const Case& c : cases) {
    double price = UnitPrice(c.record, c.quantity);
    EXPECT_EQ(WholeUnits(c.cents, price), c.units)
        << c.record << "/" << c.quantity << " for " << c.cents;
  }
}

// Builds a RecordBalance from a currency value and a quantity, as a caller would. It then types
// either a quantity or a value into the row and checks the outcome and both balances.
TEST(RecordLimitTest, Cases) {
  struct Case {
    const char* name;
    double record_value;
    long long record_quantity;
    long long others_value, others_quantity;
    bool by_value;  // the value cell, else the quantity cell
    double typed;
    bool accepted;
    long long quantity, value;  // the row, when accepted
    long long value_balance, quantity_balance;
    bool exact;  // typed value equals quantity x price
  } cases[] = {
      {"quantity at 12,50", 12500, 1000, 0, 0, false, 10, true, 10, 12500,
       1237500, 990, true},
      {"value readjusted to whole units", 3000, 100, 0, 0, true, 100, true, 3,
       9000, 291000, 97, false},
      {"ata of 900,00 for 7 units, whole", 900, 7, 0, 0, true, 900, true, 7,
       90000, 0, 0, false},
      {"ata of 900,00: the last unit uses it up", 900, 7, 77143, 6, true,
       128.57, true, 1, 12857, 0, 0, false},
      {"ata of 900,00: quantity uses it up", 900, 7, 77143, 6, false, 1, true,
       1, 12857, 0, 0, false},
      {"used up: a new value is refused", 900, 7, 90000, 7, true, 0.01, false,
       0, 0, 0, 0, false},
      {"used up: a new quantity is refused", 900, 7, 90000, 7, false, 1, false,
       0, 0, 0, 0, false},
      {"used up: 0 is accepted", 900, 7, 90000, 7, false, 0, true, 0, 0, 0, 0,
       true},
      {"quantity above the balance", 900, 7, 0, 0, false, 8, false, 0, 0, 90000,
       7, false},
      {"value above the balance", 900, 7, 0, 0, true, 900.01, false, 0, 0,
       90000, 7, false},
      {"price 0: a value gives quantity 0", 500, 0, 0, 0, true, 100, true, 0, 0,
       50000, 0, false},
      {"price 0: a quantity is above the balance", 500, 0, 0, 0, false, 1,
       false, 0, 0, 50000, 0, false},
      {"value below one unit", 900, 7, 0, 0, true, 100, true, 0, 0, 90000, 7,
       false},
  };
  for (const Case& c : cases) {
    RecordBalance r;
    // Adding 0.5 before truncating rounds positive amounts to the nearest cent, so 128.57 cannot
    // lose a cent to its binary form.
    r.record_value = static_cast<long long>(c.record_value * 100 + 0.5);
    r.record_quantity = c.record_quantity;
    // A quantity of 0 gives price 0. A typed 100,00 is then accepted as 0 units and 0 cents, and a
    // quantity of 1 passes the quantity balance of 0.
    r.price = UnitPrice(c.record_value, static_cast<double>(c.record_quantity));
    r.others_value = c.others_value;
    r.others_quantity = c.others_quantity;
    RecordEntry e =
        c.by_value ? ValueEntry(r, static_cast<long long>(c.typed * 100 + 0.5))
                   : QuantityEntry(r, static_cast<long long>(c.typed));
    EXPECT_EQ(e.accepted, c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(e.quantity, c.quantity) << c.name;
      EXPECT_EQ(e.value, c.value) << c.name;
      // The product and the typed value are both in currency units. The 900,00-for-7 row expects a
      // product that differs from 900 while its value is still 90000 cents.
      if (c.by_value) EXPECT_EQ(e.product == c.typed, c.exact) << c.name;
    }
    // Balances are checked on refusals too, since a refused entry still reports the other rows'
    // totals.
    EXPECT_EQ(e.value_balance, c.value_balance) << c.name;
    EXPECT_EQ(e.quantity_balance, c.quantity_balance) << c.name;
  }
}

}  // namespace
}  // namespace vendarim::contracts
