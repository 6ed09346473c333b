#include "tui/memoedit.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"

namespace vendarim::tui {
namespace {

class MemoTest : public testing::Test {
 protected:
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    TheSettings() = Settings{};
    TheSettings().insert = true;
  }
  void Keys(const std::vector<int>& keys) { backend_->FeedKeys(keys); }
  void Type(std::string_view text) { backend_->FeedText(text); }
  term::HeadlessBackend* backend_ = nullptr;
};

const std::string kSoft = std::string(1, kSoftReturn) + "\n";

TEST_F(MemoTest, TypingWrapsAtTheWidthAndSaves) {
  // 10 columns wide.
  Type("the quick brown fox jumps");
  Keys({term::kKeyCtrlW});
  MemoResult r = MemoEdit("", 5, 2, 9, 11);
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.text, "the quick" + kSoft + "brown fox" + kSoft + "jumps");
  EXPECT_EQ(backend_->Text(5, 2, 10), "the quick ");
  EXPECT_EQ(backend_->Text(6, 2, 10), "brown fox ");
  EXPECT_EQ(backend_->Text(7, 2, 10), "jumps     ");
}

TEST_F(MemoTest, SoftReturnsAreListedApartFromTypedBytes) {
  // "ì" is byte 141 in code page 850, the same byte as the soft return:
  // only the listed offsets are wrap points.
  const std::string i_grave(1, static_cast<char>(141));
  Type("aqu" + i_grave + " quick brown " + i_grave);
  Keys({term::kKeyCtrlW});
  MemoResult r = MemoEdit("", 5, 2, 9, 11);
  EXPECT_EQ(r.text,
            "aqu" + i_grave + kSoft + "quick" + kSoft + "brown " + i_grave);
  EXPECT_EQ(r.soft_returns, (std::vector<size_t>{4, 11}));
  // Esc gives the original and no wrap points.
  Type("x");
  Keys({term::kKeyEsc});
  EXPECT_TRUE(MemoEdit("a b c d e f g h i j k", 5, 2, 9, 6).soft_returns.empty());
}

TEST_F(MemoTest, HardLinesAndEditingKeys) {
  Keys({term::kKeyDown, term::kKeyEnd});
  Type("!");
  Keys({term::kKeyCtrlPgUp, term::kKeyDel, term::kKeyEnter});
  Keys({term::kKeyCtrlW});
  MemoResult r = MemoEdit("abc\r\ndef", 0, 0, 4, 39);
  EXPECT_EQ(r.text, "\r\nbc\r\ndef!");
  // Backspace at the start of a line joins it to the one above.
  Keys({term::kKeyDown, term::kKeyBackspace, term::kKeyCtrlW});
  EXPECT_EQ(MemoEdit("ab\r\ncd", 0, 0, 4, 39).text, "abcd");
  // Overwrite mode types over.
  TheSettings().insert = false;
  Type("XY");
  Keys({term::kKeyCtrlW});
  EXPECT_EQ(MemoEdit("abcd", 0, 0, 4, 39).text, "XYcd");
}

TEST_F(MemoTest, EscKeepsTheOriginal) {
  Type("changed");
  Keys({term::kKeyEsc});
  MemoResult r = MemoEdit("original text", 0, 0, 4, 39);
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.text, "original text");
}

TEST_F(MemoTest, SoftReturnsInTheGivenTextAreBlanks) {
  Keys({term::kKeyCtrlW});
  MemoResult r = MemoEdit("aaaa" + kSoft + "bbbb", 0, 0, 4, 39);
  EXPECT_EQ(r.text, "aaaa bbbb");  // wrapped anew at 40 columns
}

TEST_F(MemoTest, ReadOnlyScrollsAndIgnoresTyping) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "line " + std::to_string(i) + "\r\n";
  MemoOptions o;
  o.editable = false;
  Type("xyz");
  Keys({term::kKeyCtrlPgDn, term::kKeyEsc});
  MemoResult r = MemoEdit(text, 0, 0, 2, 20, o);
  EXPECT_EQ(r.text, text);
  EXPECT_EQ(backend_->Text(1, 0, 7), "line 10");
}

// The status-line routine of the mail screens: Alt+S becomes save-and-end,
// the changed flag follows the mode, Esc is left to the default action.
TEST_F(MemoTest, UserRoutineMapsKeysAndSeesChanges) {
  std::vector<MemoMode> modes;
  int inits = 0;
  MemoOptions o;
  o.routine = [&](MemoMode mode, int line, int col) {
    modes.push_back(mode);
    if (mode == MemoMode::kInit) {
      ++inits;
      if (TheSettings().insert) return term::kKeyIns;  // insert off
      return kMemoDefault;
    }
    if (mode == MemoMode::kIdle) {
      term::TheScreen().Say(24, 2, "[Lin: " + std::to_string(line) +
                                       " Col: " + std::to_string(col) + "]");
      return kMemoDefault;
    }
    if (term::TheKeyboard().LastKey() == term::kKeyAltS) return term::kKeyAltW;
    if (term::TheKeyboard().LastKey() == term::kKeyF2) return kMemoIgnore;
    return kMemoDefault;
  };
  Type("Z");
  Keys({term::kKeyF2, term::kKeyAltS});
  MemoResult r = MemoEdit("abc", 0, 0, 4, 39, o);
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.text, "Zbc");  // insert was switched off by the routine
  EXPECT_EQ(inits, 2);
  EXPECT_EQ(modes.back(), MemoMode::kKeyChanged);

  // Nothing typed yet: idle draws the position; the clerk's Esc, a second
  // later, comes unchanged.
  modes.clear();
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 36000);
  backend_->FeedKeyAt(36001, term::kKeyEsc);
  MemoResult esc = MemoEdit("abc", 0, 0, 4, 39, o);
  base::Clock::UseSystem();
  EXPECT_FALSE(esc.saved);
  EXPECT_EQ(modes.back(), MemoMode::kKeyUnchanged);
  EXPECT_EQ(backend_->Text(24, 2, 15), "[Lin: 1 Col: 0]");
}

}  // namespace
}  // namespace vendarim::tui
