#pragma once
// Light-bar menu (@ ... PROMPT ... MESSAGE, MENU TO).
//
// Items are drawn at their positions in the standard colour, the highlighted
// one in the enhanced colour. Up/Left and Down/Right move the bar (wrapping
// from the last item to the first and back when TheSettings().wrap is on),
// Home/End go to the first/last item, Enter chooses, typing the first
// non-blank character of an item (case-insensitive) highlights that item,
// shows its hint and chooses it at once, Esc gives 0. Bound keys fire while the
// menu waits.
//
// The hint of the highlighted item is written on the screen's message row
// (Screen::MessageRow) across the whole width, centred when the screen says
// so, in the standard colour. A hint may instead be a routine that runs when
// its item is highlighted and draws what it wants (it may return a text to
// write as above; an empty text writes nothing).

#include <functional>
#include <string>
#include <vector>

namespace vendarim::tui {

struct MenuItem {
  int row = 0;
  int col = 0;
  std::string text;
  std::string hint;
  std::function<std::string()> hint_routine;
};

// Returns the chosen item (1-based) or 0 on Esc. `initial` is the item
// highlighted first (out of range: the first).
int MenuTo(const std::vector<MenuItem>& items, int initial = 1);

}  // namespace vendarim::tui
