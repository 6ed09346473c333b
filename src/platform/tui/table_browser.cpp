/*
 * Runs the key loop of the simple browser. Each turn stabilizes the browse, asks the user routine,
 * if there is one, about the current state, and then reads one key. Movement keys go to
 * BrowseMoveKey. Any other key goes to the routine in kException mode; without a routine, only
 * Enter or Esc ends the loop.
 */
#include "tui/table_browser.h"

#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::tui {

bool BrowseMoveKey(Browse& b, int key) {
  switch (key) {
    case term::kKeyUp: b.Up(); return true;
    case term::kKeyDown: b.Down(); return true;
    case term::kKeyPgUp: b.PageUp(); return true;
    case term::kKeyPgDn: b.PageDown(); return true;
    case term::kKeyCtrlPgUp: b.GoTop(); return true;
    case term::kKeyCtrlPgDn: b.GoBottom(); return true;
    case term::kKeyLeft: b.Left(); return true;
    case term::kKeyRight: b.Right(); return true;
    case term::kKeyHome: b.Home(); return true;
    case term::kKeyEnd: b.End(); return true;
    case term::kKeyCtrlHome: b.PanHome(); return true;
    case term::kKeyCtrlEnd: b.PanEnd(); return true;
    case term::kKeyCtrlLeft: b.PanLeft(); return true;
    case term::kKeyCtrlRight: b.PanRight(); return true;
    default: return false;
  }
}

int RunTableBrowser(Browse& b, const TableBrowserOptions& o) {
  term::Keyboard& kb = term::TheKeyboard();
  int key = 0;
  for (;;) {
    b.Stabilize();
    if (o.routine) {
      // An unset empty callback counts as a source that is never empty.
      bool empty = o.empty && o.empty();
      BrowseMode mode = BrowseMode::kIdle;
      bool call = true;
      if (empty) {
        mode = BrowseMode::kEmpty;
      } else if (b.hit_top()) {
        mode = BrowseMode::kTop;
      } else if (b.hit_bottom()) {
        mode = BrowseMode::kBottom;
      } else if (kb.NextKey() != 0) {
        call = false;
      }
      if (call && o.routine(mode, b.col_pos()) == BrowseAction::kEnd) {
        return key;
      }
      // The routine may have moved the source, so the browse settles again before the next key is
      // read.
      b.Stabilize();
    }
    key = kb.Inkey(0.0);
    if (BrowseMoveKey(b, key)) continue;
    switch (key) {
      // Key 0 does nothing, and the loop goes round again.
      case 0: break;
      default:
        if (!o.routine) {
          if (key == term::kKeyEnter || key == term::kKeyEsc) return key;
          break;
        }
        if (o.routine(BrowseMode::kException, b.col_pos()) ==
            BrowseAction::kEnd) {
          return key;
        }
        b.RefreshAll();
        break;
    }
  }
}

}  // namespace vendarim::tui
