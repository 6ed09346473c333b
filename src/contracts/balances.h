#pragma once
// The balance arithmetic of orders against a contract (LIMITEAD) and of
// contracts against a price-registration record (LIMITECT), in whole cents.
//
// Orders: the balance is the contract's current value minus the other
// orders; an order above the balance is refused and leaves total and
// balance at the other orders' sums; an accepted one adds to the total and
// takes from the balance (an order equal to the balance leaves 0).
//
// Record: every contract's value is its quantity times the unit price (the
// winner's value over the lot's quantity, 0 when the quantity is 0),
// rounded to cents. A typed quantity must fit the quantity balance; a typed
// value must fit the value balance and becomes the largest whole quantity
// whose rounded value does not pass it, so no unit is lost to the binary
// form of the price (900,00 over 7 units takes all 7). A price of 0 gives
// quantity 0 for any value and value 0 for any quantity.
//
// Pure functions; thread-safe.

#include <cstdint>

namespace vendarim::contracts {

struct OrderBalance {
  bool accepted = false;
  long long total = 0;    // cents
  long long balance = 0;  // cents
};

// `current`: the contract's current value; `others`: the sum of the other
// orders; `value`: the order being tested (all in cents).
OrderBalance OrderLimit(long long current, long long others, long long value);

struct RecordBalance {
  long long record_value = 0;  // cents: the winner's value of the lot
  long long record_quantity = 0;
  double price = 0;            // unit price, unrounded
  long long others_value = 0;  // cents, the other contracts of the lot
  long long others_quantity = 0;
};

struct RecordEntry {
  bool accepted = false;
  long long quantity = 0;  // of the row, when accepted
  long long value = 0;     // cents, of the row, when accepted
  double product = 0;      // quantity x price, unrounded
  long long value_total = 0, value_balance = 0;  // cents, after the entry
  long long quantity_total = 0, quantity_balance = 0;
};

// The unit price: value / quantity, 0 when the quantity is 0.
double UnitPrice(double value, double quantity);
// The largest whole quantity whose value at `price`, rounded to cents, is
// at most `cents`; 0 when the price is not above 0.
long long WholeUnits(long long cents, double price);
// Totals and balances of the other rows alone.
RecordEntry RecordTotals(const RecordBalance& r);
RecordEntry QuantityEntry(const RecordBalance& r, long long quantity);
RecordEntry ValueEntry(const RecordBalance& r, long long cents);

}  // namespace vendarim::contracts
