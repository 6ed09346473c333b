/*
 * Table-driven tests of the picture code: each case parses a picture string with ParsePicture and
 * compares the parsed flags, the TRANSFORM output or an input helper's answer with a fixed
 * expectation. Text cases use the _cp literal, so accented values and expectations are held as
 * code page 850 bytes. The number tables cover the template path of TransformNumber, including
 * overflow to asterisks, sign placement, E separators and Z blanking, and a separate test covers
 * numbers without a template. The last test checks the input helpers and that ParseShownNumber
 * reads back what TransformNumber shows.
 */
#include "base/picture.h"

#include <gtest/gtest.h>

#include "base/cp850.h"

namespace vendarim::base {
namespace {

using namespace vendarim::literals;

TEST(Picture, Parse) {
  struct Case {
    const char* text;
    bool upper, r, e, z;
    int scroll;
    const char* mask;
  };
  // Covers function letters in any order and case, S digits followed by more letters, a bare "@",
  // and templates without '@' that keep every character, literals included.
  const Case cases[] = {
      {"@!", true, false, false, false, 0, ""},
      {"@!S70", true, false, false, false, 70, ""},
      {"@S25!", true, false, false, false, 25, ""},
      {"@S25", false, false, false, false, 25, ""},
      {"@R 99.999.999/9999-99", false, true, false, false, 0, "99.999.999/9999-99"},
      {"@E 999,999,999.99", false, false, true, false, 0, "999,999,999.99"},
      {"@Z 999", false, false, false, true, 0, "999"},
      {"@ 99999/9999", false, false, false, false, 0, "99999/9999"},
      {"@E", false, false, true, false, 0, ""},
      {"@", false, false, false, false, 0, ""},
      {"@r 999/99", false, true, false, false, 0, "999/99"},
      {"999.99%", false, false, false, false, 0, "999.99%"},
      {"(99) 9999-9999", false, false, false, false, 0, "(99) 9999-9999"},
      {"", false, false, false, false, 0, ""},
  };
  for (const Case& c : cases) {
    Picture p = ParsePicture(c.text);
    EXPECT_EQ(p.upper, c.upper) << c.text;
    EXPECT_EQ(p.r, c.r) << c.text;
    EXPECT_EQ(p.european, c.e) << c.text;
    EXPECT_EQ(p.zero_blank, c.z) << c.text;
    EXPECT_EQ(p.scroll_width, c.scroll) << c.text;
    EXPECT_EQ(p.mask, c.mask) << c.text;
  }
  // K has no column in the table, so it is checked alone.
  EXPECT_TRUE(ParsePicture("@K").clear_first);
}

TEST(Picture, TransformText) {
  const std::string long_text(80, 'x');
  struct Case {
    std::string value;
    const char* picture;
    std::string expected;
  };
  // The R cases insert literals and read the value in sequence: a short value pads with blanks
  // ("123" gives "123/  ") and extra characters drop; the non-R cases pass values that already
  // hold the literals at the template's positions.
  const Case cases[] = {
      {"ação e sé"_cp, "@!", "AÇÃO E SÉ"_cp},
      {long_text, "@!S70", std::string(70, 'X')},
      {"descrição do lote"_cp, "@S25!", "DESCRIÇÃO DO LOTE"_cp},
      {long_text, "@S25", std::string(25, 'x')},
      {"12345678000199", "@R 99.999.999/9999-99", "12.345.678/0001-99"},
      {"              ", "@R 99.999.999/9999-99", "  .   .   /    -  "},
      {"12345678901", "@R 999.999.999-99", "123.456.789-01"},
      {"6133334444", "@R (99) 9999-9999", "(61) 3333-4444"},
      {"70000000", "@R 99.999-999", "70.000-000"},
      {"00124", "@R 999/99", "001/24"},
      {"123", "@R 999/99", "123/  "},
      {"001245", "@R 999/99", "001/24"},  // the value beyond the template drops
      {"1.2.3.4.5.67.89", "9.9.9.9.9.99.99", "1.2.3.4.5.67.89"},
      {"(61) 3333-4444", "(99) 9999-9999", "(61) 3333-4444"},
      {"001/24", "999/99", "001/24"},
      {"12:30", "99:99", "12:30"},
      {"2024", "9999", "2024"},
      {"00123/2024", "@ 99999/9999", "00123/2024"},
      {"abc", "!!!", "ABC"},
      {"ab", "XXXX", "ab  "},
      {"texto livre", "", "texto livre"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransformText(c.value, ParsePicture(c.picture)), c.expected)
        << c.picture << " on '" << c.value << "'";
  }
}

TEST(Picture, TransformNumber) {
  struct Case {
    double n;
    const char* picture;
    const char* expected;
  };
  // -123 under "999" checks that a sign with no free slot counts as overflow, and 12.6 under "999"
  // checks rounding to zero decimals.
  const Case cases[] = {
      {1234567.891, "@E 999,999,999.99", "  1.234.567,89"},
      {0, "@E 999,999,999.99", "          0,00"},
      {-1234.5, "@E 999,999,999.99", "     -1.234,50"},
      {123456789.5, "@E 999,999,999.99", "123.456.789,50"},
      {1e9, "@E 999,999,999.99", "***.***.***,**"},
      {999.5, "@E 999,999,999.99", "        999,50"},
      {1234.5, "@E 9,999,999.99", "    1.234,50"},
      {12345678.9, "@E 99,999,999.99", "12.345.678,90"},
      {1234567, "@E 9,999,999,999", "    1.234.567"},
      {1234567.891, "999,999,999.99", "  1,234,567.89"},
      {1e9, "999,999,999.99", "***,***,***.**"},
      {12.345, "999.99%", " 12.35%"},
      {100, "999.99%", "100.00%"},
      {1000, "999.99%", "***.**%"},
      {0.5, "999.99", "  0.50"},
      {-0.5, "999.99", " -0.50"},
      {0, "@Z 999", "   "},
      {5, "@Z 999", "  5"},
      {0, "@Z 9999", "    "},
      {2024, "9999", "2024"},
      {12345, "9999", "****"},
      {-12, "999", "-12"},
      {-123, "999", "***"},
      {-123, "999,999", "   -123"},
      {-1234, "999,999", " -1,234"},
      {12.6, "999", " 13"},
      {12345, "999/99", "123/45"},
      {123, "@R 9999999999", "       123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransformNumber(c.n, ParsePicture(c.picture)), c.expected)
        << c.picture << " on " << c.n;
  }
}

// Without a template the width and decimals hints govern, and E swaps the point of the Str output
// to ','.
TEST(Picture, TransformNumberWithoutTemplate) {
  EXPECT_EQ(TransformNumber(1234.5, ParsePicture("@E"), 10, 2), "   1234,50");
  EXPECT_EQ(TransformNumber(1234.5, ParsePicture(""), 10, 2), "   1234.50");
  EXPECT_EQ(TransformNumber(42, ParsePicture("")), "        42");
  EXPECT_EQ(TransformNumber(0, ParsePicture("@Z"), 5, 0), "     ");
  // A number wider than the hinted width shows asterisks; with no template this comes straight
  // from Str.
  EXPECT_EQ(TransformNumber(123456, ParsePicture(""), 5, 0), "*****");
}

// Templates matter here only through 'Y'; the empty Date shows blanks between the slashes.
TEST(Picture, TransformDateAndLogical) {
  EXPECT_EQ(TransformDate(Date(), ParsePicture("")), "  /  /  ");
  EXPECT_EQ(TransformDate(Date::FromYmd(2024, 3, 5), ParsePicture("")), "05/03/24");
  EXPECT_EQ(TransformLogical(true, ParsePicture("")), "T");
  EXPECT_EQ(TransformLogical(false, ParsePicture("")), "F");
  EXPECT_EQ(TransformLogical(true, ParsePicture("Y")), "Y");
  EXPECT_EQ(TransformLogical(false, ParsePicture("Y")), "N");
}

TEST(Picture, InputHelpers) {
  Picture cep = ParsePicture("@R 99.999-999");
  std::string editable;
  // Positions 10 and 11 lie past the 10-character template and report not editable, as do the '.'
  // and '-' literals.
  for (std::size_t i = 0; i < 12; ++i) editable += cep.Editable(i) ? 'e' : '.';
  EXPECT_EQ(editable, "ee.eee.eee..");
  EXPECT_EQ(StripLiterals("70.000-000", cep), "70000000");
  EXPECT_EQ(StripLiterals("1.2.3", ParsePicture("9.9.9")), "1.2.3");  // no R

  struct Accept {
    char t, c;
    bool numeric, ok;
  };
  // '9' takes '-' only in number fields, and '.' and '/' are refused because they are not mask
  // characters.
  const Accept accepts[] = {
      {'9', '5', false, true},  {'9', 'a', false, false}, {'9', '-', false, false},
      {'9', '-', true, true},   {'#', ' ', false, true},  {'A', 'x', false, true},
      {'A', '1', false, false}, {'A', '\x87', false, true},  // ç
      {'N', '1', false, true},  {'N', '-', false, false}, {'X', '-', false, true},
      {'!', 'a', false, true},  {'L', 't', false, true},  {'L', 'x', false, false},
      {'Y', 'n', false, true},  {'Y', 't', false, false}, {'.', '.', true, false},
      {'/', '/', false, false},
  };
  for (const Accept& a : accepts) {
    EXPECT_EQ(MaskAccepts(a.t, a.c, a.numeric), a.ok) << a.t << " " << a.c;
  }
  EXPECT_EQ(MaskApply('!', 'a', false), 'A');
  EXPECT_EQ(MaskApply('X', '\x87', true), '\x80');  // ç -> Ç under '!'
  EXPECT_EQ(MaskApply('X', 'a', false), 'a');
  EXPECT_EQ(MaskApply('Y', 'n', false), 'N');

  // 10 columns minus the point and two decimals leave seven integer slots.
  EXPECT_EQ(DefaultNumberMask(10, 2), "9999999.99");
  EXPECT_EQ(DefaultNumberMask(3, 0), "999");
  EXPECT_EQ(DefaultTextMask(ParsePicture("@!"), 3), "!!!");
  EXPECT_EQ(DefaultTextMask(ParsePicture(""), 2), "XX");

  // decimals starts at -1 so the check proves the function wrote it.
  int decimals = -1;
  EXPECT_DOUBLE_EQ(ParseShownNumber("  1.234,56", ParsePicture("@E 9,999.99"), &decimals),
                   1234.56);
  EXPECT_EQ(decimals, 2);
  EXPECT_DOUBLE_EQ(ParseShownNumber("  1,234.56", ParsePicture("9,999.99")), 1234.56);
  EXPECT_DOUBLE_EQ(ParseShownNumber("   -12", ParsePicture("999999")), -12);
  EXPECT_DOUBLE_EQ(ParseShownNumber("      ", ParsePicture("999999")), 0);
  // What TRANSFORM shows, the input side reads back.
  Picture money = ParsePicture("@E 999,999,999.99");
  // The shown text is "    -98.765,43": the '.' separator is skipped, ',' is the decimal point and
  // '-' restores the sign.
  EXPECT_DOUBLE_EQ(ParseShownNumber(TransformNumber(-98765.43, money), money), -98765.43);
}

}  // namespace
}  // namespace vendarim::base
