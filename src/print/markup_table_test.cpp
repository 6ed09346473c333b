// The whole token table AESTILO, row by row: the token text, what it does
// on a Windows printer and which escape fields it sends to a dot-matrix
// printer; and the two stripping lists made from it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/markup.h"

namespace vendarim::print {
namespace {

using namespace std::literals;

// Expected form of one row as plain strings, so a mismatch prints readable text; the escape names
// are one blank-joined string, compared with Joined.
struct Row {
  std::string text;
  std::string windows;  // what the row does on a Windows printer
  std::string escapes;  // the PRINTER.DBF fields it sends, in order
};

// One row as "action arguments", in the words of the table above.
std::string Windows(const TokenRow& r) {
  // The number is cut to an int for printing. Every number in the table is whole, so "pitch 5" and
  // "lpi 4" are exact.
  const int n = static_cast<int>(r.number);
  switch (r.action) {
    case GraphicAction::kNone:
      // The pitch an unbracketed row carries is printed too, so it is checked even though the row
      // has no graphic action; "[FS]" prints "none 0".
      return "none " + std::to_string(n);
    case GraphicAction::kPageBreak:
      return "page";
    case GraphicAction::kNewLine:
      return "line";
    case GraphicAction::kPitch:
      return "pitch " + std::to_string(n);
    case GraphicAction::kLineSpacing:
      return "lpi " + std::to_string(n);
    case GraphicAction::kObject:
      // Object rows are compared by their action alone; neither number nor escapes appear in this
      // string.
      return "object";
    case GraphicAction::kColor:
      // Colour rows print their three rgb components in red, green, blue order instead of the
      // number.
      return "rgb " + std::to_string(r.rgb[0]) + "," + std::to_string(r.rgb[1]) + "," +
             std::to_string(r.rgb[2]);
    case GraphicAction::kAlign:
      return "align " + std::to_string(n);
    case GraphicAction::kFont:
      // Font rows print the font name and charset; their escape names are checked separately
      // through Joined.
      return "font " + std::string(r.font) + " set " + std::to_string(r.charset);
    case GraphicAction::kStyle:
      // Style rows print weight, italic and underline in that order, with -1 for unchanged shown
      // as written.
      return "style " + std::to_string(r.weight) + "," + std::to_string(r.italic) + "," +
             std::to_string(r.underline);
    case GraphicAction::kDuplex:
      return "duplex " + std::to_string(n);
    case GraphicAction::kSuperscript:
      return "sup " + std::to_string(n);
    case GraphicAction::kSubscript:
      return "sub " + std::to_string(n);
  }
  // Reached only for a value outside the listed enumerators. No expected string is "?", so such a
  // row would fail its comparison.
  return "?";
}

std::string Joined(const std::vector<std::string_view>& fields) {
  std::string out;
  // Single blanks between names and none at the start; an empty list gives "", which matches the
  // rows that send no escapes.
  for (std::string_view f : fields) out += (out.empty() ? "" : " ") + std::string(f);
  return out;
}

// The 95 rows. Unbracketed rows carry only the pitch the table gives them
// ("none n"); set 0 is the standard set CSTDCHAR; styles are weight,
// italic, underline with -1 for "unchanged".
const std::vector<Row>& Expected() {
  // Built once on first use. The control-byte texts are written as separate hex escapes per byte,
  // so no escape swallows the next character and no split literals are needed. Each entry's
  // comment gives its 1-based row number.
  static const std::vector<Row> rows = {
      {"\\page ", "page", ""},                                    // 1
      {"\\5cpi ", "none 5", ""},                                  // 2
      {"[5CPI]", "pitch 5", "CONDOFF C10PP DWIDEON"},             // 3
      {"\\6cpi ", "none 6", ""},                                  // 4
      {"[6CPI]", "pitch 6", "CONDOFF C12PP DWIDEON"},             // 5
      {"\\10cpi ", "none 10", ""},                                // 6
      {"[10CPI]", "pitch 10", "CONDOFF DWIDEOFF C10PP"},          // 7
      {"\\12cpi ", "none 12", ""},                                // 8
      {"[12CPI]", "pitch 12", "CONDOFF DWIDEOFF C12PP"},          // 9
      {"\\17cpi ", "none 17", ""},                                // 10
      {"[17CPI]", "pitch 17", "C10PP DWIDEOFF CONDON"},           // 11
      {"\\20cpi ", "none 20", ""},                                // 12
      {"[20CPI]", "pitch 20", "C12PP DWIDEOFF CONDON"},           // 13
      {"\x12", "none 10", ""},                                    // 14
      {"\x1b\x0f", "none 17", ""},                                // 15
      {"\x0f\x1b\x4d", "none 20", ""},                            // 16
      {"\x0f", "none 20", ""},                                    // 17
      {"\x1b\x50", "none 10", ""},                                // 18
      {"\x1b\x50", "none 10", ""},                                // 19
      {"\x1e\x30", "none 10", ""},                                // 20
      {"\x12\x1b\x50", "none 10", ""},                            // 21
      {"\x1b\x12", "none 10", ""},                                // 22
      {"\x1b\x40", "none 10", ""},                                // 23
      {"\x1b\x50\x0f", "none 17", ""},                            // 24
      {"\x1b\x50\x0f", "none 17", ""},                            // 25
      {"\x0f\x1b\x50", "none 17", ""},                            // 26
      {"\x1b\x4d\x0f", "none 20", ""},                            // 27
      {"\x1e\x35", "none 20", ""},                                // 28
      {"\x1b\x7e\x33\x37", "none 20", ""},                        // 29
      {"\x1b\x0f", "none 20", ""},                                // 30
      {"\x1b\x3a\x0f", "none 20", ""},                            // 31
      {"\x0f\x1b\x4d", "none 20", ""},                            // 32
      {"\x1e\x35", "none 20", ""},                                // 33
      {"\x1b(s10H", "none 10", ""},                               // 34
      {"\x1b(s12H", "none 12", ""},                               // 35
      {"\x1b(s16H", "none 17", ""},                               // 36
      {"\x1b(s20H", "none 20", ""},                               // 37
      {"\x1b\x0f\x1b\x4d", "none 20", ""},                        // 38
      {"\x1b(s8H", "none 10", ""},                                // 39
      {"\x1b(s16.67H", "none 17", ""},                            // 40
      {"\x1b(s23H", "none 20", ""},                               // 41
      {"\\par ", "line", ""},                                     // 42
      {"[LS4]", "lpi 4", "L6PP"},                                 // 43
      {"[LS5]", "lpi 5", "L6PP"},                                 // 44
      {"[LS6]", "lpi 6", "L6PP"},                                 // 45
      {"[LS7]", "lpi 7", "L8PP"},                                 // 46
      {"[LS8]", "lpi 8", "L8PP"},                                 // 47
      {"[LS9]", "lpi 9", "L12PP"},                                // 48
      {"[FS]", "none 0", ""},                                     // 49
      {"[\\FS]", "none 0", ""},                                   // 50
      {"[*LS", "object", ""},                                     // 51
      {"[*CB", "object", ""},                                     // 52
      {"[*BMP", "object", ""},                                    // 53
      {"[*FON", "object", ""},                                    // 54
      {"[*CPI", "object", ""},                                    // 55
      {"[COLOR:B]", "rgb 0,0,133", ""},                           // 56
      {"[COLOR:G]", "rgb 0,133,0", ""},                           // 57
      {"[COLOR:BG]", "rgb 0,133,133", ""},                        // 58
      {"[COLOR:R]", "rgb 133,0,0", ""},                           // 59
      {"[COLOR:RB]", "rgb 133,0,133", ""},                        // 60
      {"[COLOR:GR]", "rgb 133,133,0", ""},                        // 61
      {"[COLOR:GR+]", "rgb 255,255,0", ""},                       // 62
      {"[COLOR:W]", "rgb 198,198,198", ""},                       // 63
      {"[COLOR:N]", "rgb 1,1,1", ""},                             // 64
      {"[L]", "align 0", ""},                                     // 65
      {"[R]", "align 1", ""},                                     // 66
      {"[C]", "align 2", ""},                                     // 67
      {"[COURIER]", "font COURIER NEW set 0", "DRAFT"},           // 68
      {"[TIMES]", "font TIMES NEW ROMAN set 0", "CARTA"},         // 69
      {"[LUCIDA]", "font LUCIDA CONSOLE set 0", ""},              // 70
      {"[VERDANA]", "font VERDANA set 0", ""},                    // 71
      {"[ARIAL]", "font ARIAL set 0", ""},                        // 72
      {"[WINGDINGS]", "font WINGDINGS set 2", ""},                // 73
      {"[WEBDINGS]", "font WEBDINGS set 2", ""},                  // 74
      {"[B]", "style 800,-1,-1", "BOLDON"},                       // 75
      {"[\\B]", "style 0,-1,-1", "BOLDOFF"},                      // 76
      {"[I]", "style -1,1,-1", "ITALON"},                         // 77
      {"[\\I]", "style -1,0,-1", "ITALOFF"},                      // 78
      {"[U]", "style -1,-1,1", "SUBSCRON"},                       // 79
      {"[\\U]", "style -1,-1,0", "SUBSCROFF"},                    // 80
      {"[BI]", "style 800,1,-1", "BOLDON ITALON"},                // 81
      {"[\\BI]", "style 0,0,-1", "BOLDOFF ITALOFF"},              // 82
      {"[BU]", "style 800,-1,1", "BOLDON SUBSCRON"},              // 83
      {"[\\BU]", "style 0,-1,0", "BOLDOFF SUBSCROFF"},            // 84
      {"[IU]", "style -1,1,1", "ITALON SUBSCRON"},                // 85
      {"[\\IU]", "style -1,0,0", "ITALOFF SUBSCROFF"},            // 86
      {"[BIU]", "style 800,1,1", "ITALON SUBSCRON BOLDON"},       // 87
      {"[\\BIU]", "style 0,0,0", "ITALOFF SUBSCROFF BOLDOFF"},    // 88
      {"[DUPLEXOFF]", "duplex 1", ""},                            // 89
      {"[DUPLEXV]", "duplex 2", ""},                              // 90
      {"[DUPLEXH]", "duplex 3", ""},                              // 91
      {"[SOB]", "sup 1", ""},                                     // 92
      {"[\\SOB]", "sup 0", ""},                                   // 93
      {"[SUB]", "sub 1", ""},                                     // 94
      {"[\\SUB]", "sub 0", ""},                                   // 95
  };
  // Returns a reference to the static vector; the tests only read it.
  return rows;
}

TEST(TokenTable, EveryRowAsTheTableGivesIt) {
  const std::vector<Row>& want = Expected();
  // ASSERT rather than EXPECT: a wrong count stops the test before the loop can index past either
  // vector.
  ASSERT_EQ(want.size(), 95u);
  ASSERT_EQ(TokenTable().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const TokenRow& got = TokenTable()[i];
    // The view is copied into a string so it compares with the expected text and prints in a
    // failure message; each message names the 1-based row.
    EXPECT_EQ(std::string(got.text), want[i].text) << "row " << i + 1;
    EXPECT_EQ(Windows(got), want[i].windows) << "row " << i + 1;
    EXPECT_EQ(Joined(got.escapes), want[i].escapes) << "row " << i + 1;
  }
}

// The viewer strips every row that is not an object token, in table
// order; the text export the 93 rows without the two symbol fonts, with
// the four superscript and subscript rows before the three duplex rows.
TEST(TokenTable, StrippingListsInTheirOrder) {
  // Both lists are rebuilt from the expected texts rather than from TokenTable, so a wrong row
  // text or a wrong selection in the code shows up as a difference.
  const std::vector<Row>& rows = Expected();
  std::vector<std::string> viewer, text_export;
  for (const Row& r : rows) {
    // rfind with start 0 only matches at the front, so this keeps every row whose text does not
    // begin with "[*", unbracketed rows included.
    if (r.text.rfind("[*", 0) != 0) viewer.push_back(r.text);
  }
  // Rows 1-88 without the two symbol-font rows 73 and 74 give 86 texts.
  for (int row = 1; row <= 88; ++row) {
    if (row != 73 && row != 74) text_export.push_back(rows[row - 1].text);
  }
  // Then the four superscript and subscript rows, then the three duplex rows: 93 texts in all.
  for (int row : {92, 93, 94, 95, 89, 90, 91}) text_export.push_back(rows[row - 1].text);

  // Copies the returned views into strings so whole vectors compare with ==, which also checks
  // their order.
  auto strings = [](const std::vector<std::string_view>& v) {
    return std::vector<std::string>(v.begin(), v.end());
  };
  EXPECT_EQ(strings(ViewerTokens()), viewer);
  EXPECT_EQ(strings(TextExportTokens()), text_export);
}

}  // namespace
}  // namespace vendarim::print
