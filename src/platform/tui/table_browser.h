#pragma once
// TableBrowser: the simple browser with a user routine (DBEDIT) over a
// Browse (browse.h) whose rows come from the caller's movement routines.
//
// It handles the movement keys itself: Up/Down, PgUp/PgDn, Ctrl+PgUp/
// Ctrl+PgDn (first/last row), Left/Right, Home/End (first/last visible
// column), Ctrl+Home/Ctrl+End (first/last column), Ctrl+Left/Ctrl+Right
// (pan). Every other key goes to the user routine in mode kException; the
// routine is also called in kIdle when no key is waiting, kTop/kBottom when
// a move ran into an end and kEmpty when the source has no rows. It answers
// kEnd (the browser returns) or kGoOn. Without a routine, Enter and Esc end.
// Bound keys fire while it waits. The browse stays drawn on return; the data
// source stands on the highlighted row.

#include <functional>
#include <string>
#include <vector>

#include "tui/browse.h"

namespace vendarim::tui {

enum class BrowseMode : int {
  kIdle = 0,
  kTop = 1,
  kBottom = 2,
  kEmpty = 3,
  kException = 4,
};
enum class BrowseAction : int {
  kEnd = 0,
  kGoOn = 1,
};

// Applies one of the movement keys above to the browse (the move happens at
// the next Stabilize); false for any other key, which is left alone.
bool BrowseMoveKey(Browse& b, int key);

// The routine gets the mode and the current column (1-based).
using BrowseRoutine = std::function<BrowseAction(BrowseMode mode, int column)>;

struct TableBrowserOptions {
  // After a kException call the rows are read again (the routine may have
  // moved the source, e.g. a quick search).
  BrowseRoutine routine;
  // Whether the source holds no rows (checked at the start and after each
  // routine call); empty: never empty.
  std::function<bool()> empty;
};

// Runs the browser over `browse` (columns and movement routines already
// set). Returns the last key read.
int RunTableBrowser(Browse& browse, const TableBrowserOptions& options);

}  // namespace vendarim::tui
