/*
 * Checks the pipeline case by case: column fix-ups on edge inputs, how spool text splits into
 * lines and settings text, the settings-line removal with the 504-character cut, and that
 * SpoolFile reading a file line by line yields exactly what PrintLines gives for the same text in
 * memory.
 */
#include "print/engine_pipeline.h"

#include <gtest/gtest.h>

#include <string>

#include "peers/peer.h"
#include "print/engine_spool.h"
#include "print/markup.h"

namespace vendarim::print {
namespace {

// The marker as a one-character string, for building inputs around visible text.
const std::string M(1, kLineStartMarker);

// what labels a failing case in the test output.
struct FixCase {
  const char* what;
  std::string in;
  std::string out;
};

TEST(ColumnFixUp, EdgeCases) {
  const FixCase cases[] = {
      {"second word right after the bold word",
       "[B]WORD[\\B]" + M + "        SECOND", "[B]WORD[\\B]SECOND"},
      {"second word at column 15 keeps 7 blanks",
       "[B]WORD[\\B]" + M + std::string(15, ' ') + "SECOND",
       "[B]WORD[\\B]" + std::string(7, ' ') + "SECOND"},
      {"page change after a footer opening with a pitch token",
       "[20CPI]Pag. 1\f" + M + "[*BMP('L.BMP',{,,40,30},7)]",
       "[20CPI]Pag. 1\f[*BMP('L.BMP',{,,40,30},7)]"},
      {"first bracket is an object: the marker stays",
       "Pag. 1\f" + M + "[*BMP('L.BMP',{,,40,30},7)]x",
       "Pag. 1\f" + M + "[*BMP('L.BMP',{,,40,30},7)]x"},
      {"unknown bracketed text: the marker stays", "[XY]a" + M + "  b",
       "[XY]a" + M + "  b"},
      {"token closing at the last character: stop", "a" + M + "[B]",
       "a" + M + "[B]"},
      {"no bracket at all", "abc" + M + "  d", "abc" + M + "  d"},
      {"no marker", "[B]abc", "[B]abc"},
      {"two markers, tokens counted in turn",
       "[B]AB[\\B]" + M + "  [I]CD[\\I]" + M + "    EF",
       "[B]AB[\\B][I]CD[\\I]EF"},
      {"tokens of earlier fix-ups are counted",
       "[B]AB[\\B]" + M + "  [I]X[\\I]" + M + std::string(14, ' ') + "Y",
       "[B]AB[\\B][I]X[\\I]" + std::string(4, ' ') + "Y"},
      {"second token counts too", "[B]AB[\\B]" + M + std::string(12, ' ') + "Z",
       "[B]AB[\\B]" + std::string(6, ' ') + "Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixColumns(c.in), c.out) << c.what;
  }
}

TEST(SplitSpool, LinesMarkersAndSettingsText) {
  auto s = SplitSpoolText("a\r\nb\rc\r\nDORVA.CFG[0CPI][1COPIAS]");
  ASSERT_EQ(s.lines.size(), 3u);
  EXPECT_EQ(s.lines[0], "a");
  EXPECT_EQ(s.lines[1], "b" + M + "c");
  EXPECT_EQ(s.settings_text, "DORVA.CFG[0CPI][1COPIAS]");

  auto screen = SplitSpoolText("x\r\n[20CPI]Total");
  EXPECT_EQ(screen.settings_text, "[20CPI]Total");
  // A tail that is no settings line is still the settings text and stays a line.
  EXPECT_EQ(screen.lines.size(), 2u);

  auto ending = SplitSpoolText("x\r\ny\r\n");
  EXPECT_EQ(ending.lines.size(), 2u);
  // A spool ending in CR LF has no tail, so there is no settings text.
  EXPECT_EQ(ending.settings_text, "");
}

TEST(PrintLines, SettingsLineRemovedLongLinesCut) {
  std::string long_line(600, 'x');
  long_line[10] = '\x1a';
  // The 600-character line loses character 26 and is then cut; the lowercase settings tail is
  // expected to be dropped as a line while its text stays in settings_text.
  auto p = PrintLines(long_line + "\r\n" + "dorva.cfg[0CPI]");
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0].size(), kEngineLineLength);
  EXPECT_EQ(p.lines[0].find('\x1a'), std::string::npos);
  EXPECT_EQ(p.settings_text, "dorva.cfg[0CPI]");

  std::string four_hundred(400, 'y');
  // Without any CR LF the whole text is one line, kept because it is no settings line.
  auto q = PrintLines(four_hundred);
  ASSERT_EQ(q.lines.size(), 1u);
  EXPECT_EQ(q.lines[0], four_hundred);
}

// A spool read from its file line by line gives the lines, the count and
// the settings text that the whole text in memory gives.
TEST(SpoolFile, LineByLineAsTheWholeText) {
  // Cases cover the empty file, a missing last CR LF, blank lines, carriage returns inside lines
  // and before CR LF, a lone LF, a page change, settings text followed by CR LF, and a tail far
  // longer than the 504 cut.
  const std::string cases[] = {
      "",
      "one line without an end",
      "a\r\nb\r\n",
      "a\r\n\r\n\r\nb",
      "[B]W[\\B]\r        X\r\nrest",
      "cr before the end\r\r\nlf\nalone\r\n",
      "page\f\r[20CPI]next\r\nDORVA.CFG[0CPI][2COPIAS]",
      "ended settings\r\nDORVA.CFG[PAISAGEM][0CPI]\r\n",
      std::string(600, 'x') + "\x1a\r\n" + std::string(70000, 'y'),
  };
  testpeers::TempDir dir;
  for (const std::string& text : cases) {
    // The same file name is rewritten for every case.
    const std::string path = dir / "TEL1.STM";
    testpeers::WriteFileBytes(path, text);
    const SplitSpool whole = PrintLines(text);
    auto spool = SpoolFile::Open(path);
    ASSERT_TRUE(spool.ok()) << spool.status().ToString();
    EXPECT_EQ((*spool)->count(), whole.lines.size()) << text;
    EXPECT_EQ((*spool)->settings_text(), whole.settings_text) << text;
    std::vector<std::string> read;
    std::string line;
    while ((*spool)->Next(&line)) read.push_back(line);
    EXPECT_EQ(read, whole.lines) << text;
  }
  // Opening an absent file must fail rather than give an empty spool.
  EXPECT_FALSE(SpoolFile::Open(dir / "missing.STM").ok());
}

}  // namespace
}  // namespace vendarim::print
