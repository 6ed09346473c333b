#pragma once
// The character screen: a grid of cells (code page 850 byte + attribute),
// the colours in force, the cursor and the size, drawn by a Backend.
//
// Coordinates are rows and columns from 0. Drawing outside the screen is
// clipped, never an error: a screen written for 132 columns still runs on
// 80. Text is code page 850 bytes.
//
// Sizes are 25x80, 43x80, 25x132 and 43x132 (SetMode). Every change reaches
// the backend at once, unless it is inside DispBegin/DispEnd, where it is
// shown when the outermost DispEnd comes.
//
// The screen does not own its backend; the backend must outlive it
// (terminal.h keeps both). Not thread-safe: the main thread alone calls it.

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "term/backend.h"
#include "term/cell.h"
#include "term/colour.h"

namespace vendarim::term {

// Frame strings: eight or nine code page 850 characters: top-left, top,
// top-right, right, bottom-right, bottom, bottom-left, left and, optionally,
// the character that fills the inside.
std::string SingleFrame();  // "┌─┐│┘─└│"
std::string DoubleFrame();  // "╔═╗║╝═╚║"

class Screen {
 public:
  // A 25x80 screen cleared in "W/N", colours DefaultColours(), blinking on,
  // cursor at (0, 0) in the normal shape.
  explicit Screen(Backend& backend);

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Size.
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  int MaxRow() const { return rows_ - 1; }
  int MaxCol() const { return cols_ - 1; }
  // Changes the size and clears the screen in the standard colour; the
  // cursor goes to (0, 0). The size already in force changes nothing: the
  // cells and the cursor stay. InvalidArgument for other sizes (the screen
  // is left as it was).
  Status SetMode(int rows, int cols);

  // Cells.
  Cell At(int row, int col) const;  // a blank in "W/N" outside the screen
  void Put(int row, int col, Cell cell);
  void SetAttr(int row, int col, Attr attr);  // keeps the character

  // Writes text from (row, col) in the standard colour or `attr`; text past
  // the right edge is cut. The cursor ends after the text (@ ... SAY).
  void Say(int row, int col, std::string_view text);
  void Say(int row, int col, std::string_view text, Attr attr);
  // Same with a colour pair text ("W+/B"); an empty text means standard.
  void SayColour(int row, int col, std::string_view text,
                 std::string_view colour);
  // Writes at the cursor in the standard colour and moves it (DISPOUT).
  void Out(std::string_view text);
  // Moves to the start of the next line, scrolling the whole screen up in
  // the standard colour when the cursor is on the last row, then writes the
  // text (the "?" console line).
  void OutLine(std::string_view text);

  // Clears the screen (or a rectangle) to blanks in the standard colour or
  // `attr`. Clear() also puts the cursor at (0, 0).
  void Clear();
  void Clear(int top, int left, int bottom, int right);
  void Clear(int top, int left, int bottom, int right, Attr attr);

  // Draws a frame (see SingleFrame) around the rectangle. With a ninth
  // character the inside is filled with it; with eight the inside is left
  // alone. A rectangle one row or column thick gets the edges that fit.
  void Box(int top, int left, int bottom, int right, std::string_view frame,
           Attr attr);
  void Box(int top, int left, int bottom, int right, std::string_view frame);

  // Saves a rectangle as text the program can keep (two bytes per cell:
  // character, attribute; row by row). RestoreRegion puts such a text back
  // on a rectangle of the same size (any position); a shorter text restores
  // the cells it covers. SaveScreen/RestoreScreen cover the whole screen.
  std::string SaveRegion(int top, int left, int bottom, int right) const;
  void RestoreRegion(int top, int left, int bottom, int right,
                     std::string_view saved);
  std::string SaveScreen() const;
  void RestoreScreen(std::string_view saved);

  // Scrolls the rectangle by `rows` (positive: contents move up) and `cols`
  // (positive: contents move left); vacated cells are blanks in the standard
  // colour. Scrolling by the full height (or 0, 0) clears the rectangle.
  void Scroll(int top, int left, int bottom, int right, int rows,
              int cols = 0);

  // Cursor.
  void SetPos(int row, int col);
  int Row() const { return cursor_row_; }
  int Col() const { return cursor_col_; }
  // Returns the previous shape.
  CursorShape SetCursor(CursorShape shape);
  CursorShape Cursor() const { return cursor_shape_; }

  // Colours. SetColor applies a colour list (colour.h; empty entries keep
  // their value; an empty text resets to DefaultColours()) and returns the
  // previous list as canonical text, which SetColor accepts back.
  std::string SetColor(std::string_view list);
  std::string GetColor() const { return ColourSetText(colours_); }
  Attr Colour(ColourSlot slot = kStandard) const { return colours_[slot]; }
  const ColourSet& Colours() const { return colours_; }
  // Bit 7 of attributes: blinking (on) or bright background (off). Returns
  // the previous setting.
  bool SetBlink(bool on);
  bool Blink() const { return blink_; }

  // Batching: changes between DispBegin and the matching DispEnd are shown
  // together. Calls nest.
  void DispBegin();
  void DispEnd();
  int DispCount() const { return disp_count_; }

  // Window title (code page 850; the backend converts it).
  void SetTitle(std::string_view cp850);
  const std::string& Title() const { return title_; }

  // The hint row of menus and whether hints are centred there.
  void SetMessageRow(int row, bool centre) {
    message_row_ = row;
    message_centre_ = centre;
  }
  int MessageRow() const { return message_row_; }
  bool MessageCentre() const { return message_centre_; }

  // Shows everything again (after the terminal was redrawn by others).
  void Refresh();

  Backend& backend() { return backend_; }

 private:
  Cell* CellPtr(int row, int col);
  void Touch(int top, int left, int bottom, int right);
  void Flush();

  Backend& backend_;
  int rows_ = 25;
  int cols_ = 80;
  std::vector<Cell> cells_;
  ColourSet colours_;
  bool blink_ = true;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  CursorShape cursor_shape_ = CursorShape::kNormal;
  int disp_count_ = 0;
  Rect dirty_;
  bool cursor_dirty_ = false;
  std::string title_;
  int message_row_ = 24;
  bool message_centre_ = false;
};

}  // namespace vendarim::term
