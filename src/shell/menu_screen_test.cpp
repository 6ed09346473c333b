// The main menu's screen: every menu's framed window where it stands, and
// the picture under the main menu on its rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp850.h"
#include "runtime/frame.h"
#include "shell/menu.h"
#include "shell/menu_test_util.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::shell {
namespace {

using testing::MenuFixture;

struct Window {
  const char* path;  // keys typed from the main menu
  int top, left, bottom, right;
};

// Each menu's window, as (top, left, bottom, right).
const Window kWindows[] = {
    {"", 3, 1, 12, 20},      {"1", 3, 19, 16, 50},    {"2", 4, 19, 7, 35},
    {"3", 5, 19, 9, 43},     {"4", 6, 19, 10, 42},    {"5", 7, 19, 15, 41},
    {"52", 9, 40, 12, 57},   {"57", 13, 40, 17, 61},  {"6", 8, 19, 22, 37},
    {"61", 9, 36, 13, 53},   {"611", 9, 52, 12, 67},  {"62", 10, 36, 13, 53},
    {"63", 10, 36, 13, 59},  {"64", 12, 36, 16, 62},  {"6B", 11, 36, 20, 59},
    {"8", 11, 19, 20, 39},
};

std::string Repeat(const char* glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

TEST_F(MenuFixture, EveryMenuWindowIsFramedAtItsCorners) {
  for (const Window& w : kWindows) {
    SCOPED_TRACE(std::string("menu \"") + w.path + "\"");
    snapshots_.clear();
    Keys(w.path);
    Keys({term::kKeyF12});
    // Esc for every menu open (a report sub-menu returns to Relatórios).
    std::string path = w.path;
    size_t open = path.starts_with("6") ? std::min<size_t>(path.size(), 2) : path.size();
    Keys(std::vector<int>(open + 1, term::kKeyEsc));
    RunMainMenu();
    ASSERT_EQ(snapshots_.size(), 1u);
    const testing::Snapshot& s = snapshots_[0];
    const int inner = w.right - w.left - 1;
    auto text = [&](int row, int col, int len) { return base::Cp850ToUtf8(s.Text(row, col, len)); };
    EXPECT_EQ(text(w.top, w.left, inner + 2), "┌" + Repeat("─", inner) + "┐");
    EXPECT_EQ(text(w.bottom, w.left, inner + 2), "└" + Repeat("─", inner) + "┘");
    for (int r = w.top + 1; r < w.bottom; ++r) {
      EXPECT_EQ(text(r, w.left, 1), "│") << "row " << r;
      EXPECT_EQ(text(r, w.right, 1), "│") << "row " << r;
    }
    EXPECT_EQ(backend_->PendingKeys(), 0);
  }
}

// The picture is drawn from row 2 of the cleared area: rows 9 to 20, from
// column 0, partly under the main menu's window and its shadow.
TEST_F(MenuFixture, MainMenuPictureStandsOnRowsNineToTwenty) {
  Keys({term::kKeyF12, term::kKeyEsc});
  RunMainMenu();
  ASSERT_EQ(snapshots_.size(), 1u);
  const testing::Snapshot menu = snapshots_[0];

  // The picture alone, drawn as the menu draws it on an empty screen.
  term::Screen& screen = term::TheScreen();
  screen.SetColor("W+/W");
  screen.Clear();
  screen.SetPos(2, 0);
  runtime::Taviro();
  for (int r = 2; r <= 22; ++r) {
    EXPECT_EQ(menu.Text(r, 23, 57), backend_->Text(r, 23, 57)) << "row " << r;
  }
  EXPECT_NE(menu.Text(9, 23, 57).find_first_not_of(' '), std::string::npos);
  EXPECT_NE(menu.Text(20, 23, 57).find_first_not_of(' '), std::string::npos);
}

}  // namespace
}  // namespace vendarim::shell
