/*
 * Draws a scrolling grid of rows and columns over a data source the caller moves through routines,
 * keeping a cache of read rows and a highlighted cell. Movement methods only record pending moves
 * and dirty flags. Stabilize turns them into skip, jump and place calls, rereads rows into rows_
 * and repaints. Layout fixes the data area from heading and footing lines and separators, while
 * ComputeVisible and Positions choose the columns that fit across the area; DrawFrame, DrawRow,
 * Hilite and DeHilite paint from the cache. BrowseObject exposes the same operations by name to
 * expression code through a pointer cell the destructor clears.
 */
#include "tui/browse.h"

#include <algorithm>

#include "term/screen.h"
#include "term/terminal.h"
#include "tui/edit_buffer.h"

namespace vendarim::tui {

using expr::Value;

namespace {

// Empty text gives no lines, so a column without a heading adds no heading rows; otherwise each
// ';' starts a line, so "A;" gives "A" and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t semi = text.find(';', start);
    out.push_back(text.substr(start, semi == std::string::npos
                                         ? std::string::npos
                                         : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

// Pads with spaces or truncates to exactly `width` characters; a negative width gives an empty
// string.
std::string Fit(std::string text, int width) {
  text.resize(std::max(width, 0), ' ');
  return text;
}

// The browse as text sees it: browse:REFRESHALL(), browse:COLPOS := 1 ...
class BrowseObject : public expr::Object {
 public:
  // The cell is shared with the browse, which nulls it in its destructor; every call below checks
  // it first.
  explicit BrowseObject(std::shared_ptr<Browse*> self) : self_(std::move(self)) {}
  std::string_view ClassName() const override { return "TBROWSE"; }

  // Names are compared exactly, as given. Table moves return nil, STABILIZE and FORCESTABLE both
  // stabilise, COLPOS with a numeric argument sets before it reports, and the other names only
  // read.
  Result<Value> Send(std::string_view name, expr::Args args) override {
    Browse* b = *self_;
    if (!b) return RuntimeError("TBROWSE: the browse is gone");
    struct Move {
      const char* name;
      void (Browse::*fn)();
    };
    static const Move kMoves[] = {
        {"REFRESHALL", &Browse::RefreshAll},
        {"REFRESHCURRENT", &Browse::RefreshCurrent},
        {"INVALIDATE", &Browse::Invalidate},
        {"CONFIGURE", &Browse::Configure},
        {"DOWN", &Browse::Down},
        {"UP", &Browse::Up},
        {"PAGEDOWN", &Browse::PageDown},
        {"PAGEUP", &Browse::PageUp},
        {"GOTOP", &Browse::GoTop},
        {"GOBOTTOM", &Browse::GoBottom},
        {"RIGHT", &Browse::Right},
        {"LEFT", &Browse::Left},
        {"HOME", &Browse::Home},
        {"END", &Browse::End},
        {"PANLEFT", &Browse::PanLeft},
        {"PANRIGHT", &Browse::PanRight},
        {"PANHOME", &Browse::PanHome},
        {"PANEND", &Browse::PanEnd},
        {"HILITE", &Browse::Hilite},
        {"DEHILITE", &Browse::DeHilite},
    };
    for (const Move& m : kMoves) {
      if (name == m.name) {
        (b->*m.fn)();
        return Value();
      }
    }
    if (name == "STABILIZE" || name == "FORCESTABLE") {
      return Value::Logical(b->Stabilize());
    }
    // A missing or non-numeric argument leaves the column untouched and just reports it.
    if (name == "COLPOS") {
      if (!args.empty() && args[0].is_number()) {
        b->SetColPos(static_cast<int>(args[0].number()));
      }
      return Value::Number(b->col_pos());
    }
    if (name == "ROWPOS") return Value::Number(b->row_pos());
    if (name == "ROWCOUNT") return Value::Number(b->RowCount());
    if (name == "COLCOUNT") return Value::Number(b->ColumnCount());
    if (name == "FREEZE") return Value::Number(b->freeze());
    if (name == "HITTOP") return Value::Logical(b->hit_top());
    if (name == "HITBOTTOM") return Value::Logical(b->hit_bottom());
    if (name == "STABLE") return Value::Logical(b->stable());
    if (name == "NBOTTOM") return Value::Number(b->bottom());
    if (name == "NTOP") return Value::Number(b->top());
    if (name == "NLEFT") return Value::Number(b->left());
    if (name == "NRIGHT") return Value::Number(b->right());
    return UnknownMember(name);
  }

  Status Set(std::string_view name, const Value& v) override {
    Browse* b = *self_;
    if (!b) return RuntimeError("TBROWSE: the browse is gone");
    // Every settable member takes a number; any other value is reported as an unknown member,
    // whatever the name. Fractions are truncated toward zero by the int cast.
    if (!v.is_number()) return UnknownMember(name);
    int n = static_cast<int>(v.number());
    if (name == "COLPOS") b->SetColPos(n);
    else if (name == "ROWPOS") b->SetRowPos(n);
    else if (name == "FREEZE") b->SetFreeze(n);
    else if (name == "NBOTTOM") b->SetBottom(n);
    else if (name == "NTOP") b->SetTop(n);
    else if (name == "NLEFT") b->SetLeft(n);
    else if (name == "NRIGHT") b->SetRight(n);
    else return UnknownMember(name);
    return Status::Ok();
  }

 public:
  Browse* browse() const { return *self_; }

 private:
  std::shared_ptr<Browse*> self_;
};

}  // namespace

Browse* BrowseOf(const Value& value) {
  if (!value.is_object()) return nullptr;
  // The cast tells a browse object apart from any other object a Value may hold.
  auto* obj = dynamic_cast<BrowseObject*>(value.object_ptr().get());
  return obj ? obj->browse() : nullptr;
}

// self_ is built before anything can call AsObject. The colour list starts from the screen's
// current colour setting.
Browse::Browse(int top, int left, int bottom, int right)
    : top_(top), left_(left), bottom_(bottom), right_(right),
      self_(std::make_shared<Browse*>(this)) {
  SetColourList(term::TheScreen().GetColor());
  Layout();
}

// Objects handed out by AsObject outlive the browse through the shared cell and see null from here
// on.
Browse::~Browse() { *self_ = nullptr; }

void Browse::AddColumn(BrowseColumn column) {
  columns_.push_back(std::move(column));
  Configure();
}

void Browse::InsertColumn(int position, BrowseColumn column) {
  // Out-of-range positions are clamped, so with 3 columns position 9 appends as column 4 and 0
  // inserts first.
  position = std::clamp(position, 1, ColumnCount() + 1);
  columns_.insert(columns_.begin() + (position - 1), std::move(column));
  Configure();
}

BrowseColumn& Browse::GetColumn(int position) {
  return columns_.at(std::clamp(position, 1, ColumnCount()) - 1);
}

void Browse::SetHeadingSeparator(std::string sep) {
  heading_sep_ = std::move(sep);
  Configure();
}
void Browse::SetColumnSeparator(std::string sep) {
  column_sep_ = std::move(sep);
  Configure();
}
void Browse::SetFootingSeparator(std::string sep) {
  footing_sep_ = std::move(sep);
  Configure();
}

// Each pair that fails to parse takes the screen's standard colour. Only a repaint is requested;
// the rows are not reread.
void Browse::SetColourList(std::string list) {
  colour_text_ = std::move(list);
  pairs_.clear();
  term::Attr fallback = term::TheScreen().Colour(term::kStandard);
  for (const auto& p : term::ParseColourList(colour_text_)) {
    pairs_.push_back(p.value_or(fallback));
  }
  redraw_frame_ = true;
  stable_ = false;
}

// For an index outside the list, pair 2 falls back to the screen's enhanced colour and every other
// index to standard.
term::Attr Browse::PairAttr(int index) const {
  if (index >= 1 && index <= static_cast<int>(pairs_.size())) {
    return pairs_[index - 1];
  }
  const term::Screen& s = term::TheScreen();
  return index == 2 ? s.Colour(term::kEnhanced) : s.Colour(term::kStandard);
}

void Browse::SetBottom(int bottom) { bottom_ = bottom; Configure(); }
void Browse::SetTop(int top) { top_ = top; Configure(); }
void Browse::SetLeft(int left) { left_ = left; Configure(); }
void Browse::SetRight(int right) { right_ = right; Configure(); }

// Columns already measured keep the width MeasureWidths wrote into them, so resetting measured_
// only affects columns whose width is still 0.
void Browse::Configure() {
  measured_ = false;
  Layout();
  refresh_all_ = true;
  redraw_frame_ = true;
  stable_ = false;
}

// Recomputes the vertical split. Resetting rows_ and dropping overrides means cached rows and
// colour rectangles do not survive a layout change.
void Browse::Layout() {
  heading_lines_ = 0;
  footing_lines_ = 0;
  for (const auto& c : columns_) {
    heading_lines_ = std::max<int>(heading_lines_, SplitLines(c.heading).size());
    footing_lines_ = std::max<int>(footing_lines_, SplitLines(c.footing).size());
  }
  // Example: top 2, two heading lines and a heading separator give data_top_ 5; with bottom 20,
  // one footing line and no footing separator, the data ends at 19, giving 15 rows.
  data_top_ = top_ + heading_lines_ + (heading_sep_.empty() ? 0 : 1);
  int data_bottom = bottom_ - footing_lines_ - (footing_sep_.empty() ? 0 : 1);
  // At least one data row even when headings and footings fill the rectangle.
  data_rows_ = std::max(data_bottom - data_top_ + 1, 1);
  rows_.assign(data_rows_, Row{});
  // Keeps the highlight inside a data area that has shrunk.
  row_pos_ = std::min(row_pos_, data_rows_ - 1);
  overrides_.clear();
  configured_ = true;
  freeze_ = std::clamp(freeze_, 0, ColumnCount());
  col_pos_ = std::clamp(col_pos_, 1, std::max(ColumnCount(), 1));
  left_visible_ = std::max(left_visible_, freeze_ + 1);
  ComputeVisible();
}

int Browse::RowCount() const { return data_rows_; }

// Widths come from headings, footings and the value of the row the source stands on now, with a
// minimum of 1, and are written into the column.
void Browse::MeasureWidths() {
  for (int i = 0; i < ColumnCount(); ++i) {
    BrowseColumn& c = columns_[i];
    if (c.width > 0) continue;
    int w = 1;
    for (const auto& l : SplitLines(c.heading)) w = std::max<int>(w, l.size());
    for (const auto& l : SplitLines(c.footing)) w = std::max<int>(w, l.size());
    w = std::max<int>(w, Cell(i + 1).size());
    c.width = w;
  }
  measured_ = true;
  ComputeVisible();
}

// Evaluates the column's value routine with the source wherever it currently stands. No routine or
// a nil value gives an empty cell; otherwise EditBuffer::Display formats the value with the
// column's picture.
std::string Browse::Cell(int column) const {
  const BrowseColumn& c = columns_[column - 1];
  Value v = c.value ? c.value() : Value();
  if (v.is_nil()) return std::string();
  return EditBuffer::Display(v, c.picture);
}

// Frozen columns take space first, then unfrozen ones from left_visible_ while they fit. Each
// column after the first also needs the separator width, and the very first always counts.
// Example: width 20, separator 1, columns 8 wide: 8, then 17, then 26 > 20, so right_visible_
// stays 2.
void Browse::ComputeVisible() {
  int n = ColumnCount();
  if (n == 0) {
    left_visible_ = right_visible_ = 1;
    return;
  }
  int avail = right_ - left_ + 1;
  int used = 0;
  bool first = true;
  auto fits = [&](int col) {
    int w = std::max(columns_[col - 1].width, 1);
    int need = w + (first ? 0 : static_cast<int>(column_sep_.size()));
    if (!first && used + need > avail) return false;
    used += need;
    first = false;
    return true;
  };
  for (int i = 1; i <= freeze_; ++i) fits(i);
  // The lower bound is min(freeze_ + 1, n) so that with every column frozen left_visible_ still
  // stays within 1..n.
  left_visible_ = std::clamp(left_visible_, std::min(freeze_ + 1, n), n);
  right_visible_ = left_visible_;
  for (int i = left_visible_; i <= n; ++i) {
    if (!fits(i)) break;
    right_visible_ = i;
  }
}

// Frozen columns first, then the panned range. When all columns are frozen the second loop starts
// past right_visible_, so no column appears twice.
std::vector<int> Browse::VisibleColumns() const {
  std::vector<int> cols;
  for (int i = 1; i <= std::min(freeze_, ColumnCount()); ++i) cols.push_back(i);
  for (int i = std::max(left_visible_, freeze_ + 1); i <= right_visible_; ++i) {
    cols.push_back(i);
  }
  return cols;
}

std::vector<Browse::Placed> Browse::Positions() const {
  std::vector<Placed> out;
  int x = left_;
  bool first = true;
  for (int c : VisibleColumns()) {
    if (!first) x += static_cast<int>(column_sep_.size());
    // A column that would start past the right edge, together with every column after it, is left
    // out.
    if (x > right_) break;
    int width = std::max(columns_[c - 1].width, 1);
    // A column wider than what is left of the area is cut at its edge.
    out.push_back({c, x, std::min(width, right_ - x + 1)});
    x += width;
    first = false;
  }
  return out;
}

void Browse::EnsureColumnVisible() {
  int n = ColumnCount();
  if (n == 0) return;
  col_pos_ = std::clamp(col_pos_, 1, n);
  // Frozen columns are always on screen, so no pan is needed.
  if (col_pos_ <= freeze_) return;
  if (col_pos_ < left_visible_) {
    left_visible_ = col_pos_;
    ComputeVisible();
    redraw_frame_ = true;
  }
  // Pans one column at a time until the cursor column fits. The guard on left_visible_ ends the
  // loop once the cursor column is the leftmost unfrozen one, even if it alone overflows.
  while (col_pos_ > right_visible_ && left_visible_ < col_pos_) {
    ++left_visible_;
    ComputeVisible();
    redraw_frame_ = true;
  }
}

// With no skip routine, or a zero count, nothing is called and 0 rows moved is reported.
long Browse::DoSkip(long n) { return skip_ && n != 0 ? skip_(n) : 0; }

// A page from the row shown at the screen's edge: the row past the last
// one shown (before the first one, upwards) and on by the highlight's row,
// which is where a skip of a page lands when nobody changed the rows shown.
// Returns the rows moved as the screen counts them (with nothing past the
// edge, the source stays on the edge row, as a skip would), or nullopt
// where the page must be skipped by count (no places, a screen not full,
// a place gone).
std::optional<long> Browse::PageByPlace(long want) {
  // Places are used only when both routines are set and every row, the highlighted one included,
  // was read.
  if (!place_ || !go_place_ || !rows_[row_pos_].present) return std::nullopt;
  for (const Row& row : rows_) {
    if (!row.present) return std::nullopt;
  }
  const bool down = want > 0;
  const int edge = down ? data_rows_ - 1 : 0;
  const long to_edge = edge - row_pos_;
  // Returns the source from the highlighted row to the edge row's place. Example: 10 rows,
  // highlight 3, down: to_edge 6 and beyond 4, for a total of 10. Going up gives -3 and -7. At the
  // data's end the skip gives 0 and the result is just to_edge.
  if (!go_place_(rows_[edge].place, to_edge)) return std::nullopt;
  const long beyond = down ? row_pos_ + 1 : -(data_rows_ - row_pos_);
  return to_edge + DoSkip(beyond);
}

// --- Moves ---

void Browse::Down() { pending_move_ += 1; stable_ = false; }
// Down and Up add to pending_move_, so several calls before Stabilize move by their sum.
void Browse::Up() { pending_move_ -= 1; stable_ = false; }
// A page is exactly data_rows_ rows; Stabilize treats only ±data_rows_ as a page that may go by
// places.
void Browse::PageDown() { pending_move_ += data_rows_; stable_ = false; }
void Browse::PageUp() { pending_move_ -= data_rows_; stable_ = false; }
// A jump drops any rows still pending; GoBottom does the same.
void Browse::GoTop() {
  jump_ = Jump::kTop;
  pending_move_ = 0;
  stable_ = false;
}
void Browse::GoBottom() {
  jump_ = Jump::kBottom;
  pending_move_ = 0;
  stable_ = false;
}

// Column moves take effect at once, through SetColPos, which also pans.
void Browse::Right() {
  if (col_pos_ < ColumnCount()) SetColPos(col_pos_ + 1);
}
void Browse::Left() {
  if (col_pos_ > 1) SetColPos(col_pos_ - 1);
}
// With frozen columns Home goes to column 1; otherwise it goes to the leftmost panned column.
void Browse::Home() { SetColPos(freeze_ > 0 ? 1 : left_visible_); }
void Browse::End() { SetColPos(right_visible_); }

void Browse::PanLeft() {
  if (left_visible_ > freeze_ + 1) {
    --left_visible_;
    ComputeVisible();
    // If the extra left column pushed the cursor's column off the right, the cursor moves to the
    // last visible column.
    if (col_pos_ > freeze_ && col_pos_ > right_visible_) col_pos_ = right_visible_;
    redraw_frame_ = true;
    stable_ = false;
  }
}

// Only pans while columns remain past the right edge. A cursor left behind on the left is pulled
// to the new first unfrozen column.
void Browse::PanRight() {
  if (right_visible_ < ColumnCount()) {
    ++left_visible_;
    ComputeVisible();
    if (col_pos_ > freeze_ && col_pos_ < left_visible_) col_pos_ = left_visible_;
    redraw_frame_ = true;
    stable_ = false;
  }
}

void Browse::PanHome() {
  left_visible_ = freeze_ + 1;
  ComputeVisible();
  col_pos_ = 1;
  redraw_frame_ = true;
  stable_ = false;
}

void Browse::PanEnd() { SetColPos(ColumnCount()); }

void Browse::SetColPos(int position) {
  if (ColumnCount() == 0) return;
  // DeHilite finds the lit cell through col_pos_, so it must run before col_pos_ changes or the
  // old cell would stay highlighted.
  if (hilited_) DeHilite();
  col_pos_ = std::clamp(position, 1, ColumnCount());
  EnsureColumnVisible();
  stable_ = false;
}

void Browse::SetRowPos(int position) {
  if (!configured_) Layout();
  if (hilited_) DeHilite();
  // Stored 0-based and clamped to the data area. The reread at Stabilize skips back this many
  // rows, so a short top moves the highlight up.
  row_pos_ = std::clamp(position, 1, std::max(data_rows_, 1)) - 1;
  refresh_all_ = true;
  stable_ = false;
}

// Frozen columns are clamped to the column count, and the pan start is kept past them.
void Browse::SetFreeze(int columns) {
  freeze_ = std::clamp(columns, 0, ColumnCount());
  left_visible_ = std::max(left_visible_, freeze_ + 1);
  ComputeVisible();
  EnsureColumnVisible();
  redraw_frame_ = true;
  stable_ = false;
}

// Rows are clamped to the data area and columns are stored as given. Each row gets an override,
// later ones winning, that lasts until Layout or a reread clears overrides_.
void Browse::ColourRect(int top_row, int left_col, int bottom_row,
                        int right_col, std::pair<int, int> colours) {
  // DrawRow clears hilited_ when it repaints the current row, so the highlight is remembered and
  // painted again afterwards.
  bool lit = hilited_;
  for (int r = std::max(top_row, 1); r <= std::min(bottom_row, data_rows_); ++r) {
    overrides_.push_back({r - 1, left_col, right_col, colours});
    // Rows are painted now only when no full redraw or reread is already pending.
    if (!redraw_frame_ && !refresh_all_) DrawRow(r - 1);
  }
  if (lit) Hilite();
}

void Browse::RefreshAll() {
  refresh_all_ = true;
  stable_ = false;
}

void Browse::RefreshCurrent() {
  refresh_current_ = true;
  stable_ = false;
}

void Browse::Invalidate() {
  redraw_frame_ = true;
  stable_ = false;
}

// --- Drawing ---

std::pair<int, int> Browse::CellColours(int row, int column) const {
  std::pair<int, int> c = columns_[column - 1].colours;
  // Overrides are scanned in order, so the last one covering the cell wins over the column's own
  // pair.
  for (const Override& o : overrides_) {
    if (o.row == row && column >= o.left_col && column <= o.right_col) {
      c = o.colours;
    }
  }
  return c;
}

// Clears each heading and footing line across the width, then writes each shown column's line
// there, blank where a column has fewer lines.
void Browse::DrawFrame() {
  term::Screen& s = term::TheScreen();
  term::Attr std_attr = PairAttr(1);
  int width = right_ - left_ + 1;
  auto positions = Positions();
  for (int line = 0; line < heading_lines_; ++line) {
    s.Say(top_ + line, left_, std::string(width, ' '), std_attr);
    for (auto [c, x, w] : positions) {
      auto lines = SplitLines(columns_[c - 1].heading);
      std::string text = line < static_cast<int>(lines.size()) ? lines[line] : "";
      s.Say(top_ + line, x, Fit(text, w), std_attr);
    }
  }
  // Fills the row with the separator's first character, then writes the first gap characters of
  // the separator (padded with that character) into each gap between columns.
  auto separator_row = [&](int row, const std::string& sep) {
    // Callers only pass non-empty separators, so the first character exists.
    char fill = sep[0];
    std::string line(width, fill);
    s.Say(row, left_, line, std_attr);
    bool first = true;
    for (auto [c, x, w] : positions) {
      if (!first) {
        int gap = static_cast<int>(column_sep_.size());
        std::string mark = sep.substr(0, gap);
        mark.resize(gap, fill);
        s.Say(row, x - gap, mark, std_attr);
      }
      first = false;
    }
    // The part of the row past the last column is blanked rather than left filled.
    if (!positions.empty()) {
      auto [c, x, w] = positions.back();
      int end = x + w;
      if (end <= right_) s.Say(row, end, std::string(right_ - end + 1, ' '), std_attr);
    }
  };
  if (!heading_sep_.empty()) separator_row(top_ + heading_lines_, heading_sep_);
  int data_bottom = data_top_ + data_rows_ - 1;
  if (!footing_sep_.empty()) separator_row(data_bottom + 1, footing_sep_);
  int foot_top = data_bottom + 1 + (footing_sep_.empty() ? 0 : 1);
  for (int line = 0; line < footing_lines_; ++line) {
    s.Say(foot_top + line, left_, std::string(width, ' '), std_attr);
    for (auto [c, x, w] : positions) {
      auto lines = SplitLines(columns_[c - 1].footing);
      std::string text = line < static_cast<int>(lines.size()) ? lines[line] : "";
      s.Say(foot_top + line, x, Fit(text, w), std_attr);
    }
  }
}

// Clears the whole row, then draws each shown column from the cache with a column separator before
// all but the first. Absent rows and missing cells draw blank, in the first pair of the cell's
// colours.
void Browse::DrawRow(int r) {
  term::Screen& s = term::TheScreen();
  int row = data_top_ + r;
  int width = right_ - left_ + 1;
  term::Attr std_attr = PairAttr(1);
  s.Say(row, left_, std::string(width, ' '), std_attr);
  const Row& data = rows_[r];
  bool first = true;
  for (auto [c, x, w] : Positions()) {
    if (!first) {
      s.Say(row, x - static_cast<int>(column_sep_.size()), column_sep_, std_attr);
    }
    first = false;
    std::string text = data.present && c <= static_cast<int>(data.cells.size())
                           ? data.cells[c - 1]
                           : std::string();
    s.Say(row, x, Fit(text, w),
          PairAttr(CellColours(r, c).first));
  }
  // The plain repaint covers the highlight, so hilited_ records that it is gone.
  if (r == row_pos_) hilited_ = false;
}

void Browse::ReadRow(int r) {
  Row& row = rows_[r];
  row.cells.clear();
  // Every column is read, not just the shown ones, so panning needs no reread.
  for (int c = 1; c <= ColumnCount(); ++c) row.cells.push_back(Cell(c));
  row.present = true;
  // The place is taken with the source on this row, for later use by PageByPlace.
  row.place = place_ ? place_() : 0;
}

int Browse::CurrentCellColumn() const {
  for (auto [c, x, w] : Positions()) {
    if (c == col_pos_) return x;
  }
  return left_;
}

int Browse::CurrentCellWidth() const {
  for (auto [c, x, w] : Positions()) {
    if (c == col_pos_) return w;
  }
  return 0;
}

void Browse::Hilite() {
  if (ColumnCount() == 0) return;
  term::Screen& s = term::TheScreen();
  const Row& data = rows_[row_pos_];
  std::string text = data.present && col_pos_ <= static_cast<int>(data.cells.size())
                         ? data.cells[col_pos_ - 1]
                         : std::string();
  int x = CurrentCellColumn();
  int width = CurrentCellWidth();
  // The cursor is placed on the cell even when its column is not shown and nothing is painted.
  if (width > 0) {
    s.Say(CurrentRowScreen(), x, Fit(text, width),
          PairAttr(CellColours(row_pos_, col_pos_).second));
  }
  s.SetPos(CurrentRowScreen(), x);
  hilited_ = true;
}

void Browse::DeHilite() {
  // Does nothing unless a highlight is on screen, so repeated calls repaint nothing.
  if (ColumnCount() == 0 || !hilited_) return;
  term::Screen& s = term::TheScreen();
  const Row& data = rows_[row_pos_];
  std::string text = data.present && col_pos_ <= static_cast<int>(data.cells.size())
                         ? data.cells[col_pos_ - 1]
                         : std::string();
  int width = CurrentCellWidth();
  if (width > 0) {
    s.Say(CurrentRowScreen(), CurrentCellColumn(), Fit(text, width),
          PairAttr(CellColours(row_pos_, col_pos_).first));
  }
  hilited_ = false;
}

// Work runs in a fixed order: layout, first measurement, jump, pending rows, reread, repaint,
// highlight, all inside one DispBegin/DispEnd.
bool Browse::Stabilize() {
  if (!configured_) Layout();
  term::Screen& s = term::TheScreen();
  s.DispBegin();
  if (!measured_) MeasureWidths();
  // Any requested move clears both hit flags. A call with no move clears them too, so they report
  // only this call's outcome.
  bool moved = jump_ != Jump::kNone || pending_move_ != 0;
  if (moved) {
    hit_top_ = hit_bottom_ = false;
  }
  int old_row = row_pos_;
  // A jump puts the highlight on the end row and forces a reread, which skips back from there.
  // GoBottom with 10 rows but only 4 in the source gets back 3, leaving the highlight on row 4.
  if (jump_ == Jump::kTop) {
    if (go_top_) go_top_();
    row_pos_ = 0;
    refresh_all_ = true;
  } else if (jump_ == Jump::kBottom) {
    if (go_bottom_) go_bottom_();
    row_pos_ = data_rows_ - 1;
    refresh_all_ = true;
  }
  jump_ = Jump::kNone;
  if (pending_move_ != 0) {
    long want = pending_move_;
    pending_move_ = 0;
    std::optional<long> by_place;
    // Only a move of exactly one page tries places; sums of other sizes are skipped by count.
    if (want == data_rows_ || want == -data_rows_) by_place = PageByPlace(want);
    long got = by_place ? *by_place : DoSkip(want);
    // No movement at all means the move ran into the end in its direction.
    if (got == 0) {
      if (want > 0) hit_bottom_ = true; else hit_top_ = true;
    } else {
      // A page keeps the highlight's row. A single step inside the area moves the highlight; one
      // past the edge pins it to the edge and rereads, which scrolls the rows.
      bool page = want > 1 || want < -1;
      long target = row_pos_ + got;
      if (page) {
        // A page keeps the highlight's row; the rows are read anew.
        refresh_all_ = true;
      } else if (target >= 0 && target < data_rows_) {
        row_pos_ = static_cast<int>(target);
      } else {
        row_pos_ = got > 0 ? data_rows_ - 1 : 0;
        refresh_all_ = true;
      }
    }
  } else if (!moved) {
    hit_top_ = hit_bottom_ = false;
  }
  if (refresh_all_) {
    overrides_.clear();
    // Goes back to the first shown row; row_pos_ becomes how far it actually went, which is less
    // near the top of the data.
    long back = DoSkip(-row_pos_);
    row_pos_ = static_cast<int>(-back);
    // An empty source blanks every row and puts the highlight on the top row without moving the
    // source.
    if (empty_ && empty_()) {
      for (Row& row : rows_) row = Row{};
      row_pos_ = 0;
    } else {
      int filled = 0;
      for (int r = 0; r < data_rows_; ++r) {
        // Row 0 is read where the source now stands; each later row needs a one-row skip. The
        // first failed skip blanks the remaining rows.
        if (r > 0 && DoSkip(1) != 1) {
          for (int k = r; k < data_rows_; ++k) rows_[k] = Row{};
          break;
        }
        ReadRow(r);
        filled = r;
      }
      // Returns the source from the last row read to the highlighted row; for example, highlight 5
      // with rows read to 7 skips -2.
      DoSkip(row_pos_ - filled);
    }
    refresh_all_ = false;
    refresh_current_ = false;
    redraw_frame_ = true;
  } else if (refresh_current_) {
    if (empty_ && empty_()) {
      rows_[row_pos_] = Row{};
    } else {
      ReadRow(row_pos_);
    }
    refresh_current_ = false;
    DrawRow(row_pos_);
  }
  // A full repaint covers everything; otherwise only the old and new highlight rows, or just the
  // current row, are repainted before Hilite.
  if (redraw_frame_) {
    DrawFrame();
    for (int r = 0; r < data_rows_; ++r) DrawRow(r);
    redraw_frame_ = false;
  } else if (old_row != row_pos_) {
    DrawRow(old_row);
    DrawRow(row_pos_);
  } else {
    DrawRow(row_pos_);
  }
  // Paints the highlight afresh, since every path above repaints the current row plainly.
  Hilite();
  stable_ = true;
  s.DispEnd();
  return true;
}

// Built once and cached, so every call returns the same object; it shares self_ and so sees the
// browse's destruction.
expr::Value Browse::AsObject() {
  if (object_.is_nil()) {
    object_ = Value::FromObject(std::make_shared<BrowseObject>(self_));
  }
  return object_;
}

}  // namespace vendarim::tui
