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


TEST(TextWrap, LinesCutAtBlanks) {
  struct Case {
    std::string_view in;
    size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {}},
      {"   ", 10, {}},
      {"curto", 10, {"curto"}},
      {"  um dois  ", 10, {"um dois"}},
      // A word that ends at the width fits; one past it goes on.
      {"abcde fghij", 5, {"abcde", "fghij"}},
      {"abc de fgh", 6, {"abc de", "fgh"}},
      {"abc de fgh", 5, {"abc", "de", "fgh"}},
      // Blanks at a cut are dropped, however many.
      {"abc    de", 4, {"abc", "de"}},
      // A word longer than the width is cut at it.
      {"abcdefghij k", 4, {"abcd", "efgh", "ij k"}},
      {"/home/x/VENDARIM.INI: em [tls], ftp deve ser", 20,
       {"/home/x/VENDARIM.INI", ": em [tls], ftp deve", "ser"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " / " + std::to_string(c.width));
    EXPECT_EQ(WrapAtBlanks(c.in, c.width), c.lines);
  }
}

}  // namespace
}  // namespace vendarim::base
