#include "tui/table_browser.h"

#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::tui {

int RunTableBrowser(Browse& b, const TableBrowserOptions& o) {
  term::Keyboard& kb = term::TheKeyboard();
  int key = 0;
  for (;;) {
    b.Stabilize();
    if (o.routine) {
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
      b.Stabilize();
    }
    key = kb.Inkey(0.0);
    switch (key) {
      case term::kKeyUp: b.Up(); break;
      case term::kKeyDown: b.Down(); break;
      case term::kKeyPgUp: b.PageUp(); break;
      case term::kKeyPgDn: b.PageDown(); break;
      case term::kKeyCtrlPgUp: b.GoTop(); break;
      case term::kKeyCtrlPgDn: b.GoBottom(); break;
      case term::kKeyLeft: b.Left(); break;
      case term::kKeyRight: b.Right(); break;
      case term::kKeyHome: b.Home(); break;
      case term::kKeyEnd: b.End(); break;
      case term::kKeyCtrlHome: b.PanHome(); break;
      case term::kKeyCtrlEnd: b.PanEnd(); break;
      case term::kKeyCtrlLeft: b.PanLeft(); break;
      case term::kKeyCtrlRight: b.PanRight(); break;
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
