#pragma once
// The pick list over the current work area (DBCHOICE), its skip routine
// with a position counter (SKIPTB) and the scroll bar (ROLAGEM) that the
// pick list and the generic browser draw beside their rows.
//
// DbChoice draws a framed window, browses the records of the current work
// area (in its current order, deleted records hidden as the work areas
// hide them) and returns the key that ended it: Enter (13) or Esc (27).
// Either way the work area stays on the highlighted record; callers that
// must tell a choice from a cancel test the key. It declares its own
// private CPSQ, YPOS, AJANELA, ABROTINA and ACAMPOS and owns its browse
// object, so a browse running underneath keeps its context untouched. The
// window is left drawn (callers restore the screen they saved).
//
// Rolagem draws nothing when the track would hold every row (total not
// above b - t); otherwise it draws the arrows, the track and the thumb in
// column c and sets YPOS to the thumb's row. The thumb goes to the top
// when the current work area is at its beginning, to the bottom when it is
// past its end.
//
// SkipTb moves the current work area at most n records (negative: back),
// never past either end, and returns how many it moved; *position moves by
// the same amount. An empty table moves nothing.
//
// The pick list's position counter moves by the records skipped and counts
// against RECCOUNT (deleted records included); before each drawing of the
// scroll bar it is pinned (dbf/key_position.h): 1 on the first visible
// record, RECCOUNT on the last, within 2..RECCOUNT-1 in between. Moves and
// pins cost what a skip costs, whatever the table's size.
//
// Column expressions are evaluated text; one that does not compile or
// fails while a row is drawn is a run-time error of the program (error
// dialog). Not thread-safe: the main thread alone calls it.

#include <string>
#include <string_view>
#include <vector>

#include "dbf/work_area.h"
#include "expr/registry.h"

namespace vendarim::ui {

// Code page 850 glyphs of the scroll bar.
inline constexpr char kArrowUp = 30;
inline constexpr char kArrowDown = 31;
inline constexpr char kThumb = static_cast<char>(0xB2);  // ▓

// ROLAGEM(t, -, b, c, -, position, total).
void Rolagem(int t, int b, int c, long position, long total);

// SKIPTB(n, @position): on `area` (the current work area by default).
long SkipTb(long n, long* position);
long SkipTb(dbf::WorkArea& area, long n, long* position);

// DBCHOICE(top, left, bottom, right, title, -, -, titles, columns,
// pictures, actions, -). `columns` are expressions held as text; titles and
// pictures are parallel to them (missing entries count as empty).
// `actions` is accepted and kept in ABROTINA; the pick list runs none.
int DbChoice(int top, int left, int bottom, int right, std::string_view title,
             const std::vector<std::string>& titles, const std::vector<std::string>& columns,
             const std::vector<std::string>& pictures, const expr::Value& actions = expr::Value());

// Registers DBCHOICE, ROLAGEM and SKIPTB. Text passes SKIPTB's position
// as an array of one number, which it updates in place.
void RegisterDbChoice(expr::Registry& registry);

}  // namespace vendarim::ui
