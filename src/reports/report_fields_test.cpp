// The money total of the printed reports: what fits its picture comes out as
// the picture gives it; what does not is widened, never shown as asterisks.
#include "reports/report_fields.h"

#include <gtest/gtest.h>

namespace vendarim::reports {
namespace {

TEST(MoneyInFullTest, FitsAsThePictureOrGrowsToTheLeft) {
  struct Case {
    double value;
    const char* picture;
    const char* shown;
  };
  const Case cases[] = {
      // Up to the picture's edge: exactly as the picture shows it.
      {9999999.99, "@E 9,999,999.99", "9.999.999,99"},
      {0, "@E 9,999,999.99", "        0,00"},
      {1234.5, "@E 9,999,999.99", "    1.234,50"},
      {99999999.99, "@E 99,999,999.99", "99.999.999,99"},
      // One cent past the edge: one more digit, nothing cut.
      {10000000, "@E 9,999,999.99", "10.000.000,00"},
      {100000000, "@E 99,999,999.99", "100.000.000,00"},
      {1000000000, "@E 999,999,999.99", "1.000.000.000,00"},
      // A group of three more opens a new separator.
      {123456789012.34, "@E 9,999,999.99", "123.456.789.012,34"},
      // Rounding to the cents may be what carries it over the edge.
      {9999999.996, "@E 9,999,999.99", "10.000.000,00"},
      // A negative total keeps its sign.
      {-10000000, "@E 9,999,999.99", "-10.000.000,00"},
      // Without decimals (a quantity picture), and without "@E".
      {12345678901, "@E 9,999,999,999", "12.345.678.901"},
      {1000000000, "999,999,999.99", "1,000,000,000.00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoneyInFull(c.value, c.picture), c.shown)
        << c.value << " " << c.picture;
}

}  // namespace
}  // namespace vendarim::reports
