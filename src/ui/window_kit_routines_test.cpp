// The window kit as evaluated text calls it: every routine under its system
// name takes its arguments in their documented order and draws (or
// answers) exactly what the C++ call with the same values does.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/window_kit.h"

namespace vendarim::ui {
namespace {

using expr::Value;

// Short builders for the argument and result values in the case tables.
Value N(double n) { return Value::Number(n); }
Value T(const std::string& s) { return Value::Text(s); }
Value L(bool b) { return Value::Logical(b); }

// A result as "type:value" (nil, number, text and logical are all the kit
// answers).
std::string Shown(const Value& v) {
  if (v.is_number()) return "N:" + std::to_string(v.number());
  if (v.is_text()) return "C:" + v.text();
  if (v.is_logical()) return v.logical() ? "L:T" : "L:F";
  // Nil shows as "U". Any other kind of value shows as "?".
  return v.is_nil() ? "U" : "?";
}

// Each test starts with the fixed clock at 10:00, a reset interpreter and the kit registered.
// Waits and timed steps are therefore measured on a clock that moves only when a routine makes it.
class WindowKitRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 10 * 3600 is 36000 seconds after midnight, which is 10:00.
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600);
    expr::Interpreter::Get().Reset();
    RegisterWindowKit(expr::Interpreter::Get().registry());
  }
  void TearDown() override {
    // Puts the system clock back so that tests run after this one do not inherit the fixed time.
    base::Clock::UseSystem();
    expr::Interpreter::Get().Reset();
  }
  // A fresh screen with a pattern under it, so that shadows and clears
  // show; the keys are typed ahead.
  term::HeadlessBackend& Fresh(const std::vector<int>& keys) {
    // Each call installs a new headless backend, and backend_ follows the latest one. Picture
    // therefore reads the screen that the routine under test just drew on.
    term::HeadlessBackend& b = term::InstallHeadless();
    backend_ = &b;
    term::Screen& s = term::TheScreen();
    s.SetColor("GR+/B");
    // Each row is filled with its own letter: row 0 with 'a' and row 24 with 'y'. Shadows, clears
    // and restores then differ visibly from what lay underneath.
    for (int row = 0; row < 25; ++row) s.Say(row, 0, std::string(80, 'a' + row % 26));
    s.SetColor("W/N");
    // The colour W/N and the cursor at (3,4) are the starting state shared by both runs. A routine
    // that leaves either changed shows it in the picture.
    s.SetPos(3, 4);
    b.FeedKeys(keys);
    return b;
  }
  // Every cell's character and colour, the cursor, the keys left.
  static std::string Picture(const term::HeadlessBackend& b) {
    // Adding each cell's colour, the cursor, the count of unread keys and the colour in force
    // means a difference in drawing, in key use or in the colour left in force makes the two
    // pictures differ.
    std::string out = b.Dump();
    for (int row = 0; row < b.rows(); ++row) {
      for (int col = 0; col < b.cols(); ++col) out += b.ColourAt(row, col) + ";";
    }
    out += "|" + std::to_string(b.cursor_row()) + "," + std::to_string(b.cursor_col());
    out += "|" + std::to_string(b.PendingKeys());
    out += "|" + term::ColourPairText(term::TheScreen().Colour());
    return out;
  }
  term::HeadlessBackend* backend_ = nullptr;
};

TEST_F(WindowKitRoutinesTest, EachRoutineTakesItsArgumentsInOrder) {
  struct Case {
    const char* name;
    std::vector<Value> args;
    std::function<Value()> direct;
    // These keys are typed ahead before both runs. MSGBOX cases get Enter so a box with no time
    // limit ends. HOTINKEY cases get a key to read.
    std::vector<int> keys = {};
  };
  // The third TRJANELA case passes only eight arguments, so it also checks that the omitted
  // title-bar and title-colour arguments match the C++ defaults.
  const std::vector<Case> cases = {
      {"TRJANELA",
       {N(2), N(3), N(9), N(40), T("W/B"), T("TITULO"), L(true), T(""), L(false), T("W+/R")},
       [] { return L(TrJanela(2, 3, 9, 40, "W/B", "TITULO", true, "", false, "W+/R")); }},
      {"TRJANELA",
       {N(4), N(10), N(12), N(50), T("GR+/B"), T("BARRA"), L(false), T(""), L(true), T("")},
       [] { return L(TrJanela(4, 10, 12, 50, "GR+/B", "BARRA", false, "", true, "")); }},
      {"TRJANELA",
       {N(1), N(1), N(6), N(20), T("W/B"), T(""), L(false), T("*=*|*=*| ")},
       [] { return L(TrJanela(1, 1, 6, 20, "W/B", "", false, "*=*|*=*| ")); }},
      {"TRSOMBRA", {N(3), N(5), N(8), N(30)}, [] {
         TrSombra(3, 5, 8, 30);
         return Value();
       }},
      {"TRSOMBRA", {N(3), N(5), N(8), N(30), L(true)}, [] {
         TrSombra(3, 5, 8, 30, true);
         return Value();
       }},
      {"DESKBOXCOR", {N(2), N(4), N(10), N(44), T("W+/B"), T("N/B")}, [] {
         DeskBoxCor(2, 4, 10, 44, "W+/B", "N/B");
         return Value();
       }},
      {"WIN", {N(2), N(4), N(10), N(44), T("JANELA"), T("W+/B"), T("N/B"), T("GR+/B")}, [] {
         Win(2, 4, 10, 44, "JANELA", "W+/B", "N/B", "GR+/B");
         return Value();
       }},
      {"FRAMECOR",
       {N(2), N(4), N(10), N(44), T("QUADRO"), N(2), T("W+/B"), T("N/B"), T("GR+/B")},
       [] {
         FrameCor(2, 4, 10, 44, "QUADRO", 2, "W+/B", "N/B", "GR+/B");
         return Value();
       }},
      {"FRAMECOR", {N(2), N(4), N(10), N(44), T("QUADRO")}, [] {
         FrameCor(2, 4, 10, 44, "QUADRO", 1);
         return Value();
       }},
      {"MSGBOX", {T("Aviso ao usuario"), T("ALERTA"), T("W+/R"), T("GR+/B"), N(0), L(true)},
       [] {
         MsgBox("Aviso ao usuario", "ALERTA", "W+/R", "GR+/B", 0, true);
         return Value();
       },
       {term::kKeyEnter}},
      {"MSGBOX",
       {Value::ArrayOf({T("linha um"), T("linha dois mais longa")}), T("LISTA"), T("W+/R"),
        T("GR+/B"), N(0), L(true)},
       [] {
         MsgBox(std::vector<std::string>{"linha um", "linha dois mais longa"}, "LISTA", "W+/R",
                "GR+/B", 0, true);
         return Value();
       },
       {term::kKeyEnter}},
      {"MSG", {T("dica"), T("GR+/R")}, [] { return T(Msg("dica", "GR+/R")); }},
      {"MSGRODA", {T("Gravando"), T("W+/G")}, [] { return L(MsgRoda("Gravando", "W+/G")); }},
      {"MOVESTR", {T("TEXTO QUE ANDA NA TELA"), N(5), N(7), N(8), N(0.5)}, [] {
         MoveStr("TEXTO QUE ANDA NA TELA", 5, 7, 8, 0.5);
         return Value();
       }},
      {"HOTINKEY", {}, [] { return N(PollKey()); }, {'x'}},
      {"HOTINKEY", {N(0)}, [] { return N(WaitKey(0)); }, {'y'}},
  };
  for (const Case& c : cases) {
    const double start = base::Clock::Seconds();
    Fresh(c.keys);
    std::vector<Value> args = c.args;
    Result<Value> through = expr::Interpreter::Get().registry().Call(c.name, args);
    ASSERT_TRUE(through.ok()) << c.name;
    std::string drawn = Picture(*backend_);
    // This is the clock time the registry call spent, for example MOVESTR's steps of 0.5 seconds.
    const double took = base::Clock::Seconds() - start;

    // Resetting the clock to the start makes the direct call run on the same time as the registry
    // call, so timed and clock-based routines can match.
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), start);
    // A second fresh screen gives the direct call the same pattern and the same typed-ahead keys.
    Fresh(c.keys);
    Value direct = c.direct();
    EXPECT_EQ(drawn, Picture(*backend_)) << c.name;
    EXPECT_EQ(Shown(*through), Shown(direct)) << c.name;
    // The registry call and the direct call must also take the same clock time, so neither waits
    // longer than the other.
    EXPECT_DOUBLE_EQ(took, base::Clock::Seconds() - start) << c.name;
  }
}

// RAN(max) with no usable maximum (not a number, or below 1) draws from 1
// to 100.
TEST_F(WindowKitRoutinesTest, RanWithoutAUsableMaximumDrawsUpTo100) {
  // Text, nil, 0, 0.5 and -5 are each not usable as a maximum. 0.5 counts because it is below 1.
  for (const Value& max : {Value::Text("x"), Value(), N(0), N(0.5), N(-5)}) {
    // Resetting the seed starts every maximum from the same state.
    ResetRanSeed();
    int highest = 0;
    for (int i = 0; i < 50; ++i) {
      // Ran draws from the clock as well as the seed, so the fixed clock is moved between draws.
      base::Clock::Advance(0.37);
      std::vector<Value> args = {max};
      Result<Value> r = expr::Interpreter::Get().registry().Call("RAN", args);
      ASSERT_TRUE(r.ok());
      const double n = r->number();
      ASSERT_GE(n, 1) << Shown(max);
      ASSERT_LE(n, 100) << Shown(max);
      EXPECT_EQ(n, static_cast<int>(n));
      highest = std::max(highest, static_cast<int>(n));
    }
    // The clock is fixed and the seed is reset, so the draws repeat from run to run. A highest
    // value above 50 shows the range reached past 50, not a smaller maximum.
    EXPECT_GT(highest, 50) << Shown(max);
  }
}

}  // namespace
}  // namespace vendarim::ui
