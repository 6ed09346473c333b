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

TEST(TextWrap, RowsCutAtBlanksWithinTheWidth) {
  struct Case {
    std::string_view in;
    size_t width;
    std::vector<std::string> rows;
  } cases[] = {
      {"", 10, {""}},
      {"   ", 10, {""}},
      {"fits", 4, {"fits"}},
      {"two words", 8, {"two", "words"}},
      {"two words", 9, {"two words"}},
      {"a bb ccc dddd", 6, {"a bb", "ccc", "dddd"}},
      {"ends on a blank ", 15, {"ends on a blank"}},
      {"abcdefghij klm", 4, {"abcd", "efgh", "ij", "klm"}},
      {"cut  at  blanks", 6, {"cut", "at", "blanks"}},
      {"cut  at  blanks", 5, {"cut", "at", "blank", "s"}},
      {"Backup n\xC6o realizado: EMPRESAS.DBF - o registro 60081 est\xA0 em uso em "
       "outra esta\x87\xC6o.",
       80,
       {"Backup n\xC6o realizado: EMPRESAS.DBF - o registro 60081 est\xA0 em uso em "
        "outra",
        "esta\x87\xC6o."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(WrapWords(c.in, c.width), c.rows);
  }
}

}  // namespace
}  // namespace vendarim::base
