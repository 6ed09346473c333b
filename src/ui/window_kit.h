#pragma once
// The window kit every screen stands on: framed windows with a drop shadow
// (TrJanela, TrSombra), raised and sunken boxes (DeskBoxCor, Win,
// FrameCor), the modal message box (MsgBox), the three message lines (Msg
// for the menu hint row, MsgRoda for the message bar on the last row, MsgM
// for the key line of a browse), the busy spinner (Rodando), the marquee
// (MoveStr), the key readers that fire bound keys (PollKey, WaitKey), random numbers
// for temporary names (Ran) and the routine-name tag (Prg).
//
// Everything draws on term::TheScreen() and reads term::TheKeyboard().
// Positions are rows and columns from 0; t, l, b, r are the top row, left
// column, bottom row and right column of a rectangle. Colours are colour
// pair texts ("W+/BG"); an empty text means the default the routine states.
// Texts are code page 850. Nothing here touches a table or reports an
// error; drawing outside the screen is clipped.
//
// None of these routines changes the public colour CCOR, the report line
// counter LL or XNOME. TrJanela leaves its colour in force (callers write
// inside the window in it); DeskBoxCor, Win, FrameCor and MsgBox restore
// the colour they found.
//
// RegisterWindowKit() registers the routines under their system names
// (TRJANELA, MSGBOX, RAN ...) in the interpreter's registry.
//
// Not thread-safe: the main thread alone calls it.

#include <string>
#include <string_view>
#include <vector>

#include "expr/registry.h"

namespace vendarim::ui {

// "┌─┐│┘─└│ " and "▀▀▀ ▄▄▄  " (code page 850).
std::string WindowFrame();
std::string TitleBarFrame();

// Framed window: blinking off, colour in force := colour (default
// "W+/BG"), rectangle cleared and framed, optional shadow and title. A
// title sits in the top edge as "┤ title ├" centred among "─"; with
// title_bar (which forces the title-bar frame) it is centred on row t+1 in
// bright white and underlined by a line on row t+2. A title_colour other
// than colour recolours the blank-title-blank of the top edge.
bool TrJanela(int t, int l, int b, int r, std::string_view colour = "",
              std::string_view title = "", bool shadow = false,
              std::string_view frame = "", bool title_bar = false,
              std::string_view title_colour = "");

// The shadow colour of a colour number (0-15).
int ShadowColour(int colour);
// Re-colours through the shadow table, characters kept: outside, the two
// columns right of the rectangle and the row below it; inside, the
// rectangle itself.
void TrSombra(int t, int l, int b, int r, bool inside = false);

// Box with light top/left and dark bottom/right edges; light "" means
// "W+/W" with dark "N+/W"; dark "" with a light given means light.
void DeskBoxCor(int t, int l, int b, int r, std::string_view light = "",
                std::string_view dark = "");
void Win(int t, int l, int b, int r, std::string_view title = "",
         std::string_view light = "", std::string_view dark = "",
         std::string_view title_colour = "");
// align: 1 left, 2 centre, 3 right.
void FrameCor(int t, int l, int b, int r, std::string_view title = "",
              int align = 1, std::string_view light = "",
              std::string_view dark = "", std::string_view title_colour = "");

// Modal message box of one line or several, centred for 80 columns, with
// its shadow; waits for a key (bound keys fire) at most `seconds` (0: no
// limit), then restores the screen unless `keep`. Returns the key that
// ended the wait (0: time-out).
int MsgBox(const std::vector<std::string>& lines, std::string_view title = "",
           std::string_view box_colour = "", std::string_view title_colour = "",
           double seconds = 0, bool keep = false);
int MsgBox(std::string_view text, std::string_view title = "",
           std::string_view box_colour = "", std::string_view title_colour = "",
           double seconds = 0, bool keep = false);

// Menu hint row; returns "" so a menu prompt can use it as its hint.
std::string Msg(std::string_view text, std::string_view colour = "");
// Message bar on the last row; colour "" is the colour in force.
bool MsgRoda(std::string_view text, std::string_view colour = "");
// The key line of the running browse (row in the private NST); nothing when
// no browse runs.
void MsgM(std::string_view text);

// Busy spinner in the bottom-right cell; advances NCENA.
void Rodando();

// Scrolls `text` through a field of `width` columns at (row, col), one step
// per `seconds`; a key stops it and is put back for the caller.
void MoveStr(std::string_view text, int row, int col, int width, double seconds);

// The key readers; bound keys fire in both. 0 means no key.
// PollKey takes a key from the type-ahead buffer only and never waits.
int PollKey();
// WaitKey waits for a key: without seconds for as long as it takes (no CPU
// is spent waiting), with seconds (above 0) at most that long.
int WaitKey();
int WaitKey(double seconds);
// PeekKey waits like WaitKey(seconds) but leaves the key for the screen's
// next read (bound keys fire then); 0 when the time ran out. A message the
// clerk must read is held with it, so keys typed ahead are never lost.
int PeekKey(double seconds);
// HoldMessage puts `text` on the message bar and holds it there until a key
// comes (left for the screen) or `seconds` have passed.
void HoldMessage(std::string_view text, double seconds,
                 std::string_view colour = "");

// Whole number from 1 to max (a max below 1 counts as 100), from the clock
// and a seed kept for the run.
int Ran(double max = 100);
// Tests: puts the seed back to its initial value.
void ResetRanSeed();

// Name of the routine that is running (see RoutineScope); shown at the
// right end of the last row.
std::string Prg();

// Blanks rows top..bottom over columns left..right (right < 0: the last
// column) in the colour in force.
void ClearRows(int top, int bottom, int left = 0, int right = -1);

// The screen's desktop: DESKTOP(CMAINTITLE, title), when the routine is
// registered (the main program registers it); nothing otherwise.
void CallDesktop(const std::string& title);
// The private variable CPROGRAMA := program, then CallDesktop(program).
void Desktop(const std::string& program);

// The names of the application routines that are running, innermost last.
// A routine that needs PRG or hot-key context opens a scope.
class RoutineScope {
 public:
  explicit RoutineScope(std::string name);
  ~RoutineScope();
  RoutineScope(const RoutineScope&) = delete;
  RoutineScope& operator=(const RoutineScope&) = delete;
  // "" when no routine declared itself.
  static std::string Current();
};

void RegisterWindowKit(expr::Registry& registry);

}  // namespace vendarim::ui
