#pragma once
// Browse: the record browser object. It draws rows of columns inside a
// rectangle and keeps a highlighted cell; it knows nothing of tables. Rows
// are reached only through the caller's movement routines:
//   skip(n)      moves the data source n rows (negative: back) and returns
//                how many it actually moved;
//   go_top()     moves to the first row;  go_bottom()  to the last row.
// The data source stands on the highlighted row whenever the browse is
// stable, and column value routines are evaluated with the source on the
// row being drawn.
//
// Layout, from the top of the rectangle: heading lines (a heading's ";"
// starts a new line), the heading separator row (when a separator is set),
// the data rows, the footing separator row, footing lines. Columns are
// separated by the column separator; frozen leading columns stay at the
// left while the others pan.
//
// Colours: a list of pairs (term/colour.h); each column draws its cells in
// pair `colours.first` and the highlighted cell in pair `colours.second`
// (default 1 and 2); headings, footings and separators use pair 1. A
// colour rectangle (ColourRect) recolours cells until the rows are read
// again (RefreshAll, or a move that scrolls the rows).
//
// Movement methods only change where the browse wants to be; Stabilize()
// moves the data source, reads the rows that need it and draws them, and
// records hit_top/hit_bottom when a move ran into an end. ForceStable()
// is the same.
//
// Columns whose width is 0 take the widest of their heading lines, footing
// lines and the value shown for the row the browse stands on when it is
// first stabilised. Nothing is drawn past the rectangle: a column wider
// than what is left of it (the first one always shows) is cut at its right
// edge, in every row (headings, separators, cells, footings, highlight).
//
// Not thread-safe. The routines must not be changed while Stabilize runs.

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "expr/value.h"
#include "term/colour.h"

namespace vendarim::tui {

struct BrowseColumn {
  std::string heading;
  std::function<expr::Value()> value;
  std::string picture;
  std::string footing;
  int width = 0;
  std::pair<int, int> colours{1, 2};
  // Separator drawn before this column (empty: the browse's separator).
  std::string separator;
};

class Browse {
 public:
  Browse(int top, int left, int bottom, int right);
  ~Browse();
  Browse(const Browse&) = delete;
  Browse& operator=(const Browse&) = delete;

  // --- Data source ---
  void SetSkip(std::function<long(long n)> skip) { skip_ = std::move(skip); }
  void SetGoTop(std::function<void()> go_top) { go_top_ = std::move(go_top); }
  void SetGoBottom(std::function<void()> go_bottom) {
    go_bottom_ = std::move(go_bottom);
  }
  // Whether the source stands on no row at all (an empty table or order,
  // or one whose last row was just taken out): the rows are then drawn
  // blank, never as a row that is not there. Without it the first row is
  // always read.
  void SetEmpty(std::function<bool()> empty) { empty_ = std::move(empty); }
  // Where the source stands (`place`, read with each row) and a way back
  // to a place read before (`go_place`, told how many rows the browse
  // believes it moves; false when the place is gone). With them a page
  // moves from the row shown at the screen's edge, so rows that others
  // add or take out between the shown ones never push the next page past
  // rows not yet shown; without them a page skips a count of rows.
  void SetPlaces(std::function<long()> place,
                 std::function<bool(long place, long rows)> go_place) {
    place_ = std::move(place);
    go_place_ = std::move(go_place);
  }

  // --- Columns and looks ---
  void AddColumn(BrowseColumn column);
  void InsertColumn(int position, BrowseColumn column);  // 1-based
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  BrowseColumn& GetColumn(int position);  // 1-based
  void SetHeadingSeparator(std::string sep);
  void SetColumnSeparator(std::string sep);
  void SetFootingSeparator(std::string sep);
  void SetColourList(std::string list);
  const std::string& colour_list() const { return colour_text_; }
  // Attribute of pair `index` (1-based) of the colour list.
  term::Attr PairAttr(int index) const;

  // --- Geometry ---
  int top() const { return top_; }
  int left() const { return left_; }
  int bottom() const { return bottom_; }
  int right() const { return right_; }
  void SetBottom(int bottom);
  void SetTop(int top);
  void SetLeft(int left);
  void SetRight(int right);
  // Recomputes the layout after columns or geometry changed; the rows are
  // read again at the next Stabilize.
  void Configure();

  // --- Moves ---
  void Down();
  void Up();
  void PageDown();
  void PageUp();
  void GoTop();
  void GoBottom();
  void Right();      // next column
  void Left();       // previous column
  void Home();       // first visible column
  void End();        // last visible column
  void PanLeft();    // shows one more column on the left, cursor stays
  void PanRight();
  void PanHome();    // first column
  void PanEnd();     // last column

  // --- State ---
  int freeze() const { return freeze_; }
  void SetFreeze(int columns);
  int col_pos() const { return col_pos_; }  // 1-based
  void SetColPos(int position);
  int row_pos() const { return row_pos_ + 1; }  // 1-based
  // Puts the highlight on data row `position` (1-based, clamped to the
  // rows of the area) while the data source stays where it is: the rows are
  // read again at the next Stabilize, the current row at that position and
  // the rows before it above it. With fewer rows before it than the
  // position asks for, it lands on the row below the last of them.
  void SetRowPos(int position);
  // Rows of the data area.
  int RowCount() const;
  bool hit_top() const { return hit_top_; }
  bool hit_bottom() const { return hit_bottom_; }
  bool stable() const { return stable_; }
  // Leftmost / rightmost visible unfrozen column (1-based).
  int LeftVisible() const { return left_visible_; }
  int RightVisible() const { return right_visible_; }

  // Colours cells: data rows `top_row`..`bottom_row` (1-based rows of the
  // data area) and columns `left_col`..`right_col` take the colour pairs
  // `colours` (first for plain cells, second for the highlighted cell).
  void ColourRect(int top_row, int left_col, int bottom_row, int right_col,
                  std::pair<int, int> colours);

  // --- Refresh ---
  void RefreshAll();      // every row is read again at the next Stabilize
  void RefreshCurrent();  // the highlighted row is read again
  void Invalidate();      // everything is redrawn (headings too)
  // Does all pending work; returns true (the browse is stable).
  bool Stabilize();
  bool ForceStable() { return Stabilize(); }
  // Draws the highlight on the current cell / removes it.
  void Hilite();
  void DeHilite();
  // Screen column where the current cell starts and its width as drawn
  // (cut to the rectangle; 0 when the column is not shown).
  int CurrentCellColumn() const;
  int CurrentCellWidth() const;
  // Screen row of the highlighted row.
  int CurrentRowScreen() const { return data_top_ + row_pos_; }

  // The browse object as text sees it (browse:REFRESHALL() ...).
  expr::Value AsObject();

 private:
  struct Row {
    std::vector<std::string> cells;
    bool present = false;
    long place = 0;
  };
  struct Override {
    int row;  // 0-based data row
    int left_col, right_col;  // 1-based columns
    std::pair<int, int> colours;
  };
  void Layout();
  void ComputeVisible();
  void MeasureWidths();
  void DrawFrame();
  void DrawRow(int r);
  void ReadRow(int r);
  std::string Cell(int column) const;
  // A visible column as drawn: its number, the screen column it starts at
  // and its width cut to the area.
  struct Placed {
    int column;
    int x;
    int width;
  };
  std::vector<Placed> Positions() const;
  std::pair<int, int> CellColours(int row, int column) const;
  std::vector<int> VisibleColumns() const;
  void EnsureColumnVisible();
  long DoSkip(long n);
  std::optional<long> PageByPlace(long want);

  int top_, left_, bottom_, right_;
  std::vector<BrowseColumn> columns_;
  std::string heading_sep_;
  std::string column_sep_ = " ";
  std::string footing_sep_;
  std::string colour_text_;
  std::vector<term::Attr> pairs_;
  std::function<long(long)> skip_;
  std::function<bool()> empty_;
  std::function<long()> place_;
  std::function<bool(long, long)> go_place_;
  std::function<void()> go_top_;
  std::function<void()> go_bottom_;

  // Layout.
  bool configured_ = false;
  bool measured_ = false;
  int heading_lines_ = 0;
  int footing_lines_ = 0;
  int data_top_ = 0;
  int data_rows_ = 1;
  int freeze_ = 0;
  int col_pos_ = 1;
  int left_visible_ = 1;
  int right_visible_ = 1;

  // Rows.
  std::vector<Row> rows_;
  int row_pos_ = 0;
  long pending_move_ = 0;  // rows still to move at the next Stabilize
  enum class Jump { kNone, kTop, kBottom } jump_ = Jump::kNone;
  bool refresh_all_ = true;
  bool refresh_current_ = false;
  bool redraw_frame_ = true;
  bool stable_ = false;
  bool hit_top_ = false;
  bool hit_bottom_ = false;
  bool hilited_ = false;
  std::vector<Override> overrides_;
  expr::Value object_;
  std::shared_ptr<Browse*> self_;  // cleared on destruction; the object's
                                   // way to know the browse is gone
};

// The Browse behind an AsObject() value, nullptr for any other value or
// when the browse is gone.
Browse* BrowseOf(const expr::Value& value);

}  // namespace vendarim::tui
