/*
 * Computes order and price-record balances in whole cents. OrderLimit tests one order against a
 * contract. QuantityEntry and ValueEntry both start from RecordTotals and pass an accepted row
 * through Accept, and ValueEntry first turns its cents into units with WholeUnits.
 */
#include "contracts/balances.h"

#include <cmath>

#include "base/number.h"

namespace vendarim::contracts {

OrderBalance OrderLimit(long long current, long long others, long long value) {
  OrderBalance b;
  b.total = others;
  b.balance = current - others;
  if (value > b.balance) return b;
  b.accepted = true;
  b.balance -= value;
  b.total += value;
  return b;
}

double UnitPrice(double value, double quantity) {
  return base::SafeDivide(value, quantity);
}

namespace {

long long CentsOf(long long quantity, double price) {
  return base::ToCents(static_cast<double>(quantity) * price);
}

}  // namespace

long long WholeUnits(long long cents, double price) {
  // !(price > 0) also catches a NaN price, since every comparison with NaN is false.
  if (!(price > 0) || cents <= 0) return 0;
  // Floating-point division can leave this floor estimate one off in either direction, and the two
  // loops settle it on the rounded cents. For 12857 cents at 900/7 the estimate is 0, and the
  // second loop raises it to 1.
  long long q = static_cast<long long>(
      std::floor(static_cast<double>(cents) / 100.0 / price));
  if (q < 0) q = 0;
  while (q > 0 && CentsOf(q, price) > cents) --q;
  while (CentsOf(q + 1, price) <= cents) ++q;
  return q;
}

RecordEntry RecordTotals(const RecordBalance& r) {
  RecordEntry e;
  e.value_total = r.others_value;
  e.value_balance = r.record_value - r.others_value;
  e.quantity_total = r.others_quantity;
  e.quantity_balance = r.record_quantity - r.others_quantity;
  return e;
}

namespace {

RecordEntry Accept(RecordEntry e, long long quantity, double price) {
  e.accepted = true;
  e.quantity = quantity;
  e.product = static_cast<double>(quantity) * price;
  // The totals move by the rounded value, not the product, so every balance stays in whole cents.
  e.value = base::ToCents(e.product);
  e.quantity_total += quantity;
  e.quantity_balance -= quantity;
  e.value_total += e.value;
  e.value_balance -= e.value;
  return e;
}

}  // namespace

RecordEntry QuantityEntry(const RecordBalance& r, long long quantity) {
  RecordEntry e = RecordTotals(r);
  if (quantity > e.quantity_balance) return e;
  return Accept(e, quantity, r.price);
}

RecordEntry ValueEntry(const RecordBalance& r, long long cents) {
  RecordEntry e = RecordTotals(r);
  if (cents > e.value_balance) return e;
  // The typed cents only decide acceptance; the row keeps the value of its whole units. 100,00 at
  // 30 per unit becomes 3 units and 9000 cents.
  return Accept(e, WholeUnits(cents, r.price), r.price);
}

}  // namespace vendarim::contracts
