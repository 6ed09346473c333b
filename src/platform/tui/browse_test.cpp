// The browse object and the simple table browser over an in-memory source
// of rows (the widgets never see a table).
#include "tui/browse.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/cp850.h"
#include "base/number.h"
#include "expr/compiler.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/table_browser.h"

namespace vendarim::tui {
namespace {

using expr::Value;
using literals::operator""_cp;

// Rows 1..n; the current row is `pos`.
struct Source {
  explicit Source(int rows) : n(rows) {}
  long Skip(long k) {
    long target = std::clamp<long>(pos + k, 1, std::max(n, 1));
    long moved = target - pos;
    pos = static_cast<int>(target);
    return n == 0 ? 0 : moved;
  }
  int n;
  int pos = 1;
};

void Attach(Browse& b, Source& src) {
  b.SetSkip([&src](long k) { return src.Skip(k); });
  b.SetGoTop([&src] { src.pos = 1; });
  b.SetGoBottom([&src] { src.pos = std::max(src.n, 1); });
}

class BrowseTest : public testing::Test {
 protected:
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    expr::Interpreter::Get().Reset();
    term::TheScreen().SetColor("W+/W,N/W+*,,,W/N");
  }
  term::HeadlessBackend* backend_ = nullptr;
};

// Eight columns of 11 columns each in a 40-column area: code, then C2..C8
// showing "c<column>-<row>".
void AddColumns(Browse& b, Source& src) {
  b.AddColumn({"CODE", [&src] { return Value::Text(base::StrZero(src.pos, 5)); },
               "99999", "", 0, {1, 2}, ""});
  for (int c = 2; c <= 8; ++c) {
    b.AddColumn({"COL" + std::to_string(c) + ";LINE2",
                 [&src, c] {
                   return Value::Text(base::StrZero(c, 1) + "-" +
                                      base::StrZero(src.pos, 5) + "    ");
                 },
                 "", c == 2 ? "TOTAL;1" : "", 0, {1, 2}, ""});
  }
}

TEST_F(BrowseTest, LayoutHeadingsSeparatorsFootings) {
  Source src(10000);
  Browse b(2, 0, 12, 39);
  Attach(b, src);
  b.SetHeadingSeparator("─┼─"_cp);
  b.SetColumnSeparator(" │ "_cp);
  b.SetFootingSeparator("─┴─"_cp);
  AddColumns(b, src);
  b.Stabilize();
  // Two heading lines, the separator, 5 data rows, separator, 2 footings.
  EXPECT_EQ(b.RowCount(), 5);
  EXPECT_EQ(backend_->Text(2, 0, 16), "CODE    COL2    ");
  EXPECT_EQ(backend_->Text(3, 8, 5), "LINE2");
  EXPECT_EQ(backend_->Text(4, 0, 10), "──────┼───"_cp);
  EXPECT_EQ(backend_->Text(5, 0, 19), "00001 │ 2-00001    "_cp);
  EXPECT_EQ(backend_->Text(9, 0, 5), "00005");
  EXPECT_EQ(backend_->Text(10, 5, 3), "─┴─"_cp);
  EXPECT_EQ(backend_->Text(11, 8, 5), "TOTAL");
  EXPECT_EQ(backend_->Text(12, 8, 1), "1");
  // The highlighted cell in the second pair, the others in the first.
  EXPECT_EQ(backend_->ColourAt(5, 0), "N+/W*");
  EXPECT_EQ(backend_->ColourAt(5, 8), "W+/W");
  EXPECT_EQ(src.pos, 1);
}

TEST_F(BrowseTest, MovesOverTenThousandRows) {
  Source src(10000);
  Browse b(0, 0, 11, 39);  // 1 heading row + 11 data rows
  Attach(b, src);
  b.AddColumn({"N", [&src] { return Value::Text(base::StrZero(src.pos, 5)); }, "99999",
               "", 0, {1, 2}, ""});
  b.Stabilize();
  EXPECT_EQ(b.RowCount(), 11);
  for (int i = 0; i < 15; ++i) {
    b.Down();
    b.Stabilize();
  }
  EXPECT_EQ(src.pos, 16);
  EXPECT_EQ(b.row_pos(), 11);
  EXPECT_EQ(backend_->Text(11, 0, 5), "00016");
  EXPECT_EQ(backend_->Text(1, 0, 5), "00006");

  b.PageDown();
  b.Stabilize();
  EXPECT_EQ(src.pos, 27);
  EXPECT_EQ(backend_->Text(11, 0, 5), "00027");

  b.GoBottom();
  b.Stabilize();
  EXPECT_EQ(src.pos, 10000);
  EXPECT_EQ(b.row_pos(), 11);
  EXPECT_EQ(backend_->Text(11, 0, 5), "10000");
  EXPECT_EQ(backend_->Text(1, 0, 5), "09990");
  b.Down();
  b.Stabilize();
  EXPECT_TRUE(b.hit_bottom());
  EXPECT_EQ(src.pos, 10000);
  b.Up();
  b.Stabilize();
  EXPECT_FALSE(b.hit_bottom());
  EXPECT_EQ(b.row_pos(), 10);

  b.GoTop();
  b.Stabilize();
  EXPECT_EQ(src.pos, 1);
  EXPECT_EQ(backend_->Text(1, 0, 5), "00001");
  b.Up();
  b.Stabilize();
  EXPECT_TRUE(b.hit_top());
  b.PageUp();
  b.Stabilize();
  EXPECT_TRUE(b.hit_top());
  EXPECT_EQ(src.pos, 1);

  // A run down the whole source one row at a time.
  int moves = 0;
  do {
    b.Down();
    b.Stabilize();
    ++moves;
  } while (!b.hit_bottom());
  EXPECT_EQ(moves, 10000);
  EXPECT_EQ(backend_->Text(11, 0, 5), "10000");
}

TEST_F(BrowseTest, FewerRowsThanTheArea) {
  Source src(3);
  Browse b(0, 0, 9, 20);
  Attach(b, src);
  b.AddColumn({"N", [&src] { return Value::Text(base::StrZero(src.pos, 3)); }, "999",
               "", 0, {1, 2}, ""});
  b.GoBottom();
  b.Stabilize();
  EXPECT_EQ(b.row_pos(), 3);
  EXPECT_EQ(backend_->Text(3, 0, 3), "003");
  EXPECT_EQ(backend_->Text(4, 0, 3), "   ");
}

TEST_F(BrowseTest, FrozenColumnsStayWhileOthersPan) {
  Source src(10000);
  Browse b(0, 0, 6, 39);
  Attach(b, src);
  b.SetColumnSeparator(" ");
  AddColumns(b, src);
  b.SetFreeze(1);
  b.Stabilize();
  EXPECT_EQ(b.LeftVisible(), 2);
  EXPECT_EQ(b.RightVisible(), 3);  // 5 + 2 x (1 + 11) = 29 of 40 columns
  for (int i = 0; i < 6; ++i) b.Right();
  b.Stabilize();
  EXPECT_EQ(b.col_pos(), 7);
  EXPECT_EQ(b.RightVisible(), 7);
  EXPECT_EQ(b.LeftVisible(), 6);
  EXPECT_EQ(backend_->Text(0, 0, 11), "CODE  COL6 ");
  EXPECT_EQ(backend_->Text(2, 0, 5), "00001");
  b.PanEnd();
  b.Stabilize();
  EXPECT_EQ(b.col_pos(), 8);
  EXPECT_EQ(backend_->Text(2, 6, 7), "7-00001");
  b.Home();  // first column (frozen ones count)
  b.Stabilize();
  EXPECT_EQ(b.col_pos(), 1);
  b.PanHome();
  b.Stabilize();
  EXPECT_EQ(b.LeftVisible(), 2);
  b.PanRight();
  b.Stabilize();
  EXPECT_EQ(b.LeftVisible(), 3);
  EXPECT_EQ(b.col_pos(), 1);  // a frozen column stays current
  b.PanLeft();
  b.Stabilize();
  EXPECT_EQ(b.LeftVisible(), 2);
  // Frozen through row moves over the whole source.
  b.GoBottom();
  b.Stabilize();
  EXPECT_EQ(backend_->Text(4, 0, 5), "10000");  // footings below
}

// A first column wider than its area, inside a window: every row of the
// window (headings, separators, cells, footings, the highlight) is cut at
// the area's right edge, so the window's border and everything right of it
// stay as they were, also after panning and moving.
TEST_F(BrowseTest, AColumnWiderThanTheAreaIsCutAtItsEdge) {
  term::Screen& s = term::TheScreen();
  s.Box(1, 9, 9, 30, term::SingleFrame());
  Source src(5);
  Browse b(2, 10, 8, 29);
  Attach(b, src);
  b.SetHeadingSeparator("─┼─"_cp);
  b.SetColumnSeparator(" │ "_cp);
  b.SetFootingSeparator("─┴─"_cp);
  b.AddColumn({"EMPRESA",
               [&src] {
                 return Value::Text("EMPRESA-" + base::StrZero(src.pos, 2) +
                                    " IMPRESSORA EPSON LX300");
               },
               "", "TOTAL DE IMPRESSORAS CADASTRADAS", 0, {1, 2}, ""});
  b.AddColumn({"EMULA", [] { return Value::Text("ESC/P"); }, "", "", 0, {1, 2}, ""});
  std::vector<std::vector<term::Attr>> before(11, std::vector<term::Attr>(80));
  for (int r = 0; r <= 10; ++r) {
    for (int c = 0; c < 80; ++c) before[r][c] = backend_->AttrAt(r, c);
  }
  // Rows 0 to 10 of the screen: the window (rows 1 to 9) at column 9, 22
  // wide, blanks around it.
  auto screen_rows = [](const std::vector<std::string>& inside) {
    std::vector<std::string> rows(11, std::string(80, ' '));
    rows[1].replace(9, 22, "┌────────────────────┐"_cp);
    rows[9].replace(9, 22, "└────────────────────┘"_cp);
    for (int r = 2; r <= 8; ++r) {
      rows[r].replace(9, 22, "│"_cp + inside[r - 2] + "│"_cp);
    }
    return rows;
  };
  auto check = [&](const std::vector<std::string>& inside, int lit_row, int lit_width) {
    std::vector<std::string> want = screen_rows(inside);
    for (int r = 0; r <= 10; ++r) {
      EXPECT_EQ(backend_->Text(r, 0, 80), want[r]) << "row " << r;
      for (int c = 0; c < 80; ++c) {
        if (c >= 10 && c <= 29) continue;
        EXPECT_EQ(backend_->AttrAt(r, c), before[r][c]) << "row " << r << " col " << c;
      }
    }
    for (int c = 10; c <= 29; ++c) {
      EXPECT_EQ(backend_->AttrAt(lit_row, c), b.PairAttr(c < 10 + lit_width ? 2 : 1))
          << "col " << c;
    }
  };
  const std::string rule = std::string(20, '\xc4');
  const std::vector<std::string> first = {
      "EMPRESA             ", rule, "EMPRESA-01 IMPRESSOR", "EMPRESA-02 IMPRESSOR",
      "EMPRESA-03 IMPRESSOR", rule, "TOTAL DE IMPRESSORAS"};
  b.Stabilize();
  {
    SCOPED_TRACE("first column");
    check(first, 4, 20);
  }
  b.Down();
  b.Stabilize();
  {
    SCOPED_TRACE("second row");
    check(first, 5, 20);
  }
  b.PanRight();
  b.Stabilize();
  {
    SCOPED_TRACE("panned to the second column");
    EXPECT_EQ(b.col_pos(), 2);
    const std::string blanks(15, ' ');
    check({"EMULA" + blanks, std::string(5, '\xc4') + blanks, "ESC/P" + blanks,
           "ESC/P" + blanks, "ESC/P" + blanks, std::string(5, '\xc4') + blanks,
           std::string(20, ' ')},
          5, 5);
  }
  b.PanLeft();
  b.Stabilize();
  {
    SCOPED_TRACE("panned back");
    EXPECT_EQ(b.col_pos(), 1);
    check(first, 5, 20);
  }
}

TEST_F(BrowseTest, ColourRectAndRefresh) {
  Source src(50);
  std::vector<std::string> names(51, "ok");
  Browse b(0, 0, 5, 30);
  Attach(b, src);
  b.SetColourList("W/B,W+/R,GR+/B");
  b.AddColumn({"A", [&src] { return Value::Text(base::StrZero(src.pos, 2)); }, "99",
               "", 0, {1, 2}, ""});
  b.AddColumn({"B", [&] { return Value::Text(names[src.pos]); }, "", "", 0,
               {1, 2}, ""});
  b.Stabilize();
  b.ColourRect(1, 1, 5, 1, {3, 1});
  EXPECT_EQ(backend_->ColourAt(2, 0), "GR+/B");
  EXPECT_EQ(backend_->ColourAt(1, 0), "W/B");  // the highlight: pair 1 now
  EXPECT_EQ(backend_->ColourAt(2, 3), "W/B");
  names[1] = "XY";
  b.RefreshCurrent();
  b.Stabilize();
  EXPECT_EQ(backend_->Text(1, 3, 2), "XY");
  b.RefreshAll();  // rows read again: the colour rectangle is gone
  b.Stabilize();
  EXPECT_EQ(backend_->ColourAt(2, 0), "W/B");
}

TEST_F(BrowseTest, ConfigureAfterNewBottom) {
  Source src(100);
  Browse b(0, 0, 10, 30);
  Attach(b, src);
  b.AddColumn({"A", [&src] { return Value::Text(base::StrZero(src.pos, 3)); }, "999",
               "", 0, {1, 2}, ""});
  b.Stabilize();
  EXPECT_EQ(b.RowCount(), 10);
  b.SetBottom(5);
  b.Stabilize();
  EXPECT_EQ(b.RowCount(), 5);
  b.GoBottom();
  b.Stabilize();
  EXPECT_EQ(backend_->Text(5, 0, 3), "100");
}

// A record that joins the end of the source (an append) is shown on the
// row the caller asks for, with the rows before it above it; the source
// does not move.
TEST_F(BrowseTest, RowPositionKeepsTheRowsBeforeTheCurrentOneInView) {
  struct Case {
    int rows;     // rows of the source
    int want;     // row asked for
    int row_pos;  // row the current record lands on
    int first;    // record shown on the first data row
  };
  auto number_column = [](Source& src) {
    return BrowseColumn{
        "N", [&src] { return Value::Text(base::StrZero(src.pos, 5)); },
        "99999", "", 0, {1, 2}, ""};
  };
  for (const Case& c :
       {Case{100, 11, 11, 90}, Case{100, 40, 11, 90}, Case{100, 4, 4, 97},
        Case{3, 11, 3, 1}, Case{100, 0, 1, 100}}) {
    SCOPED_TRACE(c.rows * 100 + c.want);
    Source src(c.rows);
    Browse b(0, 0, 11, 39);  // 1 heading row + 11 data rows
    Attach(b, src);
    b.AddColumn(number_column(src));
    b.Stabilize();
    src.pos = src.n;  // the source moved on its own, as to a new record
    b.SetRowPos(c.want);
    b.Stabilize();
    EXPECT_EQ(src.pos, c.rows);
    EXPECT_EQ(b.row_pos(), c.row_pos);
    EXPECT_EQ(backend_->Text(c.row_pos, 0, 5), base::StrZero(c.rows, 5));
    EXPECT_EQ(backend_->Text(1, 0, 5), base::StrZero(c.first, 5));
    EXPECT_EQ(backend_->ColourAt(c.row_pos, 0), "N+/W*");
  }
  // The same through the browse object's ROWPOS.
  Source src(50);
  Browse b(0, 0, 11, 39);
  Attach(b, src);
  b.AddColumn(number_column(src));
  b.Stabilize();
  src.pos = 50;
  expr::Interpreter::Get().names().SetPublic("OB", b.AsObject());
  ASSERT_TRUE(expr::Evaluate("OB:ROWPOS := OB:ROWCOUNT").ok());
  ASSERT_TRUE(expr::Evaluate("OB:FORCESTABLE()").ok());
  EXPECT_EQ(b.row_pos(), 11);
  EXPECT_EQ(backend_->Text(1, 0, 5), "00040");
  EXPECT_EQ(backend_->Text(11, 0, 5), "00050");
}

TEST_F(BrowseTest, ObjectFromText) {
  Source src(100);
  Browse b(0, 0, 10, 30);
  Attach(b, src);
  b.AddColumn({"A", [&src] { return Value::Text(base::StrZero(src.pos, 3)); }, "999",
               "", 0, {1, 2}, ""});
  b.AddColumn({"B", [] { return Value::Text("b"); }, "", "", 0, {1, 2}, ""});
  b.Stabilize();
  expr::Interpreter::Get().names().SetPublic("OB", b.AsObject());
  ASSERT_TRUE(expr::Evaluate("OB:DOWN()").ok());
  ASSERT_TRUE(expr::Evaluate("OB:COLPOS := 2").ok());
  ASSERT_TRUE(expr::Evaluate("OB:FORCESTABLE()").ok());
  EXPECT_EQ(src.pos, 2);
  EXPECT_EQ(b.col_pos(), 2);
  auto rows = expr::Evaluate("OB:ROWPOS");
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->number(), 2);
  EXPECT_FALSE(expr::Evaluate("OB:NOSUCH()").ok());
  EXPECT_EQ(BrowseOf(b.AsObject()), &b);
  EXPECT_EQ(BrowseOf(Value::Text("x")), nullptr);
}

// --- Simple table browser ---

TEST_F(BrowseTest, TableBrowserUserRoutine) {
  Source src(30);
  Browse b(9, 8, 16, 72);
  Attach(b, src);
  b.AddColumn({"CODE", [&src] { return Value::Text(base::StrZero(src.pos, 3)); },
               "999", "", 0, {1, 2}, ""});
  std::vector<BrowseMode> modes;
  std::string search;
  TableBrowserOptions o;
  o.routine = [&](BrowseMode mode, int) {
    modes.push_back(mode);
    if (mode != BrowseMode::kException) return BrowseAction::kGoOn;
    int key = term::TheKeyboard().LastKey();
    if (key == term::kKeyEnter || key == term::kKeyEsc) return BrowseAction::kEnd;
    // A quick search: digits position the source on that row.
    search.push_back(static_cast<char>(key));
    src.pos = std::clamp(std::stoi(search), 1, src.n);
    return BrowseAction::kGoOn;
  };
  backend_->FeedKeys({term::kKeyUp});
  backend_->FeedText("12");
  backend_->FeedKeys({term::kKeyDown, term::kKeyEnter});
  int key = RunTableBrowser(b, o);
  EXPECT_EQ(key, term::kKeyEnter);
  EXPECT_EQ(src.pos, 13);
  EXPECT_EQ(modes.front(), BrowseMode::kTop);  // keys waiting: no idle first
  EXPECT_EQ(std::count(modes.begin(), modes.end(), BrowseMode::kException), 3);
  // The source moved by the routine is shown after it.
  EXPECT_EQ(backend_->Text(b.CurrentRowScreen(), 8, 3), "013");

  // An empty source is reported, then the clerk's Esc ends.
  Source none(0);
  Browse e(9, 8, 16, 72);
  Attach(e, none);
  e.AddColumn({"CODE", [] { return Value::Text("   "); }, "", "", 0, {1, 2}, ""});
  modes.clear();
  o.empty = [] { return true; };
  backend_->FeedKeys({term::kKeyEsc});
  EXPECT_EQ(RunTableBrowser(e, o), term::kKeyEsc);
  EXPECT_EQ(modes.front(), BrowseMode::kEmpty);
}

TEST_F(BrowseTest, MoveKeysMoveOtherKeysAreLeftAlone) {
  Source src(100);
  Browse b(0, 0, 11, 39);
  Attach(b, src);
  AddColumns(b, src);
  b.Stabilize();
  struct Step {
    int key;
    int row;     // source row after the key
    int column;  // current column after the key
  };
  const Step steps[] = {
      {term::kKeyDown, 2, 1},       {term::kKeyPgDn, 10, 1},
      {term::kKeyUp, 9, 1},         {term::kKeyPgUp, 1, 1},
      {term::kKeyCtrlPgDn, 100, 1}, {term::kKeyCtrlPgUp, 1, 1},
      {term::kKeyRight, 1, 2},      {term::kKeyLeft, 1, 1},
      {term::kKeyCtrlEnd, 1, 8},    {term::kKeyCtrlHome, 1, 1},
      {term::kKeyEnd, 1, 3},        {term::kKeyHome, 1, 1},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(BrowseMoveKey(b, step.key)) << step.key;
    b.Stabilize();
    EXPECT_EQ(src.pos, step.row) << step.key;
    EXPECT_EQ(b.col_pos(), step.column) << step.key;
  }
  EXPECT_TRUE(BrowseMoveKey(b, term::kKeyCtrlRight));
  EXPECT_TRUE(BrowseMoveKey(b, term::kKeyCtrlLeft));
  for (int key : {term::kKeyEnter, term::kKeyEsc, int{'x'}, term::kKeyF5, 0}) {
    EXPECT_FALSE(BrowseMoveKey(b, key)) << key;
  }
}

}  // namespace
}  // namespace vendarim::tui
