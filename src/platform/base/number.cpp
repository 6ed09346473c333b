/*
 * Implements the xBase number functions. Decimal rounding happens in one place, RoundedText, on
 * the shortest decimal text of the double. Str and StrZero pad its result to a width, Round parses
 * it back into a double, and the money helpers build on Round at two places. Val and ValWidth go
 * the other way, reading a number and its decimal count from user text.
 */
#include "base/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vendarim::base {
namespace {

// The value rounded half away from zero to `decimals` places, as text
// "[-]digits[.digits]". Rounding works on the shortest decimal text that
// reads back as the same double, so 2.675 (stored as 2.67499999...) still
// rounds to 2.68, which is what the user typed and expects.
std::string RoundedText(double n, int decimals) {
  if (decimals < 0) decimals = 0;
  if (!std::isfinite(n)) n = 0;
  char buf[400];
  // With no precision given, to_chars writes the shortest fixed-notation text that reads back as
  // the same double.
  auto res = std::to_chars(buf, buf + sizeof(buf), n, std::chars_format::fixed);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  std::size_t dot = text.find('.');
  std::string int_part(text.substr(0, dot));
  std::string frac_part =
      dot == std::string_view::npos ? std::string() : std::string(text.substr(dot + 1));
  // The first digit past the kept places decides: for 2.675 at 2 decimals frac_part is "675", its
  // third digit is '5', so the value rounds up.
  bool round_up = static_cast<int>(frac_part.size()) > decimals &&
                  frac_part[static_cast<std::size_t>(decimals)] >= '5';
  // Shorter fractions are padded with zeros, so digits always ends with exactly `decimals`
  // fraction digits.
  frac_part.resize(static_cast<std::size_t>(decimals), '0');
  std::string digits = int_part + frac_part;
  // The carry runs right to left through the joined digits; 999.999 at 2 decimals gives "99999",
  // every 9 becomes 0 and a leading 1 is added, giving "100000" and so "1000.00".
  if (round_up) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits = "1" + digits;
    }
  }
  std::size_t int_len = digits.size() - static_cast<std::size_t>(decimals);
  const std::string_view all(digits);
  std::string out;
  out.reserve(digits.size() + 2);
  // A result of all zeros, such as -0.001 at 2 decimals, is written without its minus sign.
  if (negative && digits.find_first_not_of('0') != std::string::npos) out += '-';
  out += all.substr(0, int_len);
  if (decimals > 0) {
    out += '.';
    out += all.substr(int_len);
  }
  return out;
}

}  // namespace

std::string Str(double n, int width, int decimals) {
  if (width <= 0) return "";
  if (decimals < 0) decimals = 0;
  // Infinity and NaN fit no width.
  if (!std::isfinite(n)) return std::string(static_cast<std::size_t>(width), '*');
  std::string text = RoundedText(n, decimals);
  // The sign counts toward the width, so -123 needs 4 positions.
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string StrZero(double n, int width, int decimals) {
  std::string s = Str(n, width, decimals);
  if (s.empty() || s[0] == '*') return s;
  std::size_t first = s.find_first_not_of(' ');
  // Str's text always holds a digit, so first always lands on a character.
  bool negative = s[first] == '-';
  for (std::size_t i = 0; i < first; ++i) s[i] = '0';
  // The sign goes first: "   -5" -> "-0005". With no blank to give up
  // ("-5" in width 2) the text stays as it is.
  if (negative && first > 0) {
    s[first] = '0';
    s[0] = '-';
  }
  return s;
}

double Val(std::string_view text, int* decimals_out) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    // The '+' is dropped and only a minus is copied, so the built text is a plain number for
    // from_chars.
    if (text[i] == '-') number.push_back('-');
    ++i;
  }
  bool any_digit = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number.push_back(text[i++]);
    any_digit = true;
  }
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::string frac;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      frac.push_back(text[i++]);
    }
    if (!frac.empty()) {
      // A leading '0' is supplied for ".5"; a dot with no digits after it, as in "5.", is left out
      // and decimals stays 0.
      if (!any_digit) number.push_back('0');
      number += '.';
      number += frac;
      any_digit = true;
      decimals = static_cast<int>(frac.size());
    }
  }
  if (decimals_out) *decimals_out = decimals;
  if (!any_digit) return 0;
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value == 0 ? 0 : value;  // no -0
}

int ValWidth(std::string_view text) {
  int decimals = 0;
  double v = Val(text, &decimals);
  // The integer digits come from the truncated magnitude, and a minus adds one position; "1.25"
  // has 1 digit, raised to 3, plus 1 + 2 gives 6.
  std::string whole = RoundedText(std::fabs(Int(v)), 0);
  int int_width = static_cast<int>(whole.size()) + (v < 0 ? 1 : 0);
  if (int_width < 3) int_width = 3;
  return decimals > 0 ? int_width + 1 + decimals : int_width;
}

double Round(double n, int decimals) {
  if (!std::isfinite(n)) return n;
  if (decimals < 0) {
    // Negative decimals scale down, round to a whole number and scale back: 1234.5 at -2 becomes
    // 12.345, then 12, then 1200.
    double scale = std::pow(10.0, -decimals);
    return Round(n / scale, 0) * scale;
  }
  std::string text = RoundedText(n, decimals);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value == 0 ? 0 : value;
}

double Int(double n) {
  double t = std::trunc(n);
  // trunc(-0.5) is -0, which this turns into 0.
  return t == 0 ? 0 : t;
}

long long WholeWithin(double n, long long lo, long long hi) {
  if (std::isnan(n)) n = 0;
  // Compared as doubles before the conversion: a double past the range of
  // long long has no integer value to convert to.
  if (n <= static_cast<double>(lo)) return lo;
  // static_cast<double> of the long long maximum rounds up to 2^63, so a value that reaches the
  // cast below lies strictly inside the range of long long.
  if (n >= static_cast<double>(hi)) return hi;
  long long whole = static_cast<long long>(n);
  return std::clamp(whole, lo, hi);
}

double RoundMoney(double n) { return Round(n, 2); }

// The rounded value times 100 lands within a rounding error of a whole number, which llround
// removes; 0.1 + 0.2 gives 30.
long long ToCents(double n) { return std::llround(RoundMoney(n) * 100.0); }

double FromCents(long long cents) {
  return Round(static_cast<double>(cents) / 100.0, 2);
}

bool MoneyEqual(double a, double b) { return ToCents(a) == ToCents(b); }

// b == 0 is also true for -0.
double SafeDivide(double a, double b) { return b == 0 ? 0 : a / b; }

}  // namespace vendarim::base
