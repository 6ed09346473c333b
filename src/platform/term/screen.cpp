/*
 * Holds the program's screen as a row-major cell grid, along with the cursor, colour settings and
 * blink. Every change goes through Touch, which widens the dirty rectangle and calls Flush. Flush
 * sends just that rectangle to the backend, followed by the cursor. Between DispBegin and DispEnd
 * calls, Flush is held off and changes collect into one present at the last DispEnd. SaveRegion
 * and RestoreRegion store cells as pairs of character and attribute bytes.
 */
#include "term/screen.h"

#include <algorithm>

#include "term/signals.h"

namespace vendarim::term {
namespace {

// Only 25 or 43 rows by 80 or 132 columns are accepted.
bool ValidMode(int rows, int cols) {
  return (rows == 25 || rows == 43) && (cols == 80 || cols == 132);
}

// Union of two rectangles (an empty one is neutral).
Rect Unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.top, b.top), std::min(a.left, b.left),
          std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

}  // namespace

// The eight characters follow Box's frame order: top-left corner, then clockwise through top side,
// top-right, right side, bottom-right, bottom side, bottom-left and left side.
std::string SingleFrame() {
  // ┌ ─ ┐ │ ┘ ─ └ │ in code page 850.
  return std::string("\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3");
}

std::string DoubleFrame() {
  // ╔ ═ ╗ ║ ╝ ═ ╚ ║ in code page 850.
  return std::string("\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA");
}

Screen::Screen(Backend& backend)
    : backend_(backend),
      cells_(static_cast<size_t>(rows_) * cols_),
      colours_(DefaultColours()) {
  // The backend learns size and blink before Clear presents the first full screen.
  backend_.SetSize(rows_, cols_);
  backend_.SetBlink(blink_);
  Clear();
}

Status Screen::SetMode(int rows, int cols) {
  // A rejected size leaves the screen, cursor and backend as they were.
  if (!ValidMode(rows, cols)) {
    return InvalidArgument("screen size " + std::to_string(rows) + "x" +
                           std::to_string(cols) + " is not 25/43 x 80/132");
  }
  // A switch to the size in force is no switch: what is shown stays.
  if (rows == rows_ && cols == cols_) return Status::Ok();
  rows_ = rows;
  cols_ = cols;
  cells_.assign(static_cast<size_t>(rows_) * cols_, Cell{' ', Colour()});
  backend_.SetSize(rows_, cols_);
  cursor_row_ = 0;
  cursor_col_ = 0;
  cursor_dirty_ = true;
  Touch(0, 0, rows_ - 1, cols_ - 1);
  return Status::Ok();
}

// Returns null outside the grid; callers skip such cells.
Cell* Screen::CellPtr(int row, int col) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return nullptr;
  return &cells_[static_cast<size_t>(row) * cols_ + col];
}

Cell Screen::At(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return Cell{};
  return cells_[static_cast<size_t>(row) * cols_ + col];
}

void Screen::Put(int row, int col, Cell cell) {
  if (Cell* c = CellPtr(row, col)) {
    *c = cell;
    Touch(row, col, row, col);
  }
}

void Screen::SetAttr(int row, int col, Attr attr) {
  if (Cell* c = CellPtr(row, col)) {
    c->attr = attr;
    Touch(row, col, row, col);
  }
}

void Screen::Say(int row, int col, std::string_view text) {
  Say(row, col, text, Colour());
}

// Characters off either edge are skipped and only the written span is touched. The cursor still
// moves past the text: Say(0, 78, "abcd") with 80 columns writes columns 78 and 79 and leaves the
// cursor at column 82.
void Screen::Say(int row, int col, std::string_view text, Attr attr) {
  if (row >= 0 && row < rows_) {
    int first = -1;
    int last = -1;
    for (size_t i = 0; i < text.size(); ++i) {
      int c = col + static_cast<int>(i);
      if (c >= cols_) break;
      if (c < 0) continue;
      cells_[static_cast<size_t>(row) * cols_ + c] = Cell{text[i], attr};
      if (first < 0) first = c;
      last = c;
    }
    if (first >= 0) Touch(row, first, row, last);
  }
  SetPos(row, col + static_cast<int>(text.size()));
}

void Screen::SayColour(int row, int col, std::string_view text,
                       std::string_view colour) {
  std::optional<Attr> attr = ParseColourPair(colour);
  // A colour that does not parse falls back to the current colour.
  Say(row, col, text, attr ? *attr : Colour());
}

void Screen::Out(std::string_view text) { Say(cursor_row_, cursor_col_, text); }

// Moves to the start of the next line before writing. On the bottom row the whole screen scrolls
// up one row first.
void Screen::OutLine(std::string_view text) {
  if (cursor_row_ >= rows_ - 1) {
    Scroll(0, 0, rows_ - 1, cols_ - 1, 1);
    SetPos(rows_ - 1, 0);
  } else {
    SetPos(cursor_row_ + 1, 0);
  }
  Out(text);
}

void Screen::Clear() {
  Clear(0, 0, rows_ - 1, cols_ - 1);
  SetPos(0, 0);
}

void Screen::Clear(int top, int left, int bottom, int right) {
  Clear(top, left, bottom, right, Colour());
}

// The rectangle is clipped to the screen, and one that clips to nothing changes nothing.
void Screen::Clear(int top, int left, int bottom, int right, Attr attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  if (bottom < top || right < left) return;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      cells_[static_cast<size_t>(r) * cols_ + c] = Cell{' ', attr};
    }
  }
  Touch(top, left, bottom, right);
}

void Screen::Box(int top, int left, int bottom, int right,
                 std::string_view frame) {
  Box(top, left, bottom, right, frame, Colour());
}

// Up to nine frame characters are used: eight for the border and a ninth, when given, to fill the
// inside. Shorter frames are padded with spaces. Corners are drawn last, over the sides. When top
// equals bottom, only the top row is drawn, ending in f[0] and f[2]. The DispBegin and DispEnd
// pair makes the whole box one present.
void Screen::Box(int top, int left, int bottom, int right,
                 std::string_view frame, Attr attr) {
  if (bottom < top || right < left) return;
  std::string f(frame.substr(0, 9));
  if (f.size() < 8) f.resize(8, ' ');
  auto put = [&](int r, int c, char ch) {
    if (Cell* cell = CellPtr(r, c)) *cell = Cell{ch, attr};
  };
  DispBegin();
  if (f.size() == 9) {
    for (int r = top + 1; r < bottom; ++r) {
      for (int c = left + 1; c < right; ++c) put(r, c, f[8]);
    }
  }
  for (int c = left + 1; c < right; ++c) {
    put(top, c, f[1]);
    if (bottom != top) put(bottom, c, f[5]);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, f[7]);
    if (right != left) put(r, right, f[3]);
  }
  put(top, left, f[0]);
  if (right != left) put(top, right, f[2]);
  if (bottom != top) {
    put(bottom, left, f[6]);
    if (right != left) put(bottom, right, f[4]);
  }
  Touch(top, left, bottom, right);
  // The cursor rests inside the box, as after the classic DISPBOX.
  SetPos(top + 1, left + 1);
  DispEnd();
}

// Cells outside the screen are saved as a default Cell.
std::string Screen::SaveRegion(int top, int left, int bottom,
                               int right) const {
  std::string out;
  if (bottom < top || right < left) return out;
  out.reserve(static_cast<size_t>(bottom - top + 1) * (right - left + 1) * 2);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      Cell cell = At(r, c);
      out += cell.ch;
      out += static_cast<char>(cell.attr);
    }
  }
  return out;
}

// Each cell consumes two bytes even when it lies off screen, matching what SaveRegion wrote for
// it. A short string restores only the cells it covers.
void Screen::RestoreRegion(int top, int left, int bottom, int right,
                           std::string_view saved) {
  if (bottom < top || right < left) return;
  size_t i = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c, i += 2) {
      if (i + 1 >= saved.size()) break;
      if (Cell* cell = CellPtr(r, c)) {
        *cell = Cell{saved[i], static_cast<Attr>(saved[i + 1])};
      }
    }
  }
  Touch(top, left, bottom, right);
}

std::string Screen::SaveScreen() const {
  return SaveRegion(0, 0, rows_ - 1, cols_ - 1);
}

void Screen::RestoreScreen(std::string_view saved) {
  RestoreRegion(0, 0, rows_ - 1, cols_ - 1, saved);
}

// A positive rows moves content up and a positive cols moves it left: with rows = 1 each row takes
// the one below, and the bottom row is blanked. A shift of zero in both, or one as large as the
// region, clears the region.
void Screen::Scroll(int top, int left, int bottom, int right, int rows,
                    int cols) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  if (bottom < top || right < left) return;
  int height = bottom - top + 1;
  int width = right - left + 1;
  if ((rows == 0 && cols == 0) || std::abs(rows) >= height ||
      std::abs(cols) >= width) {
    Clear(top, left, bottom, right);
    return;
  }
  // The region is copied first because source and target cells overlap.
  std::vector<Cell> copy;
  copy.reserve(static_cast<size_t>(height) * width);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) copy.push_back(*CellPtr(r, c));
  }
  Cell blank{' ', Colour()};
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      int sr = r + rows;
      int sc = c + cols;
      bool inside = sr >= 0 && sr < height && sc >= 0 && sc < width;
      *CellPtr(top + r, left + c) =
          inside ? copy[static_cast<size_t>(sr) * width + sc] : blank;
    }
  }
  Touch(top, left, bottom, right);
}

void Screen::SetPos(int row, int col) {
  cursor_row_ = row;
  cursor_col_ = col;
  cursor_dirty_ = true;
  // Outside a DispBegin batch, the new cursor position reaches the backend at once.
  Flush();
}

CursorShape Screen::SetCursor(CursorShape shape) {
  CursorShape old = cursor_shape_;
  cursor_shape_ = shape;
  cursor_dirty_ = true;
  Flush();
  return old;
}

std::string Screen::SetColor(std::string_view list) {
  std::string old = GetColor();
  // An empty list restores the defaults rather than applying nothing.
  colours_ = list.empty() ? DefaultColours() : ApplyColourList(colours_, list);
  return old;
}

bool Screen::SetBlink(bool on) {
  bool old = blink_;
  if (on != blink_) {
    blink_ = on;
    backend_.SetBlink(on);
    // A blink change re-presents the whole screen.
    Touch(0, 0, rows_ - 1, cols_ - 1);
  }
  return old;
}

void Screen::DispBegin() { ++disp_count_; }

void Screen::DispEnd() {
  // The count never goes below zero. Flush runs on every DispEnd but only sends once the count is
  // back at zero.
  if (disp_count_ > 0) --disp_count_;
  Flush();
}

void Screen::SetTitle(std::string_view cp850) {
  title_ = std::string(cp850);
  backend_.SetTitle(title_);
}

void Screen::Refresh() {
  cursor_dirty_ = true;
  Touch(0, 0, rows_ - 1, cols_ - 1);
}

void Screen::Touch(int top, int left, int bottom, int right) {
  dirty_ = Unite(dirty_, Rect{top, left, bottom, right});
  Flush();
}

void Screen::Flush() {
  // Inside a batch, nothing is sent and no signal is serviced until the batch ends.
  if (disp_count_ > 0) return;
  if (!dirty_.empty()) {
    Rect changed = dirty_;
    dirty_ = Rect{};
    backend_.Present(cells_, rows_, cols_, changed);
    // The cursor is re-sent after every present, so it ends where the screen last put it.
    cursor_dirty_ = true;
  }
  if (cursor_dirty_) {
    cursor_dirty_ = false;
    backend_.SetCursor(cursor_row_, cursor_col_, cursor_shape_);
  }
  ServicePendingSignal();
}

}  // namespace vendarim::term
