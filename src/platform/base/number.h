#pragma once
// Numbers in their xBase text forms, and money arithmetic.
//
// A number is a double; its display width and decimals travel beside it
// (table fields define them; the evaluator tracks them for expressions).
// Rounding is half away from zero, done on the decimal text of the value so
// that 2.675 rounds to 2.68 as a user expects, not to the binary neighbour.
//
// Width defaults of STR() when the caller gives no width (the evaluator picks
// the width from where the number came from):
//   table field            the field's width (decimals included)
//   expression / constant  10 integer positions, plus 1 + decimals when the
//                          number has decimals              -> DefaultWidth()
//   VAL() result           3 integer positions at least (see Val)
//   DAY(), MONTH()         3
//   YEAR()                 5
//   RECNO()                7
//
// All functions are pure and thread-safe.

#include <string>
#include <string_view>

namespace vendarim::base {

inline constexpr int kDefaultIntegerWidth = 10;
inline constexpr int kDayMonthWidth = 3;
inline constexpr int kYearWidth = 5;
inline constexpr int kRecnoWidth = 7;

// STR() width of an expression value with the given decimals.
constexpr int DefaultWidth(int decimals) {
  return decimals > 0 ? kDefaultIntegerWidth + 1 + decimals
                      : kDefaultIntegerWidth;
}

// STR(n, width, decimals): right-aligned, '.' as decimal point, no thousands
// separator, rounded half away from zero to `decimals`. A value that does not
// fit in `width` (or is infinite or NaN) gives `width` asterisks. decimals
// < 0 counts as 0; a width of 0 or less gives "". -0 prints as 0.
std::string Str(double n, int width = 10, int decimals = 0);

// STRZERO(n, width, decimals): Str() with leading blanks as zeros; a
// negative number keeps its sign first ("-0005"). Overflow as in Str().
std::string StrZero(double n, int width = 10, int decimals = 0);

// VAL(text): leading blanks skipped, an optional sign, digits, an optional
// '.' and digits; it stops at the first character that is not part of a
// number (so VAL("0,50") is 0 and VAL("12abc") is 12); no digits gives 0.
// *decimals_out (when given) receives the number of digits written after
// the '.', which is the decimals the value displays with.
double Val(std::string_view text, int* decimals_out = nullptr);

// Width VAL() gives its result: max(3, integer digits) plus 1 + decimals.
int ValWidth(std::string_view text);

// ROUND(n, decimals), half away from zero; negative decimals round to tens,
// hundreds ...
double Round(double n, int decimals);

// INT(n): truncation toward zero.
double Int(double n);

// A count, position, length or width taken from a number: truncated toward
// zero and kept within [lo, hi] (lo <= hi). A value past a bound, an
// infinity included, gives that bound, so a function given a huge argument
// answers as it does at its bound; NaN counts as 0 (then kept within the
// bounds). Every conversion of a number to an integer that a caller may
// feed any value goes through here.
long long WholeWithin(double n, long long lo, long long hi);

// Money: values are compared and summed at whole cents.
double RoundMoney(double n);                // Round(n, 2)
bool MoneyEqual(double a, double b);        // equal at whole cents
long long ToCents(double n);                // RoundMoney(n) * 100, exact
double FromCents(long long cents);

// a / b, or 0 when b is 0 (shares and percentages).
double SafeDivide(double a, double b);

}  // namespace vendarim::base
