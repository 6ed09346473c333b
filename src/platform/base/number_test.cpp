/*
 * Tests the xBase number functions with tables of inputs and expected outputs: STR and STRZERO
 * padding, rounding and overflow, VAL parsing and the decimals it reports, ROUND and INT,
 * WholeWithin at its bounds and at non-finite values, and whole-cent money comparison.
 */
#include "base/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vendarim::base {
namespace {

TEST(Number, Str) {
  struct Case {
    double n;
    int width, decimals;
    const char* expected;
  };
  // Overflow counts every character: -123 needs four positions, 999.999 rounds to 1000.00 which
  // needs seven, and 12.5 at one decimal needs four. A negative decimals count prints as 0
  // decimals.
  const Case cases[] = {
      {5, 10, 0, "         5"},
      {123.456, 8, 2, "  123.46"},
      {-1.5, 5, 0, "   -2"},       // half away from zero
      {2.5, 3, 0, "  3"},
      {0.5, 4, 0, "   1"},
      {2.675, 6, 2, "  2.68"},     // decimal rounding, not binary
      {1.005, 6, 2, "  1.01"},
      {-0.001, 6, 2, "  0.00"},    // no negative zero
      {1234, 3, 0, "***"},         // overflow
      {-123, 3, 0, "***"},         // the sign needs a position too
      {-12, 3, 0, "-12"},
      {999.999, 6, 2, "******"},   // rounding carries into overflow
      {999.994, 6, 2, "999.99"},
      {1e15, 10, 0, "**********"},
      {1234567.891, 15, 2, "     1234567.89"},
      {7, 4, -1, "   7"},
      {3, 0, 0, ""},
      {12.5, 3, 1, "***"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(c.n, c.width, c.decimals), c.expected)
        << c.n << " " << c.width << " " << c.decimals;
  }
  EXPECT_EQ(Str(42), "        42");
  EXPECT_EQ(Str(std::nan(""), 4), "****");
  // An infinity fills the width with asterisks whatever its sign.
  EXPECT_EQ(Str(-std::numeric_limits<double>::infinity(), 3), "***");
}

TEST(Number, StrZero) {
  EXPECT_EQ(StrZero(5, 3), "005");
  EXPECT_EQ(StrZero(0, 3), "000");
  EXPECT_EQ(StrZero(-5, 5), "-0005");
  EXPECT_EQ(StrZero(12.5, 6, 1), "0012.5");
  EXPECT_EQ(StrZero(1234, 3), "***");
  EXPECT_EQ(StrZero(7), "0000000007");
}

TEST(Number, Val) {
  struct Case {
    const char* text;
    double value;
    int decimals;
  };
  // "1.234,56" reads as 1.234 with 3 decimals because parsing stops at the comma; "- 5" gives 0
  // because the blank after the sign ends the number before any digit.
  const Case cases[] = {
      {"0,50", 0, 0},  // stops at the comma
      {"1.6", 1.6, 1},
      {"1.59", 1.59, 2},
      {"  12abc", 12, 0},
      {"-3.25", -3.25, 2},
      {"+7", 7, 0},
      {".5", 0.5, 1},
      {"5.", 5, 0},
      {"", 0, 0},
      {"abc", 0, 0},
      {"- 5", 0, 0},
      {"2024", 2024, 0},
      {"1.234,56", 1.234, 3},
      {"00123", 123, 0},
  };
  for (const Case& c : cases) {
    int decimals = -1;
    EXPECT_DOUBLE_EQ(Val(c.text, &decimals), c.value) << c.text;
    EXPECT_EQ(decimals, c.decimals) << c.text;
  }
  EXPECT_GT(Val("1.6"), Val("1.59"));
  EXPECT_EQ(ValWidth("5"), 3);
  EXPECT_EQ(ValWidth("12345"), 5);
  // "1.25" has one integer digit, raised to the minimum of 3, plus a point and two decimals: 6.
  EXPECT_EQ(ValWidth("1.25"), 6);
}

TEST(Number, RoundAndInt) {
  EXPECT_DOUBLE_EQ(Round(2.675, 2), 2.68);
  EXPECT_DOUBLE_EQ(Round(-2.5, 0), -3);
  EXPECT_DOUBLE_EQ(Round(2.4999, 0), 2);
  EXPECT_DOUBLE_EQ(Round(1234.5, -2), 1200);
  // 1250 at -2 scales to 12.5, which rounds away from zero to 13 and back to 1300.
  EXPECT_DOUBLE_EQ(Round(1250, -2), 1300);
  // 0.125 is exact in binary, so this checks the half case itself and not a representation error.
  EXPECT_DOUBLE_EQ(Round(0.125, 2), 0.13);
  EXPECT_DOUBLE_EQ(Int(-3.7), -3);
  EXPECT_DOUBLE_EQ(Int(3.7), 3);
  // Truncating -0.5 gives negative zero, which Int turns into positive 0.
  EXPECT_FALSE(std::signbit(Int(-0.5)));
}

TEST(Number, WholeWithin) {
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr long long kMin = std::numeric_limits<long long>::min();
  constexpr long long kMax = std::numeric_limits<long long>::max();
  struct Case {
    double n;
    long long lo, hi, want;
  };
  // NaN counts as 0 and is then kept within the bounds, so it gives 1 in [1, 9] and -1 in [-9,
  // -1]; 1e300 over the full long long range gives the bound without converting an out-of-range
  // double.
  const Case cases[] = {
      {5.9, 0, 10, 5},     {-5.9, -10, 10, -5},  {0, 0, 10, 0},
      {10, 0, 10, 10},     {11, 0, 10, 10},      {-1, 0, 10, 0},
      {1e20, 0, 10, 10},   {-1e20, 0, 10, 0},    {kInf, -3, 3, 3},
      {-kInf, -3, 3, -3},  {kNan, -3, 3, 0},     {kNan, 1, 9, 1},
      {kNan, -9, -1, -1},  {1e300, kMin, kMax, kMax},
      {-1e300, kMin, kMax, kMin},                 {9.2e18, kMin, kMax, 9200000000000000000LL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeWithin(c.n, c.lo, c.hi), c.want)
        << c.n << " in [" << c.lo << ", " << c.hi << "]";
  }
}

TEST(Number, Money) {
  EXPECT_NE(1100.10 - 1000.00, 100.10);  // why money needs care
  EXPECT_TRUE(MoneyEqual(1100.10 - 1000.00, 100.10));
  EXPECT_DOUBLE_EQ(RoundMoney(1100.10 - 1000.00), 100.10);
  EXPECT_FALSE(MoneyEqual(0.01, 0.02));
  // 0.1 + 0.2 is slightly above 0.3 as a double, but rounding to cents first gives exactly 30.
  EXPECT_EQ(ToCents(0.1 + 0.2), 30);
  EXPECT_EQ(ToCents(-19.995), -2000);
  EXPECT_DOUBLE_EQ(FromCents(12345), 123.45);
  double sum = 0;
  for (int i = 0; i < 1000; ++i) sum += 0.1;
  // A thousand additions of 0.1 drift away from 100 in binary, yet they agree at whole cents.
  EXPECT_TRUE(MoneyEqual(sum, 100));
  EXPECT_EQ(SafeDivide(5, 0), 0);
  EXPECT_DOUBLE_EQ(SafeDivide(5, 2), 2.5);
}

TEST(Number, DefaultWidths) {
  EXPECT_EQ(DefaultWidth(0), 10);
  EXPECT_EQ(DefaultWidth(2), 13);
}

}  // namespace
}  // namespace vendarim::base
