/*
 * Implements the xBase binary and unary operators on Values for the evaluator. ApplyBinary
 * dispatches on the operator and the operand types for arithmetic, text joins, date shifts and the
 * $ test, and passes every comparison operator to Relation. Each function writes its result
 * through *out and returns true, or it stores a message without the evaluated text in *error and
 * returns false. Numeric results take their decimals from the operands, and comparisons of numbers
 * and texts follow display rules rather than raw equality.
 */
#include "expr/ops.h"

#include <algorithm>
#include <cmath>

#include "base/collation.h"
#include "base/number.h"

namespace vendarim::expr::internal {

namespace {

// Builds "type mismatch: <left type> <op> <right type>", e.g. numeric + character for 1+'x'.
std::string Mismatch(Op op, const Value& a, const Value& b) {
  return std::string("type mismatch: ") + a.TypeName() + " " + OpName(op) +
         " " + b.TypeName();
}

// Decimals of a computed result that may carry a fraction: division and
// powers show two decimals unless the value is whole and the operands were.
int FractionDecimals(double r, int da, int db) {
  int d = std::max(da, db);
  // E.g. 10/4 with whole operands: d is 0 and r is 2.5, so two decimals; 10/5 gives 2 with 0
  // decimals.
  if (r != std::floor(r) && d < 2) d = 2;
  return d;
}

// Numbers compare at the precision they display with, and at least at
// whole cents, so that 1100.10 - 1000.00 = 100.10 holds although the
// doubles differ. The floor of 2 keeps a fraction that C++ code returned
// without stating its decimals (a share, an amount) from comparing equal to
// its whole part.
int CompareNumbers(const Value& a, const Value& b) {
  int d = std::max({2, a.decimals(), b.decimals()});
  double half = 0.5 * std::pow(10.0, -d);
  double diff = a.number() - b.number();
  // With 2 decimals, half is 0.005; the roughly 1e-13 error in 1100.10 - 1000.00 - 100.10 counts
  // as equal, and the 1 - 1e-9 factor makes a gap of exactly 0.005 compare unequal.
  if (std::fabs(diff) < half * (1 - 1e-9)) return 0;
  return diff < 0 ? -1 : 1;
}

// The xBase relational comparison of texts: the left text is cut to the
// length of the right one, so "ABC" = "AB" and every text = "".
int CompareTextPrefix(const std::string& a, const std::string& b) {
  if (a.size() >= b.size()) {
    // E.g. "ABC" against "AB" compares "AB" with "AB" and gives 0; a shorter left text is compared
    // whole.
    return base::CompareText(std::string_view(a).substr(0, b.size()), b);
  }
  return base::CompareText(a, b);
}

// date + days (days negative for date - days). The empty date stays
// empty; a result outside the calendar (years 1 to 9999), or a day count
// that is not a finite number, is an error rather than a wrapped day number.
bool ShiftDate(Op op, base::Date date, double days, Value* out,
               std::string* error) {
  // Julian numbers of the first and last calendar days, computed once.
  static const long kFirst = base::Date::FromYmd(1, 1, 1).julian();
  static const long kLast = base::Date::FromYmd(9999, 12, 31).julian();
  // Rejecting huge or non-finite counts before the cast keeps the value within the range of long.
  if (!std::isfinite(days) || std::fabs(days) > static_cast<double>(kLast)) {
    *error = std::string("date out of range: date ") + OpName(op) + " number";
    return false;
  }
  if (date.empty()) {
    *out = Value::FromDate(date);
    return true;
  }
  // The cast truncates toward zero, so adding 1.9 days moves one day and -1.9 moves back one.
  long julian = date.julian() + static_cast<long>(days);
  if (julian < kFirst || julian > kLast) {
    *error = std::string("date out of range: date ") + OpName(op) + " number";
    return false;
  }
  *out = Value::FromDate(base::Date::FromJulian(julian));
  return true;
}

bool IsReference(Type t) {
  return t == Type::kArray || t == Type::kMap || t == Type::kBlock ||
         t == Type::kObject;
}

bool Relation(Op op, const Value& a, const Value& b, Value* out,
              std::string* error) {
  // NIL equals only NIL; equality tests against NIL never fail.
  if (a.is_nil() || b.is_nil()) {
    // =, == and != against NIL give a result; an ordering such as NIL < 1 is a mismatch.
    if (op == Op::kEq || op == Op::kExactEq || op == Op::kNe) {
      bool eq = a.is_nil() && b.is_nil();
      *out = Value::Logical(op == Op::kNe ? !eq : eq);
      return true;
    }
    *error = Mismatch(op, a, b);
    return false;
  }
  int c = 0;
  if (a.is_text() && b.is_text()) {
    // == compares the whole texts byte for byte without the prefix rule, so "ABC" == "AB" is
    // false.
    if (op == Op::kExactEq) {
      *out = Value::Logical(a.text() == b.text());
      return true;
    }
    c = CompareTextPrefix(a.text(), b.text());
  } else if (a.is_number() && b.is_number()) {
    c = CompareNumbers(a, b);
  } else if (a.is_date() && b.is_date()) {
    c = a.date() < b.date() ? -1 : (a.date() == b.date() ? 0 : 1);
  } else if (a.is_logical() && b.is_logical()) {
    // .F. orders before .T.: false minus true gives -1.
    c = static_cast<int>(a.logical()) - static_cast<int>(b.logical());
  } else if (a.type() == b.type() && IsReference(a.type()) &&
             (op == Op::kEq || op == Op::kExactEq || op == Op::kNe)) {
    // Arrays, maps, blocks and objects of the same type support only equality, and their ordering
    // falls through to a mismatch.
    bool eq = ExactEqual(a, b);
    *out = Value::Logical(op == Op::kNe ? !eq : eq);
    return true;
  } else {
    *error = Mismatch(op, a, b);
    return false;
  }
  bool r = false;
  switch (op) {
    case Op::kEq:
    case Op::kExactEq: r = c == 0; break;
    case Op::kNe: r = c != 0; break;
    case Op::kLt: r = c < 0; break;
    case Op::kLe: r = c <= 0; break;
    case Op::kGt: r = c > 0; break;
    case Op::kGe: r = c >= 0; break;
    default: break;
  }
  *out = Value::Logical(r);
  return true;
}

}  // namespace

const char* OpName(Op op) {
  switch (op) {
    case Op::kAdd: return "+";
    case Op::kSub: return "-";
    case Op::kMul: return "*";
    case Op::kDiv: return "/";
    case Op::kMod: return "%";
    case Op::kPow: return "**";
    case Op::kEq: return "=";
    case Op::kExactEq: return "==";
    case Op::kNe: return "!=";
    case Op::kLt: return "<";
    case Op::kLe: return "<=";
    case Op::kGt: return ">";
    case Op::kGe: return ">=";
    case Op::kIn: return "$";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

std::string SubtractText(const std::string& a, const std::string& b) {
  size_t end = a.find_last_not_of(' ');
  size_t kept = end == std::string::npos ? 0 : end + 1;
  std::string r;
  r.reserve(a.size() + b.size());
  r.append(a, 0, kept);
  r.append(b);
  // E.g. "AB  " - "CD" keeps "AB", appends "CD", then adds the two blanks: "ABCD  ". An all-blank
  // a gives kept 0, so the result is b followed by a's blanks.
  r.append(a.size() - kept, ' ');
  return r;
}

bool ExactEqual(const Value& a, const Value& b) {
  // Different types are never exactly equal, so 1 == '1' is false without error, while = reports a
  // mismatch.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Type::kNil: return true;
    case Type::kText: return a.text() == b.text();
    // Numbers use the same decimal tolerance as =.
    case Type::kNumber: return CompareNumbers(a, b) == 0;
    // Dates, logicals and reference types use Value's operator==.
    default: return a == b;
  }
}

bool Truth(const Value& v, const char* what, bool* out, std::string* error) {
  // There is no truthiness: a number or text used as a condition is an error.
  if (!v.is_logical()) {
    *error = std::string("type mismatch: ") + what + " needs a logical, got " +
             v.TypeName();
    return false;
  }
  *out = v.logical();
  return true;
}

bool Negate(const Value& a, Value* out, std::string* error) {
  if (!a.is_number()) {
    *error = std::string("type mismatch: unary - of a ") + a.TypeName();
    return false;
  }
  *out = Value::Number(-a.number(), a.width(), a.decimals());
  return true;
}

bool ApplyBinary(Op op, const Value& a, const Value& b, Value* out,
                 std::string* error) {
  switch (op) {
    case Op::kAdd:
      if (a.is_text() && b.is_text()) {
        // Checked before building, so an oversized join is never allocated.
        if (a.text().size() + b.text().size() > kMaxText) {
          *error = "text too long: +";
          return false;
        }
        std::string r;
        r.reserve(a.text().size() + b.text().size());
        r.append(a.text()).append(b.text());
        *out = Value::Text(std::move(r));
        return true;
      }
      if (a.is_number() && b.is_number()) {
        *out = Value::Number(a.number() + b.number(),
                             std::max(a.decimals(), b.decimals()));
        return true;
      }
      if (a.is_date() && b.is_number()) {
        return ShiftDate(op, a.date(), b.number(), out, error);
      }
      if (a.is_number() && b.is_date()) {
        // number + date shifts the same way as date + number.
        return ShiftDate(op, b.date(), a.number(), out, error);
      }
      break;
    case Op::kSub:
      if (a.is_text() && b.is_text()) {
        if (a.text().size() + b.text().size() > kMaxText) {
          *error = "text too long: -";
          return false;
        }
        *out = Value::Text(SubtractText(a.text(), b.text()));
        return true;
      }
      if (a.is_number() && b.is_number()) {
        *out = Value::Number(a.number() - b.number(),
                             std::max(a.decimals(), b.decimals()));
        return true;
      }
      if (a.is_date() && b.is_number()) {
        // date - n negates the count and reuses the forward shift.
        return ShiftDate(op, a.date(), -b.number(), out, error);
      }
      if (a.is_date() && b.is_date()) {
        *out = Value::Number(static_cast<double>(a.date() - b.date()));
        return true;
      }
      break;
    case Op::kMul:
      if (a.is_number() && b.is_number()) {
        *out = Value::Number(a.number() * b.number(),
                             a.decimals() + b.decimals());
        return true;
      }
      break;
    case Op::kDiv:
      if (a.is_number() && b.is_number()) {
        // Shares and percentages: a zero divisor gives 0.
        double r = base::SafeDivide(a.number(), b.number());
        *out = Value::Number(r, FractionDecimals(r, a.decimals(), b.decimals()));
        return true;
      }
      break;
    case Op::kMod:
      if (a.is_number() && b.is_number()) {
        // A zero divisor gives 0, as division does, instead of the NaN that fmod returns.
        double r = b.number() == 0 ? 0.0 : std::fmod(a.number(), b.number());
        *out = Value::Number(r, std::max(a.decimals(), b.decimals()));
        return true;
      }
      break;
    case Op::kPow:
      if (a.is_number() && b.is_number()) {
        double r = std::pow(a.number(), b.number());
        // Overflow or an undefined power such as (-8)**0.5 becomes 0 instead of an infinite or NaN
        // number.
        if (!std::isfinite(r)) r = 0;
        *out = Value::Number(r, FractionDecimals(r, a.decimals(), 0));
        return true;
      }
      break;
    case Op::kIn:
      if (a.is_text() && b.is_text()) {
        *out = Value::Logical(!a.text().empty() &&
                              b.text().find(a.text()) != std::string::npos);
        return true;
      }
      // A value of any type may be sought in an array with ExactEqual, so 1 $ {1, 2} is true and
      // '1' $ {1} is false.
      if (b.is_array()) {
        bool found = false;
        for (const Value& item : b.array()) {
          if (ExactEqual(a, item)) {
            found = true;
            break;
          }
        }
        *out = Value::Logical(found);
        return true;
      }
      break;
    default:
      // Every comparison operator goes to Relation, which reports its own mismatches.
      return Relation(op, a, b, out, error);
  }
  *error = Mismatch(op, a, b);
  return false;
}

}  // namespace vendarim::expr::internal
