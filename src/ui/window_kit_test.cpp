// The window kit on the headless screen: positions, characters and colours
// of what it draws, and the message box's wait on the fixed clock.

#include "ui/window_kit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;

class WindowKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600);
    expr::Interpreter::Get().Reset();
    ResetRanSeed();
  }
  void TearDown() override {
    base::Clock::UseSystem();
    expr::Interpreter::Get().Reset();
  }
  term::Screen& screen() { return term::TheScreen(); }
  term::HeadlessBackend* backend_ = nullptr;
};

TEST_F(WindowKitTest, WindowWithTitleInTheTopEdgeAndTitleColour) {
  TrJanela(5, 0, 10, 20, "W/B", "AB", false, "", false, "W+/BG");
  auto& b = *backend_;
  EXPECT_EQ(b.Text(5, 0, 21), "┌──────┤ AB ├───────┐"_cp);
  EXPECT_EQ(b.Text(6, 0, 21), "│                   │"_cp);
  EXPECT_EQ(b.Text(10, 0, 21), "└───────────────────┘"_cp);
  EXPECT_EQ(b.ColourAt(5, 7), "W/B");   // left junction
  EXPECT_EQ(b.ColourAt(5, 12), "W/B");  // right junction
  for (int col = 8; col <= 11; ++col) EXPECT_EQ(b.ColourAt(5, col), "W+/BG") << col;
  // Blinking is off after a window, and its colour stays in force.
  EXPECT_FALSE(b.blink());
  EXPECT_EQ(term::ColourPairText(screen().Colour()), "W/B");
}

TEST_F(WindowKitTest, ShadowWithAndWithout) {
  screen().Clear(0, 0, 24, 79, term::MakeAttr(term::kWhite + term::kBright, term::kBlue));
  TrJanela(2, 2, 6, 10, "W+/BG", "", true);
  auto& b = *backend_;
  // Two columns right of the window from t+1 to b+1, the row below from l+2.
  for (int row = 3; row <= 7; ++row) {
    EXPECT_EQ(b.ColourAt(row, 11), "W/N") << row;  // W+ -> 7, B -> 0
    EXPECT_EQ(b.ColourAt(row, 12), "W/N") << row;
  }
  for (int col = 4; col <= 12; ++col) EXPECT_EQ(b.ColourAt(7, col), "W/N") << col;
  EXPECT_EQ(b.ColourAt(2, 11), "W+/B");  // the top row casts none
  EXPECT_EQ(b.ColourAt(7, 3), "W+/B");   // nor the first two columns below
  EXPECT_EQ(b.ColourAt(7, 13), "W+/B");

  TrJanela(12, 2, 16, 10, "W+/BG", "", false);
  EXPECT_EQ(b.ColourAt(13, 11), "W+/B");
  EXPECT_EQ(b.ColourAt(17, 5), "W+/B");
}

TEST_F(WindowKitTest, ShadowTable) {
  const int expected[16] = {0, 0, 8, 8, 0, 8, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(ShadowColour(c), expected[c]) << c;
}

TEST_F(WindowKitTest, TitleBarWindow) {
  TrJanela(2, 10, 8, 30, "W+/B", "DADOS", false, "", true);
  auto& b = *backend_;
  EXPECT_EQ(b.Text(2, 10, 21), std::string(21, "▀"_cp[0]));
  EXPECT_EQ(b.Text(3, 11, 18), "      DADOS       ");  // r - l - 2 columns
  EXPECT_EQ(b.ColourAt(3, 18), "W+/B");
  EXPECT_EQ(b.Text(4, 10, 21), std::string(21, "─"_cp[0]));
  EXPECT_EQ(b.Text(8, 10, 21), std::string(21, "▄"_cp[0]));
}

TEST_F(WindowKitTest, BoxesKeepTheColourInForce) {
  screen().SetColor("GR+/B");
  DeskBoxCor(2, 2, 5, 12);
  Win(7, 2, 10, 12, "T");
  FrameCor(12, 2, 15, 30, "TITLE", 3, "W/N", "N+/N");
  auto& b = *backend_;
  EXPECT_EQ(b.Text(2, 2, 11), "┌─────────┐"_cp);
  EXPECT_EQ(b.Text(5, 2, 11), "└─────────┘"_cp);
  EXPECT_EQ(b.ColourAt(2, 2), "W+/W");
  EXPECT_EQ(b.ColourAt(5, 3), "N+/W");
  EXPECT_EQ(b.ColourAt(5, 2), "W+/W");   // bottom-left corner is light
  EXPECT_EQ(b.ColourAt(3, 12), "N+/W");  // right edge is dark
  EXPECT_EQ(b.Text(7, 4, 1), "T");
  // Align 3: " TITLE " starts at r - 3 - length.
  EXPECT_EQ(b.Text(12, 22, 7), " TITLE ");
  EXPECT_EQ(b.ColourAt(12, 23), "N+/N");
  EXPECT_EQ(term::ColourPairText(screen().Colour()), "GR+/B");
}

TEST_F(WindowKitTest, OneLineMessageBoxPlacementAndTimeOut) {
  screen().SetColor("W/N");
  std::string before = screen().SaveScreen();
  std::string text(20, 'x');
  // No key: the box goes away after 3 seconds of the fixed clock.
  MsgBox(text, "", "W+/R", "", 3, true);
  auto& b = *backend_;
  EXPECT_EQ(b.Text(11, 30, 23), "┌─────────────────────┐"_cp);
  EXPECT_EQ(b.Text(12, 31, 20), text);
  EXPECT_EQ(b.Text(13, 30, 23), "└─────────────────────┘"_cp);
  EXPECT_EQ(b.ColourAt(12, 31), "W+/R");
  EXPECT_DOUBLE_EQ(base::Clock::Seconds(), 10 * 3600 + 3);
  // Without keep the screen comes back and the colour in force too.
  b.FeedKeyAt(10 * 3600 + 4, term::kKeyEnter);
  int key = MsgBox(text, "AVISO", "W+/R", "GR+*/B", 60);
  EXPECT_EQ(key, term::kKeyEnter);
  EXPECT_DOUBLE_EQ(base::Clock::Seconds(), 10 * 3600 + 4);
  EXPECT_EQ(screen().SaveScreen().substr(0, 160), before.substr(0, 160));
  EXPECT_EQ(term::ColourPairText(screen().Colour()), "W/N");
}

TEST_F(WindowKitTest, ThreeLineMessageBoxWithTitle) {
  std::vector<std::string> lines = {std::string(44, 'a'), "b", "c"};
  backend_->FeedKeys({term::kKeyEsc});
  MsgBox(lines, "ALERTA!", "W/B", "GR+*/B", 0, true);
  auto& b = *backend_;
  // Rows 9 to 13, columns 15 to 65, lines from column 16 on rows 10-12.
  EXPECT_EQ(b.Char(9, 15), "┌"_cp[0]);
  EXPECT_EQ(b.Char(13, 65), "┘"_cp[0]);
  EXPECT_EQ(b.Text(10, 16, 44), lines[0]);
  EXPECT_EQ(b.Text(11, 16, 1), "b");
  EXPECT_EQ(b.Text(12, 16, 1), "c");
  // The title is centred in the top edge in its colour, with blinking on.
  std::string top = b.Text(9, 16, 49);
  EXPECT_EQ(top.find("ALERTA!"), (49 - 7) / 2);
  EXPECT_EQ(b.ColourAt(9, 16 + 21), "GR+/B*");
  EXPECT_TRUE(b.blink());
}

TEST_F(WindowKitTest, MessageBoxOnAWideScreenStaysInTheLeft80Columns) {
  ASSERT_TRUE(screen().SetMode(43, 132).ok());
  MsgBox(std::string(20, 'x'), "", "", "", 1, true);
  EXPECT_EQ(backend_->Text(12, 31, 20), std::string(20, 'x'));
}

TEST_F(WindowKitTest, BoundKeyFiresWhileTheMessageBoxWaitsAndEndsIt) {
  int fired = 0;
  term::TheKeyboard().SetKey(term::kKeyF6, [&](int) { ++fired; });
  backend_->FeedKeys({term::kKeyF6});
  EXPECT_EQ(MsgBox("texto"), term::kKeyF6);
  EXPECT_EQ(fired, 1);
  term::TheKeyboard().SetKey(term::kKeyF6, nullptr);
}

TEST_F(WindowKitTest, MessageLines) {
  auto& b = *backend_;
  screen().SetColor("N/W");
  screen().SetPos(5, 7);
  EXPECT_TRUE(MsgRoda("Gravando..."));
  EXPECT_EQ(b.Text(24), std::string(34, ' ') + "Gravando..." + std::string(35, ' '));
  EXPECT_EQ(b.ColourAt(24, 0), "N/W");
  EXPECT_EQ(screen().Row(), 5);
  EXPECT_EQ(screen().Col(), 7);
  EXPECT_EQ(Msg("dica"), "");
  EXPECT_EQ(b.Text(24), "dica" + std::string(76, ' '));
  EXPECT_EQ(b.ColourAt(24, 79), "W+/BG");
  // MSGM writes only while a browse publishes its key line.
  MsgM("nada");
  EXPECT_EQ(b.Text(24, 0, 4), "dica");
  expr::Names::PrivateFrame frame;
  frame.Declare("NST", expr::Value::Number(20));
  MsgM("Escolha");
  EXPECT_EQ(b.Text(20, 36, 7), "Escolha");
  EXPECT_EQ(b.ColourAt(20, 36), "R/W*");
}

TEST_F(WindowKitTest, SpinnerShowsFramesTwoToEightThenTwoAgain) {
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("NCENA", expr::Value::Number(1));
  std::string shown;
  for (int i = 0; i < 8; ++i) {
    base::Clock::Advance(1);  // a drawing is due at every turn
    Rodando();
    shown += backend_->Char(24, 79);
  }
  EXPECT_EQ(shown, "-\\|/-\\|-");
  EXPECT_EQ(backend_->ColourAt(24, 79), "GR+/R");
}

TEST_F(WindowKitTest, SpinnerTurnsAtEveryCallButDrawsAFewTimesASecond) {
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("NCENA", expr::Value::Number(1));
  base::Clock::Advance(1);
  Rodando();  // drawn: frame 2
  const int presents = backend_->presents();
  for (int i = 0; i < 1000; ++i) Rodando();
  // 1001 turns in all (143 rounds of seven frames): the counter moved for
  // each, the screen did not.
  EXPECT_EQ(names.Number("NCENA"), 1);
  EXPECT_EQ(backend_->presents(), presents);
  EXPECT_EQ(backend_->Char(24, 79), '-');
  base::Clock::Advance(0.2);
  Rodando();
  EXPECT_EQ(backend_->presents(), presents);
  base::Clock::Advance(0.05);
  Rodando();
  EXPECT_EQ(backend_->presents(), presents + 1);
  // The clock going back (midnight) draws at once.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 5), 0);
  Rodando();
  EXPECT_EQ(backend_->presents(), presents + 2);
}

TEST_F(WindowKitTest, RanStaysWithinItsRange) {
  for (double when : {0.0, 5.0, 9998.99, 10000.0, 86399.99}) {
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), when);
    for (int max : {1, 9999, 99999}) {
      for (int i = 0; i < 50; ++i) {
        int r = Ran(max);
        ASSERT_GE(r, 1) << when << " " << max;
        ASSERT_LE(r, max) << when << " " << max;
      }
    }
  }
  int r = Ran(-5);  // not a usable maximum: 100
  EXPECT_GE(r, 1);
  EXPECT_LE(r, 100);
}

TEST_F(WindowKitTest, PollKeyDoesNotWaitAndWaitKeyDoes) {
  EXPECT_EQ(PollKey(), 0);
  backend_->FeedKeyAt(10 * 3600 + 30, 'a');
  EXPECT_EQ(WaitKey(), 'a');  // waits as long as it takes
}

// A held message stays on the bar until a key or its seconds (by the fixed
// clock); the key that ends it, bound or not, stays for the screen's next
// read, behind any typed before it.
TEST_F(WindowKitTest, HeldMessageLeavesTheKeyThatEndsIt) {
  struct Case {
    std::vector<int> typed;     // already waiting
    std::optional<int> later;   // comes 3 seconds on
    double held;                // seconds the message stayed
    std::vector<int> next;      // what the screen reads afterwards
  };
  const Case cases[] = {
      {{}, std::nullopt, 8, {}},
      {{}, 'x', 3, {'x'}},
      {{}, term::kKeyEsc, 3, {term::kKeyEsc}},
      {{}, term::kKeyF10, 3, {term::kKeyF10}},
      {{'0', '5', term::kKeyEnter}, std::nullopt, 0, {'0', '5', term::kKeyEnter}},
  };
  int fired = 0;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) { ++fired; });
  for (const Case& c : cases) {
    term::TheKeyboard().Clear();
    const double t0 = base::Clock::Seconds();
    backend_->FeedKeys(c.typed);
    if (c.later) backend_->FeedKeyAt(t0 + 3, *c.later);
    HoldMessage("Acabaram os créditos do webservice."_cp, 8, "W+/BG");
    EXPECT_EQ(base::Clock::Seconds() - t0, c.held);
    EXPECT_EQ(backend_->Text(24, 22, 35), "Acabaram os créditos do webservice."_cp);
    EXPECT_EQ(backend_->ColourAt(24, 22), "W+/BG");
    EXPECT_EQ(fired, 0);  // a bound key fires when it is read, not before
    std::vector<int> next;
    while (int k = PollKey()) next.push_back(k);
    EXPECT_EQ(next, c.next);
    fired = 0;
  }
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
}

TEST_F(WindowKitTest, MarqueeStopsAtAKeyAndPutsItBack) {
  backend_->FeedKeyAt(10 * 3600 + 0.5, 'z');
  MoveStr("ABCDEFGHIJ", 3, 5, 4, 0.2);
  EXPECT_EQ(term::TheKeyboard().Inkey(), 'z');
  std::string shown = backend_->Text(3, 5, 4);
  EXPECT_NE(shown, "ABCD");  // it moved before the key came
}

TEST_F(WindowKitTest, PrgShowsTheRunningRoutine) {
  RoutineScope scope("MAIN");
  EXPECT_EQ(Prg(), "MAIN");
  EXPECT_EQ(backend_->Text(24, 69, 10), "      MAIN");
  EXPECT_EQ(backend_->ColourAt(24, 75), "B/BG");
}

// ClearRows blanks its rectangle in the colour in force and nothing else;
// without a right column it runs to the last one.
TEST_F(WindowKitTest, ClearRowsBlanksOnlyItsRectangle) {
  for (int row = 0; row < 5; ++row) screen().Say(row, 0, std::string(80, 'x'));
  screen().SetColor("W+/B");
  ClearRows(1, 2, 5, 9);
  EXPECT_EQ(backend_->Text(0, 0, 12), "xxxxxxxxxxxx");
  EXPECT_EQ(backend_->Text(1, 0, 12), "xxxxx     xx");
  EXPECT_EQ(backend_->Text(2, 0, 12), "xxxxx     xx");
  EXPECT_EQ(backend_->ColourAt(1, 5), "W+/B");
  EXPECT_EQ(backend_->Text(3, 0, 12), "xxxxxxxxxxxx");
  ClearRows(3, 3, 70);
  EXPECT_EQ(backend_->Text(3, 66, 14), "xxxx          ");
  EXPECT_EQ(backend_->Text(4, 0, 80), std::string(80, 'x'));
}

// Desktop names the screen and hands CMAINTITLE and the name to the
// registered DESKTOP; CallDesktop leaves CPROGRAMA alone; neither fails
// when DESKTOP is not registered.
TEST_F(WindowKitTest, DesktopNamesTheScreenAndCallsTheRegisteredDesktop) {
  auto& interpreter = expr::Interpreter::Get();
  interpreter.names().Assign("CMAINTITLE", expr::Value::Text("TITLE"));
  interpreter.names().Assign("CPROGRAMA", expr::Value::Text("BEFORE"));
  CallDesktop("NONE");  // not registered: nothing happens
  EXPECT_EQ(interpreter.names().Text("CPROGRAMA"), "BEFORE");

  std::vector<std::string> calls;
  interpreter.registry().Register(
      "DESKTOP", [&calls](expr::Args a) -> Result<expr::Value> {
        calls.push_back(expr::Arg(a, 0).text() + "|" + expr::Arg(a, 1).text());
        return expr::Value();
      });
  CallDesktop("ONLY THE FRAME");
  EXPECT_EQ(interpreter.names().Text("CPROGRAMA"), "BEFORE");
  Desktop("CADASTRO");
  EXPECT_EQ(interpreter.names().Text("CPROGRAMA"), "CADASTRO");
  EXPECT_EQ(calls, (std::vector<std::string>{"TITLE|ONLY THE FRAME",
                                             "TITLE|CADASTRO"}));
}

}  // namespace
}  // namespace vendarim::ui
