/*
 * Tests the print markup module with fixed cases and exact expected strings. It covers the 95-row
 * token table and its engine, viewer and text-export lookups, the viewer and export cleaners, data
 * escaping, and the DORVA.CFG settings line written and parsed back. A change to table order or to
 * a cleaning rule shows up as a named case failing.
 */
#include "print/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace vendarim::print {
namespace {

using namespace std::literals;

// Rows are numbered from 1, and TokenAt returns nullptr outside 1..95, as rows 0 and 96 show. The
// spot checks pin the order, so inserting a row shifts every later row number.
TEST(TokenTable, HasNinetyFiveRowsInOrder) {
  const auto& t = TokenTable();
  ASSERT_EQ(t.size(), 95u);
  EXPECT_EQ(TokenAt(1)->text, "\\page ");
  EXPECT_EQ(TokenAt(3)->text, "[5CPI]");
  EXPECT_EQ(TokenAt(14)->text, "\x12"sv);
  EXPECT_EQ(TokenAt(34)->text, "\x1b(s10H"sv);
  EXPECT_EQ(TokenAt(42)->text, "\\par ");
  EXPECT_EQ(TokenAt(43)->text, "[LS4]");
  EXPECT_EQ(TokenAt(51)->text, "[*LS");
  EXPECT_EQ(TokenAt(55)->text, "[*CPI");
  EXPECT_EQ(TokenAt(64)->text, "[COLOR:N]");
  EXPECT_EQ(TokenAt(75)->text, "[B]");
  EXPECT_EQ(TokenAt(88)->text, "[\\BIU]");
  EXPECT_EQ(TokenAt(95)->text, "[\\SUB]");
  EXPECT_EQ(TokenAt(0), nullptr);
  EXPECT_EQ(TokenAt(96), nullptr);
}

// A row's escapes are listed in the row's own order, and a row may have none, as row 56 shows.
TEST(TokenTable, DotMatrixEscapesOfSampleRows) {
  EXPECT_EQ(TokenAt(11)->escapes,
            (std::vector<std::string_view>{"C10PP", "DWIDEOFF", "CONDON"}));
  EXPECT_EQ(TokenAt(87)->escapes,
            (std::vector<std::string_view>{"ITALON", "SUBSCRON", "BOLDON"}));
  EXPECT_EQ(TokenAt(68)->escapes, (std::vector<std::string_view>{"DRAFT"}));
  EXPECT_TRUE(TokenAt(56)->escapes.empty());
}

struct LookupCase {
  std::string text;
  int row;
};

// A text maps to the first row it is a case-insensitive prefix of, or to 0 when there is none. For
// example, "[" stops at row 3 and "[B" at row 75. "[COLOR:GR]" gets 61 rather than 62 because its
// "]" differs from the "+" in row 62. The empty text matches no row.
TEST(EngineLookup, CaseInsensitivePrefixOfFirstRow) {
  const LookupCase cases[] = {
      {"[B]", 75},
      {"[b]", 75},
      {"[\\b]", 76},
      {"[5cpi]", 3},
      {"[20CPI]", 13},
      {"[C]", 67},
      {"[COLOR:GR+]", 62},
      {"[COLOR:GR]", 61},
      {"[*LS", 51},
      {"[SOB]", 92},
      {"[XYZ]", 0},
      {"[B", 75},
      {"[", 3},
      {"[*BMP('a')]", 0},
      {"", 0},
      {"[DUPLEXv]", 90},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindEngineToken(c.text), c.row) << c.text;
  }
}

// The viewer list keeps table order, has 90 entries and starts with row 1, and none of its entries
// begins with "[*".
TEST(ViewerLookup, DropsObjectRowsOnly) {
  auto v = ViewerTokens();
  EXPECT_EQ(v.size(), 90u);
  EXPECT_EQ(v.front(), "\\page ");
  for (auto t : v) EXPECT_NE(t.substr(0, 2), "[*");
}

// The export list is 93 entries long and lacks the two font tokens. Its indices are 0-based and do
// not follow the table: the superscript and subscript tokens end at 89, before the duplex tokens
// at 90 and later.
TEST(TextExportLookup, NinetyThreeTokensSuperBeforeDuplex) {
  auto v = TextExportTokens();
  ASSERT_EQ(v.size(), 93u);
  for (auto t : v) {
    EXPECT_NE(t, "[WINGDINGS]");
    EXPECT_NE(t, "[WEBDINGS]");
  }
  EXPECT_EQ(v[86], "[SOB]");
  EXPECT_EQ(v[89], "[\\SUB]");
  EXPECT_EQ(v[90], "[DUPLEXOFF]");
  EXPECT_EQ(v[92], "[DUPLEXH]");
}

struct CleanCase {
  std::string in;
  std::string out;
};

// Viewer cleaning is case-sensitive: "[sob]" stays as written. "[SOB]2[\\SOB]" becomes one byte
// while "4" stays plain text. "[*CPI(n)]" is removed together with its argument, but "[*LS(8)]" is
// kept. An unclosed "[*BMP(" is left as it is, and escape and control bytes are dropped.
TEST(ViewerClean, Cases) {
  const CleanCase cases[] = {
      {"[SOB]2[\\SOB]", "\xfd"},
      {"[SOB]4[\\SOB]", "4"},
      {"[sob]2[\\sob]", "[sob]2[\\sob]"},
      {"[B]Total[\\B] 10", "Total 10"},
      {"[*CPI(20)][C]Pag. 2", "Pag. 2"},
      {"[*CPI(20)]a[*CPI(20)]b[*LS(8)]c", "ab[*LS(8)]c"},
      {"[*BMP('x'", "[*BMP('x'"},
      {"\x1b\x0fTEXTO", "TEXTO"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanViewerField(c.in), c.out) << c.in;
}

// Export cleaning upper-cases the line and removes tokens regardless of case, unlike the viewer.
// "[WINGDINGS]" survives because it is not in the export list.
TEST(TextExportClean, UpperCasedWithoutTokens) {
  const CleanCase cases[] = {
      {"[b]Nome[\\b]: Ana", "NOME: ANA"},
      {"[WINGDINGS]x", "[WINGDINGS]X"},
      {"\\page fim", "FIM"},
      {"[20CPI]a[sob]2[\\sob]", "A2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CleanTextExportLine(c.in), c.out) << c.in;
}

// The escaping is one byte for one byte, so report columns keep their widths. Control bytes come
// back from UnescapeData as spaces: "\x0c\r\x1b" turns into three spaces after "\\page ", which
// gives four in a row. "[" and "\\" turn into markers that no cleaner strips, and the markers
// survive upper-casing.
TEST(DataEscape, DataNeverActsAsMarkup) {
  const std::string data = "Rua [B] 12\\page \x0c\r\x1b";
  const std::string escaped = EscapeData(data);
  EXPECT_EQ(escaped.size(), data.size());  // columns stay exact
  EXPECT_EQ(escaped.find('['), std::string::npos);
  EXPECT_EQ(escaped.find('\\'), std::string::npos);
  for (char c : escaped) {
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == kEscapedBracket ||
                c == kEscapedBackslash);
  }
  // Nothing the viewer or the export strips survives in it.
  EXPECT_EQ(CleanViewerField(escaped), escaped);
  EXPECT_EQ(UnescapeData(CleanTextExportLine(escaped)), "RUA [B] 12\\PAGE    ");
  EXPECT_EQ(UnescapeData(escaped), "Rua [B] 12\\page    ");
}

// The pitch group is always written, as "0CPI" when no pitch is set. "[PAISAGEM]" appears only for
// landscape. Empty margins, quality and paper are left out, and copies always come last.
TEST(SettingsLine, Written) {
  SettingsLineInput in;
  in.copies = 3;
  EXPECT_EQ(WriteSettingsLine(in), "DORVA.CFG[0CPI][3COPIAS]");
  in.landscape = true;
  EXPECT_EQ(WriteSettingsLine(in), "DORVA.CFG[PAISAGEM][0CPI][3COPIAS]");
  in.pitch = "17";
  in.margins = "1,2,3,4";
  in.quality = "4";
  in.paper = "OFICIO";
  in.copies = 2;
  EXPECT_EQ(
      WriteSettingsLine(in),
      "DORVA.CFG[PAISAGEM][17CPI][1,2,3,4MARGEM][4TINTA][OFICIO][2COPIAS]");
}

// The text "OFICIO" reads back as paper code 5, and the four margin numbers come back as top,
// bottom, left, right.
TEST(SettingsLine, ParsedBackFully) {
  auto s = ParseSettingsLine(
      "DORVA.CFG[PAISAGEM][17CPI][1,2,3,4MARGEM][4TINTA][OFICIO][2COPIAS]");
  EXPECT_TRUE(s.landscape);
  EXPECT_EQ(s.pitch, 17);
  ASSERT_TRUE(s.margins);
  EXPECT_EQ(s.margins->top, 1);
  EXPECT_EQ(s.margins->bottom, 2);
  EXPECT_EQ(s.margins->left, 3);
  EXPECT_EQ(s.margins->right, 4);
  EXPECT_EQ(s.quality, 4);
  EXPECT_EQ(s.paper_code, 5);
  EXPECT_EQ(s.copies, 2);
}

// The margin group's numbers in order (top, bottom, left, right); the ones
// it leaves out or leaves empty count as 0.
TEST(SettingsLine, MarginGroupFewerOrEmptyNumbers) {
  // The margin numbers are positional: in ",,2," only the third slot, left, is filled. A line with
  // no MARGEM group leaves margins empty rather than all zeros.
  const struct {
    std::string line;
    int top, bottom, left, right;
  } cases[] = {
      {"DORVA.CFG[0CPI][1,2,3,4MARGEM][1COPIAS]", 1, 2, 3, 4},
      {"DORVA.CFG[0CPI][5,3MARGEM][1COPIAS]", 5, 3, 0, 0},
      {"DORVA.CFG[7MARGEM]", 7, 0, 0, 0},
      {"DORVA.CFG[2,4,6MARGEM]", 2, 4, 6, 0},
      {"DORVA.CFG[,,2,MARGEM]", 0, 0, 2, 0},
  };
  for (const auto& c : cases) {
    auto s = ParseSettingsLine(c.line);
    ASSERT_TRUE(s.margins) << c.line;
    EXPECT_EQ(s.margins->top, c.top) << c.line;
    EXPECT_EQ(s.margins->bottom, c.bottom) << c.line;
    EXPECT_EQ(s.margins->left, c.left) << c.line;
    EXPECT_EQ(s.margins->right, c.right) << c.line;
  }
  EXPECT_FALSE(ParseSettingsLine("DORVA.CFG[0CPI][1COPIAS]").margins);
}

struct ParseCase {
  std::string line;
  std::optional<int> pitch;
  int quality;
  std::optional<int> paper;
  int copies;
  bool landscape;
};

// Quality and copies default to 1, and "0COPIAS" also reads as 1. A pitch of "0CPI" reads as 10.
// "[20CPI]" is parsed even without the DORVA.CFG prefix. Quality 9 reads as 4 and quality 0 as 1.
// "[PAG:n]" gives the paper code directly, and lower-case lines parse the same way.
TEST(SettingsLine, ParseCases) {
  const ParseCase cases[] = {
      {"DORVA.CFG[0CPI][1COPIAS]", 10, 1, std::nullopt, 1, false},
      {"DORVA.CFG[0CPI][0COPIAS]", 10, 1, std::nullopt, 1, false},
      {"[20CPI]Total da pagina", 20, 1, std::nullopt, 1, false},
      {"texto", std::nullopt, 1, std::nullopt, 1, false},
      {"DORVA.CFG[9TINTA][A4][CARTA]", std::nullopt, 4, 1, 1, false},
      {"DORVA.CFG[0TINTA][PAG:70][12COPIAS]", std::nullopt, 1, 70, 12, false},
      {"dorva.cfg[paisagem][A3]", std::nullopt, 1, 8, 1, true},
      {"DORVA.CFG[A5][123COPIAS]", std::nullopt, 1, 11, 123, false},
  };
  for (const auto& c : cases) {
    auto s = ParseSettingsLine(c.line);
    EXPECT_EQ(s.pitch, c.pitch) << c.line;
    EXPECT_EQ(s.quality, c.quality) << c.line;
    EXPECT_EQ(s.paper_code, c.paper) << c.line;
    EXPECT_EQ(s.copies, c.copies) << c.line;
    EXPECT_EQ(s.landscape, c.landscape) << c.line;
  }
  // The marker is found anywhere in the line and regardless of case, but a space in place of the
  // dot does not match.
  EXPECT_TRUE(IsSettingsLine("x dorva.Cfg"));
  EXPECT_FALSE(IsSettingsLine("DORVA CFG"));
}

}  // namespace
}  // namespace vendarim::print
