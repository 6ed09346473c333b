#pragma once
// NAVEGAR: the generic record browser every list screen hands its table to,
// and NAVEGAR2, its twin for a browse opened from another browse's action.
//
// The browser shows the table of the current work area in its order in
// force inside a window, one row per record and one column per expression
// text, and offers moving, quick search by typing, the filter builder (F3),
// the order chooser (F4), frozen columns (F5), print (F2, when a print
// routine is given) and insert, edit and delete (Ins, Enter, Del) through
// the screen's action routines or the default editing actions
// (ui/editing.h) after the rights test of the logged-in user's group
// (ui/rights.h).
//
// Browser context: while it runs the browser declares the private variables
// OTBRX (browse object), ACAMPOS (column texts), ABROTINA (action list),
// AWST (last key), LEXT (exit flag), CPSQ (quick-search text), AJANELA
// (window top, left, bottom, right), NST (key-line row), NTOTAL (keys of the
// order in force), YPOS/NROLL1/NROLC1/NROLL2/NROLC2 (scroll bar) and
// OTBRX2 (empty; NAVEGAR2's own browse object), so that action routines,
// validation and entry-condition texts and bound keys read and change them
// by name. NAVEGAR2 declares its own OTBRX (empty), OTBRX2 and ACAMPOS2.
//
// Action list entries (actions[0] Ins, [1] Enter, [2] Del, [3] Enter on a
// memo column) are blocks (see MakeAction) or nil for an empty entry; a
// missing entry counts as empty. They are called with:
//   Ins, Del:        browse object, columns array, column number, key
//   Enter:           browse object, columns array, column number, key,
//                    pictures array
//   Enter on memo:   browse object, columns array, titles array, column
//                    number, key
//   F2 (print):      browse object, columns array, column number, key
// An empty action list gives the default actions to everybody; a given
// list with an empty entry gives the default action only under the rights
// test; a routine runs without a test (NAVEGAR2 tests insert and delete
// always).
//
// On return the work area that was current is current again, the order in
// force at the start is in force again (temporary orders made by F3/F4 stay
// attached until the table closes), the pending form fields of the caller
// are pending again and the colour in force at the start is restored
// (except with paint_only, and in NAVEGAR2). The browse stays drawn.
//
// NTOTAL and the scroll bar's position counter cost what reading the rows
// costs, whatever the table's size (dbf::WorkArea's estimates): NTOTAL is
// the exact number of visible keys of an order of at most
// dbf::WorkArea::kExactCount entries (small enough to count at once, so
// the thumb and counter of such a list are exact after a quick search
// too), and for a larger one the entries of the
// order (within its scopes) estimated from its index pages, deleted and
// filtered-out records included; it is worked out when the browse opens and
// after an insert, a delete, a filter and an order change. The counter
// moves by the records skipped (a skip that runs into an end sets it to 1
// or NTOTAL), a quick search sets it from the estimated position of the
// record found (exact near either end of the order, and all through a
// small one), and before each
// drawing of the scroll bar the first record pins it to 1, the last to
// NTOTAL, and a record in between stays within 2..NTOTAL-1 (an end behind
// more hidden records than dbf::WorkArea::kKeyWalk is known only once a
// skip runs into it).
//
// Multi-user: rows are re-read from the file whenever they are redrawn;
// changes go through the editing actions under record locks.
//
// Errors in column texts go to the read error handler (tui/read.h) and show
// as blank cells. Not thread-safe (one thread).

#include <functional>
#include <string>
#include <vector>

#include "expr/registry.h"
#include "expr/value.h"
#include "tui/browse.h"
#include "ui/navegar_context.h"

namespace vendarim::ui {

struct NavegarArgs {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  std::string title;
  std::string light;  // "" -> "W+/W"
  std::string dark;   // "" -> "N/W"
  std::vector<std::string> titles;
  std::vector<std::string> columns;
  std::vector<std::string> pictures;
  std::vector<expr::Value> actions;
  std::vector<std::string> validations;
  std::vector<std::string> conditions;
  std::string browse_colour;  // "" -> "W+/W, N/W+*,,,W/N"
  expr::Value print_routine;  // a block, or nil
  bool no_search = false;
  std::vector<std::string> hints;
  bool no_key_line = false;
  bool paint_only = false;           // NAVEGAR only
  std::vector<std::string> footers;  // NAVEGAR only
  // Per column, the screen's own write of a typed cell
  // (ui/navegar_context.h); none: the field is written under LOCKREG.
  std::vector<CellStoreFn> stores;
};

// Runs the browser; always true.
bool Navegar(const NavegarArgs& args);
bool Navegar2(const NavegarArgs& args);

// A block for an action list entry from C++.
expr::Value MakeAction(std::function<void(expr::Args)> fn);

// The browse object behind an OTBRX/OTBRX2 value of a running browser,
// nullptr for anything else.
tui::Browse* BrowseOf(const expr::Value& object);
// The innermost running browser's browse object (OTBRX2 of a NAVEGAR2,
// else OTBRX), nullptr when no browser runs.
tui::Browse* CurrentBrowse();
// The browse an action routine is called for: the browse object of its
// first argument, else the innermost running browser's; nullptr for none.
inline tui::Browse* BrowseArg(expr::Args args) {
  tui::Browse* b = BrowseOf(expr::Arg(args, 0));
  return b != nullptr ? b : CurrentBrowse();
}
// A routine, and an action list entry, that run `fn` on BrowseArg's browse
// (nothing when there is none); the routine returns nil.
inline expr::Routine BrowseRoutine(void (*fn)(tui::Browse&)) {
  return [fn](expr::Args args) -> Result<expr::Value> {
    if (tui::Browse* b = BrowseArg(args)) fn(*b);
    return expr::Value();
  };
}
inline expr::Value BrowseAction(void (*fn)(tui::Browse&)) {
  return MakeAction([fn](expr::Args args) {
    if (tui::Browse* b = BrowseArg(args)) fn(*b);
  });
}

// The condition text the filter builder makes for a column: `expression`
// is the column text, `type` its value's type ('C' text, 'D' date, 'N'
// number), `op1` one of "CONTEM", "VAZIO", "NAOVAZIO" for text or "=",
// ">", ">=", "<", "<=", "#" otherwise. The typed values become literals
// of their type: text quoted so that nothing typed becomes code, dates as
// 'yyyymmdd', numbers as their digits. `op2`/`value2` (dates and numbers
// only; op2 "" for none) add a second comparison unless value2 is an empty
// date. Returns "" when nothing can be built.
std::string FilterCondition(const std::string& expression, char type,
                            const std::string& op1, const expr::Value& value1,
                            const std::string& op2 = "",
                            const expr::Value& value2 = expr::Value());

// A text literal for evaluated text that holds exactly `text`.
std::string QuoteText(const std::string& text);

// NAVEGAR, NAVEGAR2, UNPLUGGED-style helpers for text: registers NAVEGAR
// and NAVEGAR2 (arguments as in NavegarArgs, lists as arrays) together with
// the editing actions and GETCALC (ui/editing.h, ui/getcalc.h).
void RegisterBrowser(expr::Registry& registry);

}  // namespace vendarim::ui
