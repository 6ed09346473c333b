/*
 * Shows a light-bar menu and returns the 1-based number of the chosen item, or 0. MenuTo draws
 * every item in the standard colour once. After that its loop repaints only when the highlight
 * moves: the old item goes back to standard, the new one is drawn enhanced, and its hint is
 * written through ShowHint and WriteHint.
 */
#include "tui/menu.h"

#include "base/cp850.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"

namespace vendarim::tui {

namespace {

// The hint is cut to the screen width, optionally centred, then padded to the full width so that
// it covers any longer hint shown before. With 80 columns, a 20-character hint gets 30 leading
// blanks.
void WriteHint(const std::string& text) {
  term::Screen& s = term::TheScreen();
  int width = s.Cols();
  std::string line = text.substr(0, width);
  if (s.MessageCentre()) {
    line = std::string((width - line.size()) / 2, ' ') + line;
  }
  line.resize(width, ' ');
  s.Say(s.MessageRow(), 0, line);
}

// A hint routine takes precedence over the hint text. An empty text from the routine leaves the
// message row untouched.
void ShowHint(const MenuItem& item) {
  if (item.hint_routine) {
    std::string text = item.hint_routine();
    if (!text.empty()) WriteHint(text);
  } else if (!item.hint.empty()) {
    WriteHint(item.hint);
  }
}

// Returns 0 for an empty or all-blank text, which no key above 32 can match.
char FirstChar(const std::string& text) {
  size_t p = text.find_first_not_of(' ');
  return p == std::string::npos ? 0 : base::ToUpper(text[p]);
}

}  // namespace

int MenuTo(const std::vector<MenuItem>& items, int initial) {
  int n = static_cast<int>(items.size());
  if (n == 0) return 0;
  term::Screen& s = term::TheScreen();
  term::Keyboard& kb = term::TheKeyboard();
  int cur = initial >= 1 && initial <= n ? initial : 1;
  for (const MenuItem& item : items) {
    s.Say(item.row, item.col, item.text, s.Colour(term::kStandard));
  }
  // shown 0 means nothing is highlighted yet, which forces the first paint.
  int shown = 0;
  for (;;) {
    if (shown != cur) {
      if (shown) {
        const MenuItem& old = items[shown - 1];
        s.Say(old.row, old.col, old.text, s.Colour(term::kStandard));
      }
      const MenuItem& item = items[cur - 1];
      s.Say(item.row, item.col, item.text, s.Colour(term::kEnhanced));
      ShowHint(item);
      shown = cur;
    }
    const MenuItem& item = items[cur - 1];
    s.SetPos(item.row, item.col);
    int key = kb.Inkey(0.0);
    bool wrap = TheSettings().wrap;
    switch (key) {
      case term::kKeyUp:
      case term::kKeyLeft:
        // Without wrap, Up on the first item stays there.
        cur = cur > 1 ? cur - 1 : (wrap ? n : 1);
        break;
      case term::kKeyDown:
      case term::kKeyRight:
        cur = cur < n ? cur + 1 : (wrap ? 1 : n);
        break;
      case term::kKeyHome:
        cur = 1;
        break;
      case term::kKeyEnd:
        cur = n;
        break;
      case term::kKeyEnter:
        return cur;
      case term::kKeyEsc:
        return 0;
      default:
        // Blank (32) is excluded. The search always starts at the first item, so when items share
        // a letter the earliest one is chosen.
        if (key > 32 && key <= 255) {
          char want = base::ToUpper(static_cast<char>(key));
          for (int i = 0; i < n; ++i) {
            if (FirstChar(items[i].text) == want) {
              if (shown) {
                const MenuItem& old = items[shown - 1];
                s.Say(old.row, old.col, old.text, s.Colour(term::kStandard));
              }
              const MenuItem& hit = items[i];
              s.Say(hit.row, hit.col, hit.text, s.Colour(term::kEnhanced));
              // The chosen item is the highlighted one now: its hint, not
              // the one of the item the bar stood on, stays on the row.
              if (shown != i + 1) ShowHint(hit);
              return i + 1;
            }
          }
        }
        break;
    }
  }
}

}  // namespace vendarim::tui
