#include "print/report_context.h"

#include <gtest/gtest.h>

namespace vendarim::print {
namespace {

// A page whose footer goes at row 46: the text may fill rows up to 45.
TEST(FitsAboveFooterTest, TextStaysAboveTheFootersRow) {
  struct Case {
    int row, lines, footer_row;
    bool fits;
  };
  const Case cases[] = {
      {14, 1, 46, true},    // the first row of data
      {45, 1, 46, true},    // the row right above the footer
      {46, 1, 46, false},   // the footer's own row
      {47, 1, 46, false},   // past the footer's row
      {100, 1, 35, false},  // a counter set to force a new page
      {29, 6, 35, true},    // a block of six rows ending at row 34
      {30, 6, 35, false},   // the same block one row lower
      {35, 0, 35, true},    // nothing more to write: the footer follows
      {36, 0, 35, false},   // the text already passed the footer's row
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitsAboveFooter(c.row, c.lines, c.footer_row), c.fits)
        << c.row << " + " << c.lines << " above " << c.footer_row;
  }
}

}  // namespace
}  // namespace vendarim::print
