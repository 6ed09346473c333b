/*
 * Tests EditBuffer by building it from a starting value and picture, pressing keys through it,
 * then checking the shown buffer and the value read back with Value(). Parameterized suites cover
 * text pictures, dates and numbers, and each case is named by its own name field. Single tests
 * cover accented upper-casing, the "@S" scroll window, typing past the end, insert mode, cursor
 * skipping of "@R" literals, logicals, undo and the static Display formatting.
 */
#include "tui/edit_buffer.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "base/date.h"

namespace vendarim::tui {
namespace {

using expr::Value;
using literals::operator""_cp;

// Types `keys` into a fresh buffer (char 8 = Backspace, '\x13' = Left,
// '\x04' = Right) and returns it.
EditBuffer TypeKeys(const Value& start, std::string_view picture,
                    std::string_view keys, bool insert = false) {
  // A fresh buffer per call matters: the constructor decides whether the first typed key clears
  // the field ("@K" and numbers), so cases like first_key_clears depend on starting here.
  EditBuffer b(start, picture);
  for (char c : keys) {
    // Control codes are checked before Type so they never reach it as characters.
    if (c == 8) {
      b.Backspace();
    } else if (c == 0x13) {
      b.Left();
    } else if (c == 0x04) {
      b.Right();
    } else {
      // Type's result is ignored on purpose: a refused key leaves the buffer as it was, and the
      // *_refused cases rely on that.
      b.Type(c, insert);
    }
  }
  return b;
}

// shown and stored differ only where the picture drops literals ("@R") or the value is longer than
// the template.
struct TextCase {
  const char* name;
  std::string start;
  std::string picture;
  std::string keys;
  std::string shown;   // whole buffer
  std::string stored;  // value
};

class TextInput : public testing::TestWithParam<TextCase> {};

TEST_P(TextInput, TypedKeysGiveShownTextAndValue) {
  const TextCase& c = GetParam();
  EditBuffer b = TypeKeys(Value::Text(c.start), c.picture, c.keys);
  EXPECT_EQ(b.buffer(), c.shown);
  auto v = b.Value();
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->text(), c.stored);
}

// Traces: contract_r fills positions 0-2 with "012", the cursor skips the '/' at 3, and "26" goes
// to 4-5, so the buffer is "012/26"; under "@R" the value drops the literal, giving "01226".
// tail_kept: "ABCDEFGH" under "XXX" shows "ABC", typing "xy" gives "xyC" and the value appends the
// kept tail "DEFGH". k_after_cursor_key: Right cancels the clear, so 'x' overwrites position 1.
INSTANTIATE_TEST_SUITE_P(
    Pictures, TextInput,
    testing::Values(
        TextCase{"plain", "     ", "", "ab", "ab   ", "ab   "},
        TextCase{"upper", "     ", "@!", "ab", "AB   ", "AB   "},
        TextCase{"cnpj_r", std::string(14, ' '), "@R 99.999.999/9999-99",
                 "12345678000195", "12.345.678/0001-95", "12345678000195"},
        TextCase{"r_letters_refused_by_9", "        ", "@R 99.999-999",
                 "1a2345678", "12.345-678", "12345678"},
        TextCase{"contract_r", "     ", "@R 999/99", "01226",
                 "012/26", "01226"},
        TextCase{"template_keeps_literal", "      ", "999/99", "01226",
                 "012/26", "012/26"},
        TextCase{"backspace", "     ", "", "abc\x08", "ab   ", "ab   "},
        TextCase{"tail_kept", "ABCDEFGH", "XXX", "xy", "xyC", "xyCDEFGH"},
        TextCase{"year", "2025", "9999", "2026", "2026", "2026"},
        TextCase{"first_key_clears_k", "abcde", "@K", "x", "x    ", "x    "},
        TextCase{"k_after_cursor_key", "abcde", "@K", "\x04x", "axcde",
                 "axcde"},
        TextCase{"scroll", std::string(30, ' '), "@S5", "abcdefg",
                 "abcdefg" + std::string(23, ' '),
                 "abcdefg" + std::string(23, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditBuffer, UpperCasesAccentedLetters) {
  // Each byte of the _cp string is typed as one key; the check is that "@!" upper-cases accented
  // letters, not only ASCII.
  std::string typed = "ção"_cp;
  EditBuffer b(Value::Text("   "), "@!");
  for (char c : typed) b.Type(c, false);
  EXPECT_EQ(b.buffer(), "ÇÃO"_cp);
}

TEST(EditBuffer, ScrollWindowFollowsCursor) {
  // Width 5 over 20 positions. After seven keys the cursor is at 7 and the window starts at 3, so
  // "defg " is seen with the cursor in column 7 - 3 = 4; Home scrolls back to 0.
  EditBuffer b(Value::Text(std::string(20, ' ')), "@S5");
  EXPECT_EQ(b.DisplayWidth(), 5);
  for (char c : std::string("abcdefg")) b.Type(c, false);
  EXPECT_EQ(b.Visible(), "defg ");
  EXPECT_EQ(b.CursorColumn(), 4);
  b.Home();
  EXPECT_EQ(b.Visible(), "abcde");
  EXPECT_EQ(b.CursorColumn(), 0);
}

TEST(EditBuffer, FullFieldIsTypedPastEnd) {
  // Two positions: after 'b' the cursor is at 2, past the last editable one, so the field counts
  // as typed full and a third key is refused.
  EditBuffer b(Value::Text("  "), "");
  b.Type('a', false);
  EXPECT_FALSE(b.typed_past_end());
  b.Type('b', false);
  EXPECT_TRUE(b.typed_past_end());
  EXPECT_FALSE(b.Type('c', false));
  EXPECT_EQ(b.buffer(), "ab");
}

TEST(EditBuffer, InsertModeShiftsRight) {
  // Insert shifts "abc" right; the trailing blank falls off so the length stays 4.
  EditBuffer b(Value::Text("abc "), "");
  b.Type('x', true);
  EXPECT_EQ(b.buffer(), "xabc");
}

TEST(EditBuffer, RLiteralsAreSkippedByCursor) {
  // From position 0, two Rights land on 3 because the '.' literal at 2 is skipped; one Left goes
  // back over it to 1.
  EditBuffer b(Value::Text("12345678"), "@R 99.999-999");
  b.Right();
  b.Right();
  EXPECT_EQ(b.pos(), 3);  // the '.' at 2 is skipped
  b.Left();
  EXPECT_EQ(b.pos(), 1);
}

// stored is Dtoc of the value; ok false means Value() refused the buffer.
struct DateCase {
  const char* name;
  std::string keys;
  bool ok;
  std::string stored;  // Dtoc of the value
};

class DateInput : public testing::TestWithParam<DateCase> {};

TEST_P(DateInput, TypedDigits) {
  const DateCase& c = GetParam();
  // An empty picture lets the date use its own "dd/mm/yy" template; typed digits skip the slashes.
  EditBuffer b = TypeKeys(Value::FromDate(base::Date()), "", c.keys);
  auto v = b.Value();
  ASSERT_EQ(v.ok(), c.ok) << b.buffer();
  if (c.ok) {
    EXPECT_EQ(base::Dtoc(v->date()), c.stored);
  }
}

// impossible_day: April has 30 days. letters_refused: 'x' is refused, so the digits still give
// 15/03/26. blank: no keys leaves the empty date, whose Dtoc is blanks around the slashes.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateInput,
    testing::Values(DateCase{"valid", "150326", true, "15/03/26"},
                    DateCase{"leap_day", "290224", true, "29/02/24"},
                    DateCase{"impossible_day", "310426", false, ""},
                    DateCase{"no_leap", "290225", false, ""},
                    DateCase{"month_13", "011326", false, ""},
                    DateCase{"blank", "", true, "  /  /  "},
                    DateCase{"letters_refused", "1x50326", true,
                             "15/03/26"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditBuffer, DateBufferShowsSlashes) {
  EditBuffer b(Value::FromDate(base::Date::FromYmd(2026, 3, 15)), "");
  EXPECT_EQ(b.buffer(), "15/03/26");
  EXPECT_EQ(b.TypeLetter(), 'D');
  EXPECT_FALSE(b.clear_pending());
}

// width and decimals are checked too: the value read back must keep the start value's shape.
struct NumberCase {
  const char* name;
  double start;
  int width;
  int decimals;
  std::string picture;
  std::string keys;
  double stored;
};

class NumberInput : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberInput, TypedKeys) {
  const NumberCase& c = GetParam();
  EditBuffer b = TypeKeys(Value::Number(c.start, c.width, c.decimals),
                          c.picture, c.keys);
  auto v = b.Value();
  ASSERT_TRUE(v.ok());
  EXPECT_DOUBLE_EQ(v->number(), c.stored) << "buffer [" << b.buffer() << "]";
  EXPECT_EQ(v->width(), c.width);
  EXPECT_EQ(v->decimals(), c.decimals);
}

// decimals: "12" fills the integer part, '.' right-aligns it and moves to the decimals, and '5'
// becomes 12.5. european: under "@E" the decimal key is ','. letters_refused: 'a' is refused,
// leaving the clear pending, so '1' replaces the 5. untouched: no keys; the value read from the
// shown text equals the start.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberInput,
    testing::Values(
        NumberCase{"first_key_clears", 123, 3, 0, "999", "4", 4},
        NumberCase{"integer", 0, 5, 0, "", "42", 42},
        NumberCase{"decimals", 0, 10, 2, "", "12.5", 12.5},
        NumberCase{"european", 0, 10, 2, "@E 9999999.99", "12,75", 12.75},
        NumberCase{"european_thousands", 0, 14, 2, "@E 999,999,999.99",
                   "1234", 1234},
        NumberCase{"negative", 0, 5, 0, "", "-7", -7},
        NumberCase{"letters_refused", 5, 3, 0, "999", "a1", 1},
        NumberCase{"zero_blank", 0, 3, 0, "@Z 999", "9", 9},
        NumberCase{"untouched", 3.25, 6, 2, "", "", 3.25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditBuffer, NumberCursorMoveKeepsValue) {
  // Right cancels the clear, and the cursor moves to 1, so '9' overwrites the '2' instead of
  // clearing "123".
  EditBuffer b(Value::Number(123, 3, 0), "999");
  b.Right();  // a cursor key cancels the clear-on-first-key
  b.Type('9', false);
  EXPECT_EQ(b.buffer(), "193");
}

TEST(EditBuffer, Logical) {
  // 'x' is not one of T/F/Y/N; 'y' is accepted and shown upper-cased, reading back as true.
  EditBuffer b(Value::Logical(false), "");
  EXPECT_EQ(b.buffer(), "F");
  EXPECT_FALSE(b.Type('x', false));
  EXPECT_TRUE(b.Type('y', false));
  EXPECT_EQ(b.buffer(), "Y");
  EXPECT_TRUE(b.Value()->logical());
}

TEST(EditBuffer, UndoRestoresStart) {
  // Undo brings back the text the edit started with, so changed() is false again.
  EditBuffer b(Value::Text("abc"), "");
  b.Type('x', false);
  EXPECT_TRUE(b.changed());
  b.Undo();
  EXPECT_FALSE(b.changed());
  EXPECT_EQ(b.buffer(), "abc");
}

TEST(EditBuffer, DisplayFormatsValue) {
  // Formatting works without editing: "@R" inserts literals. "@E" swaps the separators, so 1234.5
  // becomes "1.234,50" right-aligned in the picture's 10 columns. "@S10" shows only the first 10
  // of 40 characters.
  EXPECT_EQ(EditBuffer::Display(Value::Text("12345678000195"),
                                "@R 99.999.999/9999-99"),
            "12.345.678/0001-95");
  EXPECT_EQ(EditBuffer::Display(Value::Number(1234.5, 12, 2),
                                "@E 999,999.99"),
            "  1.234,50");
  EXPECT_EQ(EditBuffer::Display(Value::Text(std::string(40, 'x')), "@S10"),
            std::string(10, 'x'));
}

}  // namespace
}  // namespace vendarim::tui
