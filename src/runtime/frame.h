#pragma once
// The standard screen frame (DESKTOP) and the main menu's picture (TAVIRO).
//
// Desktop draws, for the screen size in force (R rows, C columns): the title
// centred on row 0 in "W+/BG", the screen name centred on row 1 in
// "N/W+*", the status row R-2 with "Exercício " + XANO (+ " " + XNOME
// without its trailing blank when XNOME is not empty) at the left and the
// key legend ending in the last column, and the message bar R-1 with the
// empty frame's text. The whole frame is shown at once; the colour in force
// is "W+/W" afterwards.

#include <string_view>

#include "expr/registry.h"

namespace vendarim::runtime {

void Desktop(std::string_view title, std::string_view screen_name);

// Six empty lines and a twelve-line picture from the cursor, in `colour`
// when given; the colour in force is kept.
void Taviro(std::string_view colour = "");

}  // namespace vendarim::runtime
