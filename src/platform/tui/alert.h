#pragma once
// Alert: a modal box with a message and a row of buttons.
//
// The message is split into lines at ";" and at word boundaries past 60
// columns; the box is centred on the screen with the buttons on its last
// inner line. Left/Right (and Tab/Shift+Tab) move between buttons, Enter
// chooses the highlighted one, the first letter of a button chooses it,
// Esc gives 0. The screen under the box, the colours and the cursor are
// restored. Bound keys fire while it waits.
//
// Colours: `colour` for the box and its text (default "W+/R"), the
// highlighted button in its reverse.

#include <string>
#include <vector>

namespace vendarim::tui {

// Returns the chosen button (1-based) or 0 on Esc. No buttons means one
// "Ok" button.
int Alert(const std::string& message,
          const std::vector<std::string>& buttons = {},
          const std::string& colour = "W+/R");

}  // namespace vendarim::tui
