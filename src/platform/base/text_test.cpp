#include "base/text.h"

#include <gtest/gtest.h>

namespace vendarim::base {
namespace {

struct TrimCase {
  std::string_view in, all, right, left;
};

TEST(TextTrim, OnlyBlanksGo) {
  const TrimCase cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {"  a b  ", "a b", "  a b", "a b  "},
      {"\tx \r", "\tx \r", "\tx \r", "\tx \r"},
      {" \x87\xC7 ", "\x87\xC7", " \x87\xC7", "\x87\xC7 "},
      {std::string_view("\0 a\0 ", 5), std::string_view("\0 a\0", 4),
       std::string_view("\0 a\0", 4), std::string_view("\0 a\0 ", 5)},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(AllTrim(c.in), c.all);
    EXPECT_EQ(RightTrim(c.in), c.right);
    EXPECT_EQ(LeftTrim(c.in), c.left);
  }
}

}  // namespace
}  // namespace vendarim::base
