/*
 * Exercises the terminal layer: colour-pair parsing and formatting, the Screen's writing, boxes,
 * saved regions, scrolling and modes, and the Keyboard's queues, bindings and time-outs. Screen
 * and key tests run on a fresh headless backend installed by the fixture, and read cells, colours,
 * the cursor and the key state back through it. Keys are fed to the backend before they are read.
 * Reads past the script and keys left unread are caught by the key-script checks, which several
 * tests trigger on purpose inside EXPECT_NONFATAL_FAILURE. Time-outs run on a fixed clock, so
 * waiting advances it instead of sleeping.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "gtest/gtest-spi.h"
#include "term/colour.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::term {
namespace {

using literals::operator""_cp;

// ---------------------------------------------------------------- colours

struct PairCase {
  // Colour text as ParseColourPair takes it.
  const char* spec;
  // The attribute ParseColourPair must give back for spec.
  int attr;
};

TEST(ColourTest, PairsGiveTheirAttributes) {
  const PairCase cases[] = {
      {"W/N", 0x07},     {"W+/B", 0x1F},   {"GR+/R", 0x4E},
      {"GR+/R*", 0xCE},  {"R/GR+*", 0xEC}, {"N/W+", 0x78},
      {"N/W+*", 0xF8},   {"W+/BG", 0x3F},  {"RB/G", 0x25},
      {"BG/RB", 0x53},   {"N+/W", 0x78},   {"G*/W", 0xF2},
      {"N+*/W", 0xF8},   {"w+/bg", 0x3F},  {" W / B ", 0x17},
      {"N/", 0x00},      {"W", 0x07},      {"GB/N", 0x03},
      {"B/BG", 0x31},    {"R*/W", 0xF4},
  };
  for (const PairCase& c : cases) {
    std::optional<Attr> a = ParseColourPair(c.spec);
    // ASSERT stops the test at the first spec that fails to parse, so *a is never read from an
    // empty optional.
    ASSERT_TRUE(a.has_value()) << c.spec;
    EXPECT_EQ(*a, c.attr) << c.spec;
  }
  // An empty or all-blank spec gives no value rather than a default colour.
  EXPECT_FALSE(ParseColourPair("").has_value());
  EXPECT_FALSE(ParseColourPair("  ").has_value());
}

TEST(ColourTest, CanonicalTextParsesBack) {
  // All 256 attributes must survive the trip through their canonical text and back.
  for (int a = 0; a < 256; ++a) {
    std::string text = ColourPairText(static_cast<Attr>(a));
    EXPECT_EQ(ParseColourPair(text), a) << text;
  }
  EXPECT_EQ(ColourPairText(0x1F), "W+/B");
  EXPECT_EQ(ColourPairText(0xCE), "GR+/R*");
}

TEST(ColourTest, ListsKeepSkippedEntries) {
  ColourSet base = DefaultColours();
  EXPECT_EQ(ColourSetText(base), "W/N,N/W,N/N,N/N,N/W");
  // Empty entries between commas keep the base colour in their slot, so the third and fourth stay
  // N/N from the defaults; blanks around entries are allowed.
  ColourSet set = ApplyColourList(base, "W+/W, W+/N,,,W/N");
  EXPECT_EQ(ColourSetText(set), "W+/W,W+/N,N/N,N/N,W/N");
  // A leading comma skips the first slot, so only the second entry changes.
  set = ApplyColourList(set, ",GR+/R");
  EXPECT_EQ(ColourSetText(set), "W+/W,GR+/R,N/N,N/N,W/N");
  // Entries beyond the fifth (browse lists) do not disturb the set.
  set = ApplyColourList(base, "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+");
  EXPECT_EQ(ColourSetText(set), "R/W,N/W,W+/W,W/N,W+/W");
  // ParseColourList keeps every entry, all eight here, while ApplyColourList above used only the
  // first five.
  std::vector<std::optional<Attr>> list =
      ParseColourList("R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+");
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[7], 0x78);
}

// ---------------------------------------------------------------- screen

class ScreenTest : public ::testing::Test {
 protected:
  // Installing destroys the previous terminal together with its Screen and Keyboard, so both are
  // fetched after the new headless one is in place.
  void SetUp() override {
    headless_ = &InstallHeadless();
    screen_ = &TheScreen();
    keyboard_ = &TheKeyboard();
  }
  // Tests that fix the clock rely on this to put the system clock back before the next test.
  void TearDown() override {
    UninstallTerminal();
    base::Clock::UseSystem();
  }
  // Owned by the installed terminal and valid only until that terminal is replaced or uninstalled.
  HeadlessBackend* headless_;
  Screen* screen_;
  Keyboard* keyboard_;
};

TEST_F(ScreenTest, SayWritesInTheColourAndMovesTheCursor) {
  screen_->SetColor("W+/B");
  // The text is 14 code-page characters, so from column 5 the cursor ends at column 19, just past
  // the last one.
  screen_->Say(3, 5, "Exercício 2026"_cp);
  EXPECT_EQ(headless_->Text(3, 5, 14), "Exercício 2026"_cp);
  EXPECT_EQ(headless_->ColourAt(3, 5), "W+/B");
  // Only the written cells take the colour; column 4 keeps the default W/N.
  EXPECT_EQ(headless_->ColourAt(3, 4), "W/N");
  EXPECT_EQ(screen_->Row(), 3);
  EXPECT_EQ(screen_->Col(), 19);
  EXPECT_EQ(headless_->cursor_col(), 19);
  // Text past the right edge is cut; negative columns are skipped.
  screen_->Say(0, 76, "ABCDEFG", 0x4E);
  EXPECT_EQ(headless_->Text(0, 76), "ABCD");
  // On the default 80 columns only ABCD fits, in columns 76 to 79, and the rest does not wrap onto
  // row 1.
  EXPECT_EQ(headless_->Text(1, 0, 3), "   ");
  screen_->Say(2, -2, "XYZ");
  // X and Y fall on columns -2 and -1, so only Z lands, on column 0.
  EXPECT_EQ(headless_->Text(2, 0, 2), "Z ");
  screen_->SayColour(4, 0, "ok", "GR+/R*");
  EXPECT_EQ(headless_->AttrAt(4, 0), 0xCE);
}

TEST_F(ScreenTest, SetColorReturnsThePreviousList) {
  // Only two entries are given, so the standard and enhanced colours change and the other three
  // keep their defaults, as the list returned by the next call shows.
  std::string old = screen_->SetColor("GR+/R,W/B");
  EXPECT_EQ(old, "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(screen_->Colour(), 0x4E);
  EXPECT_EQ(screen_->Colour(kEnhanced), 0x17);
  // SetColor returns the whole five-entry list in force before the call, so passing it back
  // restores the earlier colours exactly.
  EXPECT_EQ(screen_->SetColor(old), "GR+/R,W/B,N/N,N/N,N/W");
  EXPECT_EQ(screen_->GetColor(), old);
}

TEST_F(ScreenTest, BoxesWithSingleDoubleAndCustomFrames) {
  // The attribute cleared here is what the inside must still hold after the box is drawn.
  screen_->Clear(0, 0, 24, 79, 0x17);
  screen_->Box(1, 2, 4, 8, SingleFrame(), 0x1F);
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(1, 2, 7)), "┌─────┐");
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(2, 2, 7)), "│     │");
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(4, 2, 7)), "└─────┘");
  EXPECT_EQ(headless_->AttrAt(4, 8), 0x1F);
  // Eight characters leave the inside alone.
  EXPECT_EQ(headless_->AttrAt(2, 3), 0x17);

  screen_->Say(11, 11, "keep");
  // Drawn over text already on screen: an eight-character frame leaves the inside, keep included,
  // as it was.
  screen_->Box(10, 10, 12, 20, DoubleFrame(), 0x4E);
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(10, 10, 11)), "╔═════════╗");
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(11, 10, 11)), "║keep     ║");
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(12, 10, 11)), "╚═════════╝");

  // The title-bar frame: nine characters, the ninth fills.
  screen_->Box(15, 0, 17, 5, "▀▀▀ ▄▄▄ ."_cp, 0x30);
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(15, 0, 6)), "▀▀▀▀▀▀");
  // The blanks in the frame string make the sides, and the dots fill columns 1 to 4 of the middle
  // row.
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(16, 0, 6)), " .... ");
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(17, 0, 6)), "▄▄▄▄▄▄");

  // One row thick: the top edge with its corners.
  screen_->Box(20, 0, 20, 3, SingleFrame());
  // With top and bottom on the same row, only the top edge shows, with its corners at columns 0
  // and 3.
  EXPECT_EQ(base::Cp850ToUtf8(headless_->Text(20, 0, 4)), "┌──┐");
}

TEST_F(ScreenTest, SavedRegionsRestoreAnywhere) {
  screen_->Say(5, 10, "abc", 0x1F);
  screen_->Say(6, 10, "def", 0xCE);
  // Two rows by three columns is six cells, saved in twelve bytes.
  std::string saved = screen_->SaveRegion(5, 10, 6, 12);
  ASSERT_EQ(saved.size(), 12u);
  std::string whole = screen_->SaveScreen();
  screen_->Clear();
  EXPECT_EQ(headless_->Text(5, 10, 3), "   ");
  screen_->RestoreRegion(5, 10, 6, 12, saved);
  EXPECT_EQ(headless_->Text(6, 10, 3), "def");
  EXPECT_EQ(headless_->AttrAt(6, 11), 0xCE);
  // Same size elsewhere.
  screen_->RestoreRegion(0, 0, 1, 2, saved);
  EXPECT_EQ(headless_->Text(0, 0, 3), "abc");
  EXPECT_EQ(headless_->AttrAt(0, 0), 0x1F);
  screen_->Clear();
  screen_->RestoreScreen(whole);
  // Saving again after restoring gives the same string, byte for byte.
  EXPECT_EQ(screen_->SaveScreen(), whole);
  EXPECT_EQ(headless_->Text(5, 10, 3), "abc");
  // Regions reaching past the edge save blanks and restore what fits.
  std::string edge = screen_->SaveRegion(24, 78, 25, 81);
  // Rows 24 to 25 by columns 78 to 81 is 2 by 4 cells and 16 bytes, though only row 24 with
  // columns 78 and 79 lies on the 25 by 80 screen.
  EXPECT_EQ(edge.size(), 16u);
  screen_->RestoreRegion(24, 78, 25, 81, edge);
}

TEST_F(ScreenTest, ScrollMovesTheRectangleAndBlanksInStandardColour) {
  for (int r = 0; r < 5; ++r) {
    // Rows 0 to 4 read A1234 to E1234 before any scroll.
    screen_->Say(r, 0, std::string(1, static_cast<char>('A' + r)) + "1234");
  }
  screen_->SetColor("W/B");
  // The rectangle is rows 0 to 4 by columns 0 to 3; a count of 2 moves each row up two, so row 0
  // takes row 2's text and rows 3 and 4 are blanked.
  screen_->Scroll(0, 0, 4, 3, 2);
  EXPECT_EQ(headless_->Text(0, 0, 5), "C1234");  // column 4 is outside
  EXPECT_EQ(headless_->Text(2, 0, 5), "E1234");
  EXPECT_EQ(headless_->Text(3, 0, 5), "    4");
  // Blanks take the standard colour in force when Scroll runs, here W/B from the SetColor above.
  EXPECT_EQ(headless_->ColourAt(3, 0), "W/B");
  // A negative count scrolls down: row 1 receives row 0's C123, and row 0 is blanked.
  screen_->Scroll(0, 0, 4, 3, -1);
  EXPECT_EQ(headless_->Text(0, 0, 4), "    ");
  EXPECT_EQ(headless_->Text(1, 0, 4), "C123");
  // The sixth argument moves sideways: on row 1 alone C123 shifts one column left, the C is lost
  // and column 3 is blanked.
  screen_->Scroll(1, 0, 1, 3, 0, 1);
  EXPECT_EQ(headless_->Text(1, 0, 4), "123 ");
  // With a vertical count of 0 and no sideways count, the whole rectangle is blanked.
  screen_->Scroll(0, 0, 4, 3, 0);
  EXPECT_EQ(headless_->Text(1, 0, 4), "    ");
}

TEST_F(ScreenTest, DumpShowsEveryRowWithoutTrailingBlanks) {
  screen_->Say(0, 2, "Olá"_cp);
  screen_->Say(2, 0, "fim");
  std::string dump = headless_->Dump();
  // The 25 rows are joined by 24 newlines with none at the end: one after row 0, one after the
  // empty row 1, then 22 after fim for the empty rows 3 to 24.
  EXPECT_EQ(dump, "  Olá"_cp + "\n\nfim" + std::string(22, '\n'));
  // In UTF-8 the á takes two bytes, so the first six bytes hold the whole first row.
  EXPECT_EQ(headless_->DumpUtf8().substr(0, 6), "  Olá");
}

TEST_F(ScreenTest, OutLineScrollsAtTheBottom) {
  // Row 23 is the next-to-last of the default 25 rows; the second OutLine is checked on the last
  // one.
  screen_->SetPos(23, 0);
  screen_->OutLine("penultimate");
  screen_->OutLine("last");
  EXPECT_EQ(headless_->Text(23, 0, 11), "penultimate");
  EXPECT_EQ(headless_->Text(24, 0, 4), "last");
}

TEST_F(ScreenTest, SetModeChangesSizeAndRejectsOthers) {
  struct Mode {
    int rows, cols;
    bool ok;
  };
  // Only 25 or 43 rows with 80 or 132 columns are accepted, while 24 by 80 and 43 by 100 are
  // refused; the last accepted size, 25 by 80, stays in force for the Rows check at the end.
  const Mode modes[] = {{43, 80, true},  {25, 132, true}, {43, 132, true},
                        {25, 80, true},  {24, 80, false}, {43, 100, false}};
  for (const Mode& m : modes) {
    screen_->Say(0, 0, "x");
    Status st = screen_->SetMode(m.rows, m.cols);
    EXPECT_EQ(st.ok(), m.ok) << m.rows << "x" << m.cols;
    if (!m.ok) continue;
    EXPECT_EQ(screen_->MaxRow(), m.rows - 1);
    EXPECT_EQ(screen_->MaxCol(), m.cols - 1);
    EXPECT_EQ(headless_->rows(), m.rows);
    EXPECT_EQ(headless_->cols(), m.cols);
    // Each accepted size differs from the one before it, and the switch has cleared the x written
    // before the call.
    EXPECT_EQ(headless_->Text(0, 0, 1), " ");
    // The bottom-right cell of the new size must take text.
    screen_->Say(m.rows - 1, m.cols - 1, "Z");
    EXPECT_EQ(headless_->Char(m.rows - 1, m.cols - 1), 'Z');
  }
  EXPECT_EQ(screen_->Rows(), 25);
}

// Switching to the size in force keeps every cell, its colour and the
// cursor, in each of the sizes.
TEST_F(ScreenTest, SetModeToTheSizeInForceKeepsTheScreen) {
  struct Mode {
    int rows, cols;
  };
  for (const Mode& m : {Mode{25, 80}, Mode{43, 80}, Mode{25, 132}, Mode{43, 132}}) {
    // Names the size in every failure message.
    SCOPED_TRACE(std::to_string(m.rows) + "x" + std::to_string(m.cols));
    ASSERT_TRUE(screen_->SetMode(m.rows, m.cols).ok());
    screen_->SayColour(0, 0, "frame", "W+/BG");
    screen_->SayColour(1, m.cols - 4, "name", "W+/B");
    screen_->SayColour(m.rows - 1, 3, "bottom", "GR+/R");
    screen_->SetPos(7, 9);
    std::vector<std::string> before;
    for (int r = 0; r < m.rows; ++r) before.push_back(headless_->Text(r));
    // The same size again; the checks below compare against the state recorded before this call.
    ASSERT_TRUE(screen_->SetMode(m.rows, m.cols).ok());
    EXPECT_EQ(headless_->rows(), m.rows);
    EXPECT_EQ(headless_->cols(), m.cols);
    for (int r = 0; r < m.rows; ++r) EXPECT_EQ(headless_->Text(r), before[r]) << "row " << r;
    EXPECT_EQ(headless_->ColourAt(0, 0), "W+/BG");
    // name starts at m.cols - 4, so the last column holds its final character in W+/B.
    EXPECT_EQ(headless_->ColourAt(1, m.cols - 1), "W+/B");
    // bottom spans columns 3 to 8, so column 8 holds its last character.
    EXPECT_EQ(headless_->ColourAt(m.rows - 1, 8), "GR+/R");
    // An untouched cell keeps the default colour.
    EXPECT_EQ(headless_->ColourAt(2, 0), "W/N");
    EXPECT_EQ(screen_->Row(), 7);
    EXPECT_EQ(screen_->Col(), 9);
  }
}

TEST_F(ScreenTest, DispBeginHoldsChangesUntilTheOutermostEnd) {
  screen_->DispBegin();
  screen_->DispBegin();
  screen_->Say(0, 0, "held");
  screen_->DispEnd();
  // One DispBegin level is still open after the inner DispEnd, so nothing has reached the backend
  // yet.
  EXPECT_EQ(headless_->Text(0, 0, 4), "    ");
  screen_->DispEnd();
  EXPECT_EQ(headless_->Text(0, 0, 4), "held");
}

TEST_F(ScreenTest, APresentWatcherSeesEveryScreenShown) {
  std::vector<std::string> seen;
  // The watcher runs each time the backend shows the screen and records the first four cells of
  // row 0.
  headless_->WatchPresents(
      [&] { seen.push_back(headless_->Text(0, 0, 4)); });
  screen_->Say(0, 0, "um");
  screen_->Say(0, 0, "dois");
  screen_->DispBegin();
  screen_->Say(0, 0, "tres");
  screen_->Say(0, 0, "four");
  screen_->DispEnd();
  headless_->WatchPresents(nullptr);
  screen_->Say(0, 0, "cinco");
  // Each Say outside DispBegin/DispEnd is shown at once; the two writes inside are shown once, at
  // DispEnd, so tres is never seen. cinco comes after the watcher was removed, and um is followed
  // by the two blanks still on screen.
  EXPECT_EQ(seen, (std::vector<std::string>{"um  ", "dois", "four"}));
}

TEST_F(ScreenTest, CursorTitleAndBlink) {
  // SetCursor returns the shape in force before the call, normal at start.
  EXPECT_EQ(screen_->SetCursor(CursorShape::kNone), CursorShape::kNormal);
  EXPECT_EQ(headless_->cursor_shape(), CursorShape::kNone);
  screen_->SetPos(7, 9);
  EXPECT_EQ(headless_->cursor_row(), 7);
  EXPECT_EQ(headless_->cursor_col(), 9);
  screen_->SetTitle("Licitações"_cp);
  EXPECT_EQ(headless_->title(), "Licitações"_cp);
  // SetBlink returns the previous setting: on at start, then off after this call.
  EXPECT_TRUE(screen_->SetBlink(false));
  EXPECT_FALSE(headless_->blink());
  EXPECT_FALSE(screen_->SetBlink(true));
}

// ---------------------------------------------------------------- keys

TEST(KeysTest, ClassicCodes) {
  // Function, Ctrl and Alt keys map onto the program's key codes: CtrlKey('W') shares the code of
  // Ctrl+End, AltKey accepts either case, and it gives 0 for a character it has no code for, such
  // as the digit here.
  EXPECT_EQ(FunctionKey(1), 28);
  EXPECT_EQ(FunctionKey(2), -1);
  EXPECT_EQ(FunctionKey(6), kKeyF6);
  EXPECT_EQ(FunctionKey(10), -9);
  EXPECT_EQ(CtrlFunctionKey(2), kKeyCtrlF2);
  EXPECT_EQ(ShiftFunctionKey(1), -10);
  EXPECT_EQ(AltFunctionKey(10), -39);
  EXPECT_EQ(CtrlKey('W'), kKeyCtrlEnd);
  EXPECT_EQ(CtrlKey('u'), kKeyCtrlU);
  EXPECT_EQ(AltKey('s'), kKeyAltS);
  EXPECT_EQ(AltKey('W'), kKeyAltW);
  EXPECT_EQ(AltKey('1'), 0);
}

TEST_F(ScreenTest, PushedKeysComeFirstInOrder) {
  // Typed keys wait in the backend and pushed keys in the keyboard; pushed ones are read first, in
  // the order pushed.
  headless_->FeedKeys({'t', 'y'});
  keyboard_->PutKey(kKeyF2);
  keyboard_->PutKey('a');
  // NextKey looks at the next key without taking it, so the following Inkey still returns F2.
  EXPECT_EQ(keyboard_->NextKey(), kKeyF2);
  EXPECT_EQ(keyboard_->Inkey(), kKeyF2);
  EXPECT_EQ(keyboard_->LastKey(), kKeyF2);
  EXPECT_EQ(keyboard_->Inkey(), 'a');
  EXPECT_EQ(keyboard_->Inkey(), 't');
  // Stuff replaces whatever is waiting, typed keys included.
  keyboard_->PutKey('q');
  keyboard_->Stuff("S\r");
  EXPECT_EQ(keyboard_->Inkey(), 'S');
  EXPECT_EQ(keyboard_->Inkey(), kKeyEnter);
  // Stuff dropped both the pushed q and the typed y, so nothing is left and Inkey without seconds
  // returns 0 at once.
  EXPECT_EQ(keyboard_->Inkey(), 0);
  EXPECT_EQ(keyboard_->LastKey(), kKeyEnter);  // time-outs keep it
  // Text is fed as code-page bytes, so ç arrives as the single byte 0x87, and x stays queued.
  headless_->FeedText("çx"_cp);
  EXPECT_EQ(keyboard_->Inkey(), 0x87);
  // Clear drops the waiting x, so NextKey sees no key.
  keyboard_->Clear();
  EXPECT_EQ(keyboard_->NextKey(), 0);
}

TEST_F(ScreenTest, BoundKeysFireInsideInkeyWithoutReentering) {
  std::vector<std::string> log;
  // The handler runs inside Inkey, before that Inkey returns the bound key to its caller.
  keyboard_->SetKey(kKeyF6, [&](int key) {
    log.push_back("F6 start");
    // A nested read: F6 again is a plain key here, F1 still fires.
    int k1 = keyboard_->Inkey(0);
    int k2 = keyboard_->Inkey(0);
    log.push_back("inner " + std::to_string(k1) + " " + std::to_string(k2));
    EXPECT_EQ(key, kKeyF6);
  });
  keyboard_->SetKey(kKeyF1, [&](int) { log.push_back("F1"); });
  // a is read as a plain key. The first F6 runs its routine, whose inner reads take the second F6
  // unbound, because its routine is running, and then F1, which fires and returns its code, 28;
  // the outer read then returns F6. The third F6 fires again, and its inner reads take b and c,
  // leaving d for the last read.
  headless_->FeedKeys({'a', kKeyF6, kKeyF6, kKeyF1, kKeyF6, 'b', 'c', 'd'});
  EXPECT_EQ(keyboard_->Inkey(0), 'a');
  EXPECT_EQ(keyboard_->Inkey(0), kKeyF6);  // returned after its routine ran
  EXPECT_EQ(keyboard_->Inkey(0), kKeyF6);  // fires again: not running now
  EXPECT_EQ(keyboard_->Inkey(0), 'd');
  EXPECT_EQ(log, (std::vector<std::string>{
                     "F6 start", "F1", "inner -5 28",
                     "F6 start", "inner 98 99"}));
}

TEST_F(ScreenTest, ReadingPastTheScriptFailsTheTest) {
  screen_->Say(2, 4, "Senha..:");
  headless_->FeedKeys({'a'});
  // The one scripted key is read normally and does not count as starved.
  EXPECT_EQ(keyboard_->Inkey(0), 'a');
  // Out of script, a read that waits for ever gets Esc so the program
  // unwinds; the read is recorded with the screen, and the check fails the
  // test that made it.
  EXPECT_EQ(keyboard_->Inkey(0), kKeyEsc);
  // Only the read made after the script ran out is counted.
  EXPECT_EQ(headless_->starved_reads(), 1);
  EXPECT_NONFATAL_FAILURE(testing::ExpectKeyScriptNotRunOut(),
                          "The key script ran out");
  // The record was taken: the check passes now.
  EXPECT_EQ(HeadlessBackend::TakeStarvedReads().count, 0);

  EXPECT_EQ(keyboard_->Inkey(0), kKeyEsc);
  EXPECT_EQ(keyboard_->Inkey(0), kKeyEsc);
  HeadlessBackend::StarvedReads starved = HeadlessBackend::TakeStarvedReads();
  EXPECT_EQ(starved.count, 2);
  // Four blanks before the prompt place it at column 4 in the recorded screen.
  EXPECT_NE(starved.screen.find("    Senha..:"), std::string::npos) << starved.screen;
  // A read that waits a while is not starved.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 12, 14), 36000.0);
  // On the fixed clock a half-second time-out passes with no key and returns 0, not Esc.
  EXPECT_EQ(keyboard_->Inkey(0.5), 0);
  EXPECT_EQ(HeadlessBackend::TakeStarvedReads().count, 0);
}

// A loop that only waits with time-outs (an idle browse) never waits for
// ever: past the script it is answered Esc once a day of the fixed clock has
// gone by with no key queued, and fails the test like any starved read.
TEST_F(ScreenTest, WaitingWithTimeOutsPastTheScriptFailsTheTest) {
  base::Clock::SetFixed(base::Date::FromYmd(2026, 12, 14), 36000.0);
  // Counts reads up to and including the one that gets Esc; the cap of 100000 stops the loop if
  // Esc never comes.
  auto idle_loop = [&] {
    int reads = 0;
    for (int key = 0; key != kKeyEsc && reads < 100000; ++reads)
      key = keyboard_->Inkey(3.0);
    return reads;
  };
  // A day is 86400 seconds, or 28800 three-second reads that return 0; the 28801st read gets Esc.
  EXPECT_EQ(idle_loop(), 24 * 3600 / 3 + 1);
  EXPECT_EQ(headless_->starved_reads(), 1);
  EXPECT_EQ(HeadlessBackend::TakeStarvedReads().count, 1);
  // Twenty hours idle, then a key: the count starts again after it.
  for (int i = 0; i < 20 * 3600 / 3; ++i) ASSERT_EQ(keyboard_->Inkey(3.0), 0);
  headless_->FeedKeys({'x'});
  EXPECT_EQ(keyboard_->Inkey(3.0), 'x');
  // The x restarts the idle count, so a full day passes again before Esc, and one more starved
  // read is recorded.
  EXPECT_EQ(idle_loop(), 24 * 3600 / 3 + 1);
  EXPECT_EQ(headless_->starved_reads(), 2);
  EXPECT_EQ(HeadlessBackend::TakeStarvedReads().count, 1);
}

TEST_F(ScreenTest, EscWhenKeysRunOutAnswersEscWithoutFailing) {
  // From here on, starved reads still get Esc and are counted, but none is kept for the check.
  headless_->EscWhenKeysRunOut();
  EXPECT_EQ(keyboard_->Inkey(0), kKeyEsc);
  EXPECT_EQ(keyboard_->Inkey(0), kKeyEsc);
  EXPECT_EQ(headless_->starved_reads(), 2);
  EXPECT_EQ(HeadlessBackend::TakeStarvedReads().count, 0);
  // A new backend starts strict again.
  HeadlessBackend& fresh = InstallHeadless();
  EXPECT_EQ(TheKeyboard().Inkey(0), kKeyEsc);
  EXPECT_EQ(fresh.starved_reads(), 1);
  EXPECT_EQ(HeadlessBackend::TakeStarvedReads().count, 1);
}

// Keys typed and never read fail the test, by name, wherever they wait: in
// the backend, in the keyboard's type-ahead buffer (a key looked at and
// left), or in a terminal that was replaced. Keys the test states as meant
// to stay must be exactly what is left.
TEST_F(ScreenTest, KeysTypedAndNeverReadFailTheTest) {
  // Only a is taken and Enter is merely looked at, so Enter, Esc and F6 remain and are named in
  // the failure.
  headless_->FeedKeys({'a', kKeyEnter, kKeyEsc, FunctionKey(6)});
  EXPECT_EQ(keyboard_->Inkey(0), 'a');
  EXPECT_EQ(keyboard_->NextKey(), kKeyEnter);  // looked at, left in place
  EXPECT_NONFATAL_FAILURE(testing::ExpectEveryKeyRead(),
                          "Keys typed and never read: Enter Esc F6");
  // The keys were dropped: the check passes now.
  EXPECT_EQ(headless_->PendingKeys(), 0);
  EXPECT_EQ(keyboard_->NextKey(), 0);
  testing::ExpectEveryKeyRead();

  headless_->FeedKeys({'x', kKeyEsc});
  // Esc is declared as meant to stay; reading x leaves exactly that, so the check passes.
  headless_->KeysMeantToStay({kKeyEsc});
  EXPECT_EQ(keyboard_->Inkey(0), 'x');
  testing::ExpectEveryKeyRead();
  // Meant to stay and read anyway, or more left than meant: both fail.
  headless_->FeedKeys({kKeyEsc});
  headless_->KeysMeantToStay({kKeyEsc});
  // The declared Esc is read, leaving nothing, so what is left differs from what was meant.
  EXPECT_EQ(keyboard_->Inkey(0), kKeyEsc);
  EXPECT_NONFATAL_FAILURE(testing::ExpectEveryKeyRead(),
                          "Keys left unread: [], the test meant exactly these "
                          "to stay: [Esc]");
  headless_->FeedKeys({'y', kKeyEsc});
  // y is left besides the declared Esc, so the check fails again.
  headless_->KeysMeantToStay({kKeyEsc});
  EXPECT_NONFATAL_FAILURE(testing::ExpectEveryKeyRead(),
                          "Keys left unread: ['y' Esc]");

  headless_->FeedKeys({kKeyDown});
  // Down is still unread when its terminal is replaced, and the check names it.
  headless_ = &InstallHeadless();
  keyboard_ = &TheKeyboard();
  EXPECT_NONFATAL_FAILURE(testing::ExpectEveryKeyRead(),
                          "that was replaced: Down");
  HeadlessBackend& meant = *headless_;
  meant.FeedKeys({kKeyUp});
  meant.KeysMeantToStay({kKeyUp});
  // Up was declared as meant to stay, so replacing this terminal leaves nothing to report.
  headless_ = &InstallHeadless();
  keyboard_ = &TheKeyboard();
  testing::ExpectEveryKeyRead();
}

TEST_F(ScreenTest, BindingsCanBeIgnoredReplacedAndRemoved) {
  int fired = 0;
  KeyHandler first = [&](int) { ++fired; };
  // SetKey returns the previous handler; there was none, so it is empty and tests false.
  EXPECT_FALSE(keyboard_->SetKey(kKeyCtrlF2, first));
  headless_->FeedKeys({kKeyCtrlF2, kKeyCtrlF2});
  // kIgnore returns a bound key without running its handler.
  EXPECT_EQ(keyboard_->Inkey(0, Hotkeys::kIgnore), kKeyCtrlF2);
  EXPECT_EQ(fired, 0);
  // RunBinding runs the handler directly and reports that one was bound.
  EXPECT_TRUE(keyboard_->RunBinding(kKeyCtrlF2));
  EXPECT_EQ(fired, 1);
  // Binding null removes the handler and hands back the old one, so it can be restored below.
  KeyHandler previous = keyboard_->SetKey(kKeyCtrlF2, nullptr);
  ASSERT_TRUE(previous);
  EXPECT_FALSE(keyboard_->IsBound(kKeyCtrlF2));
  // Now unbound, the second Ctrl+F2 reads as a plain key, and fired stays 1.
  EXPECT_EQ(keyboard_->Inkey(0), kKeyCtrlF2);
  EXPECT_EQ(fired, 1);
  keyboard_->SetKey(kKeyCtrlF2, previous);
  EXPECT_TRUE(keyboard_->RunBinding(kKeyCtrlF2));
  EXPECT_EQ(fired, 2);
}

TEST_F(ScreenTest, TimeOutsAdvanceTheFixedClock) {
  // The fixed clock starts at 36000 seconds, and waits move it forward instead of sleeping.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 12, 14), 36000.0);
  // No key: the whole time-out passes and 0 comes back.
  EXPECT_EQ(keyboard_->Inkey(5), 0);
  EXPECT_DOUBLE_EQ(base::Clock::Seconds(), 36005.0);
  // Inkey() without seconds never waits.
  headless_->FeedKeyAt(36008.0, 'k');
  EXPECT_EQ(keyboard_->Inkey(), 0);
  EXPECT_DOUBLE_EQ(base::Clock::Seconds(), 36005.0);
  // A key within the time-out arrives at its time.
  EXPECT_EQ(keyboard_->Inkey(10), 'k');
  EXPECT_DOUBLE_EQ(base::Clock::Seconds(), 36008.0);
  // A key later than the time-out waits for the next read.
  headless_->FeedKeyAt(36020.0, kKeyEsc);
  // Esc is due at 36020, past the 3-second limit, which ends at 36011.
  EXPECT_EQ(keyboard_->Inkey(3), 0);
  EXPECT_DOUBLE_EQ(base::Clock::Seconds(), 36011.0);
  // Waiting for ever takes it when it comes.
  EXPECT_EQ(keyboard_->Inkey(0), kKeyEsc);
  EXPECT_DOUBLE_EQ(base::Clock::Seconds(), 36020.0);
}

TEST(GlyphTest, CodePageBytesShowAsTheConsoleGlyphs) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x03, U'\u2665'}, {0x10, U'\u25BA'}, {0x11, U'\u25C4'},
      {0x18, U'\u2191'}, {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'},
      {'A', U'A'},       {0x87, U'\u00E7'}, {0x80, U'\u00C7'}, {0xC6, U'\u00E3'},
      {0xB0, U'\u2591'}, {0xB2, U'\u2593'}, {0xDB, U'\u2588'}, {0xDF, U'\u2580'},
      {0xDC, U'\u2584'}, {0xDA, U'\u250C'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
      {0xFE, U'\u25A0'}, {0xFF, U' '},
  };
  for (const Case& c : cases) {
    // Glyph maps a code-page byte to the character shown for it; both sides are compared as
    // numbers so that a mismatch prints readably, with the byte as an int in the message.
    EXPECT_EQ(static_cast<std::uint32_t>(CursesBackend::Glyph(c.byte)),
              static_cast<std::uint32_t>(c.glyph))
        << static_cast<int>(c.byte);
  }
}

}  // namespace
}  // namespace vendarim::term
