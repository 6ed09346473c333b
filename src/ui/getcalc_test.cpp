// The right-to-left numeric reader: typed keys against the value shown.

#include "ui/getcalc.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/edit_buffer.h"
#include "tui/read.h"

namespace vendarim::ui {
namespace {

using expr::Value;

// One typing case: the starting value, the picture, the keys typed before the Enter the test adds,
// and the trimmed field text expected afterwards.
struct Case {
  Value start;
  std::string picture;
  std::vector<int> keys;
  std::string shown;  // trimmed text of the field after the keys
};

// Strips leading and trailing blanks only; an all-blank string gives "".
std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(' ');
  size_t e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

TEST(GetCalcTest, DigitsEnterFromTheRight) {
  const int kBs = term::kKeyBackspace;
  const std::string kMoney = "@E 99,999,999.99";
  const Value zero = Value::Number(0, 11, 2);
  // The case 1, '-', 'A', 2 shows the minus and the letter dropped mid-entry, so the result is
  // still 0,12. Typing 5 on 1234567.89 shifts the whole value one digit left. The text cases show
  // '.' accepted only once and Backspace shifting the text right.
  const std::vector<Case> cases = {
      {zero, kMoney, {'1'}, "0,01"},
      {zero, kMoney, {'1', '2'}, "0,12"},
      {zero, kMoney, {'1', '2', '3'}, "1,23"},
      {zero, kMoney, {'1', '2', '3', '4'}, "12,34"},
      {zero, kMoney, {'1', '2', '3', '4', kBs}, "1,23"},
      {zero, kMoney, {'1', '2', '3', '4', term::kKeyDel}, "1,23"},
      {zero, kMoney, {'1', '-', 'A', '2'}, "0,12"},
      {Value::Number(1234567.89, 11, 2), kMoney, {'5'}, "12.345.678,95"},
      {Value::Number(0, 6, 0), "@R 999999", {'4', '2'}, "42"},
      {Value::Number(0, 6, 0), "@R 999999", {'4', '2', kBs}, "4"},
      {Value::Number(42, 6, 0), "@R 999999", {term::kKeyCtrlU}, "42"},
      {Value::Text("      "), "", {'1', '.', '5', '.'}, "1.5"},
      {Value::Text("   123"), "", {kBs}, "12"},
  };
  term::HeadlessBackend& backend = term::InstallHeadless();
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 36000);
  // Each case is a one-field form read to its end. The cases share the headless screen, which is
  // cleared first.
  for (const auto& c : cases) {
    term::TheScreen().Clear();
    Value v = c.start;
    tui::Get get(5, 10, tui::BindValue(&v), "V");
    get.SetPicture(c.picture);
    get.SetReader(GetCalc);
    tui::AddGet(std::move(get));
    std::vector<int> keys = c.keys;
    // The closing Enter makes Read return.
    keys.push_back(term::kKeyEnter);
    backend.FeedKeys(keys);
    tui::Read();
    // The drawn text is compared, not v, so the picture's separators and decimal comma are part of
    // the check.
    std::string shown = Trim(backend.Text(5, 10, 20));
    EXPECT_EQ(shown, c.shown)
        << c.picture << " after " << c.keys.size() << " keys";
  }
}

// Nothing is typed, so the value must stay 12.5. The bound routine must run exactly once even
// though the reader assigns and resets around it.
TEST(GetCalcTest, BoundKeyRunsOnceAndLeavesTheValue) {
  term::HeadlessBackend& backend = term::InstallHeadless();
  int runs = 0;
  // F6 is bound only for this test and unbound after the read, so later tests never run it.
  term::TheKeyboard().SetKey(term::kKeyF6, [&](int) { ++runs; });
  Value v = Value::Number(12.5, 11, 2);
  tui::Get get(5, 10, tui::BindValue(&v), "V");
  get.SetPicture("@E 99,999,999.99");
  get.SetReader(GetCalc);
  tui::AddGet(std::move(get));
  backend.FeedKeys({term::kKeyF6, term::kKeyEnter});
  tui::Read();
  term::TheKeyboard().SetKey(term::kKeyF6, {});
  EXPECT_EQ(runs, 1);
  EXPECT_DOUBLE_EQ(v.number(), 12.5);
}

// The keys that leave the field, on a form of three numeric fields read
// with GETCALC (A, B, then C, left at 0): each case types its keys and
// ends the form; every
// key is read, and the values are those the form kept. A field whose
// entry condition fails is passed over; a failed validation keeps the
// field in edit; Esc undoes and ends only while the Esc setting is on.
TEST(GetCalcTest, KeysThatLeaveTheField) {
  const int kEnter = term::kKeyEnter;
  // "Up": 1 and Enter store A = 1 and move to B. Up returns to A, where 3 appends to give 13, and
  // B keeps 0. "Ctrl+Home": A = 1 and B = 2 are entered, Ctrl+Home jumps back from C to A, and 3
  // makes A 13. Three Enters end the form.
  struct Exit {
    const char* name;
    std::vector<int> keys;
    // "A refused below 10": 4 fails A's validation, so A stays in edit. 2 then makes 42, which
    // passes. 8 goes to B, and two Enters end the form.
    double a, b;
    bool a_enters = true;      // A's entry condition
    // With the setting off, Esc does nothing, so 5 stays and the three Enters walk through A, B
    // and C. "A passed over" sends 4 straight to B.
    bool escape = true;        // the form's Esc setting
    double a_at_least = 0;     // A's validation: A >= this
  } cases[] = {
      {"Down", {'1', term::kKeyDown, '2', kEnter, kEnter}, 1, 2},
      {"Tab", {'1', term::kKeyTab, '2', kEnter, kEnter}, 1, 2},
      {"Enter", {'1', kEnter, '2', kEnter, kEnter}, 1, 2},
      {"Up", {'1', kEnter, term::kKeyUp, '3', kEnter, kEnter, kEnter}, 13, 0},
      {"Shift+Tab",
       {'1', kEnter, term::kKeyShiftTab, '3', kEnter, kEnter, kEnter}, 13, 0},
      {"Ctrl+Home",
       {'1', kEnter, '2', kEnter, term::kKeyCtrlHome, '3', kEnter, kEnter,
        kEnter},
       13, 2},
      {"PgDn", {'7', term::kKeyPgDn}, 7, 0},
      {"PgUp", {'7', term::kKeyPgUp}, 7, 0},
      {"Ctrl+W", {'7', term::kKeyCtrlW}, 7, 0},
      {"Esc", {'5', term::kKeyEsc}, 0, 0},
      {"Esc with the setting off",
       {'5', term::kKeyEsc, kEnter, kEnter, kEnter}, 5, 0, true, false},
      {"A passed over", {'4', kEnter, kEnter}, 0, 4, false},
      {"A refused below 10", {'4', kEnter, '2', kEnter, '8', kEnter, kEnter},
       42, 8, true, true, 10},
  };
  term::HeadlessBackend& backend = term::InstallHeadless();
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 36000);
  for (const Exit& c : cases) {
    SCOPED_TRACE(c.name);
    term::TheScreen().Clear();
    // The Esc setting is global, so each case sets it, and it is turned back on after the loop.
    tui::TheSettings().escape = c.escape;
    Value a = Value::Number(0, 3, 0), b = Value::Number(0, 3, 0),
          c3 = Value::Number(0, 3, 0);
    tui::Get get_a(5, 10, tui::BindValue(&a), "A");
    get_a.SetPicture("@R 999");
    get_a.SetReader(GetCalc);
    const bool enters = c.a_enters;
    // The condition and validation capture copies of the case's values, not the loop variable.
    get_a.SetWhen([enters](tui::Get&) { return enters; });
    const double least = c.a_at_least;
    get_a.SetValid([least](tui::Get& g) {
      auto v = g.edit().Value();
      return v.ok() && v->number() >= least;
    });
    tui::AddGet(std::move(get_a));
    tui::Get get_b(6, 10, tui::BindValue(&b), "B");
    get_b.SetPicture("@R 999");
    get_b.SetReader(GetCalc);
    tui::AddGet(std::move(get_b));
    tui::Get get_c(7, 10, tui::BindValue(&c3), "C");
    get_c.SetPicture("@R 999");
    get_c.SetReader(GetCalc);
    tui::AddGet(std::move(get_c));
    backend.FeedKeys(c.keys);
    tui::Read();
    // Every key must be consumed; a leftover key means the form ended before the case expected.
    EXPECT_EQ(backend.PendingKeys(), 0);
    // Clears the keyboard queue so nothing carries over into the next case.
    term::TheKeyboard().Clear();
    EXPECT_EQ(a.number(), c.a);
    EXPECT_EQ(b.number(), c.b);
    EXPECT_EQ(c3.number(), 0);
  }
  tui::TheSettings().escape = true;
}

// The minus comes first and is refused, so 5 and five 0s build a positive 5000,00. The refusal
// text must appear on row 24.
TEST(GetCalcTest, AMinusIsRefusedWithAMessage) {
  term::HeadlessBackend& backend = term::InstallHeadless();
  Value v = Value::Number(0, 11, 2);
  tui::Get get(5, 10, tui::BindValue(&v), "V");
  get.SetPicture("@E 99,999,999.99");
  get.SetReader(GetCalc);
  tui::AddGet(std::move(get));
  backend.FeedKeys({'-', '5', '0', '0', '0', '0', '0', term::kKeyEnter});
  tui::Read();
  EXPECT_DOUBLE_EQ(v.number(), 5000.0);
  EXPECT_NE(backend.Text(24, 0, 80).find(base::Utf8ToCp850("Valor negativo não é aceito.")),
            std::string::npos);
}

}  // namespace
}  // namespace vendarim::ui
