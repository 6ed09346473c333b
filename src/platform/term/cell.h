#pragma once
// The unit of the character screen: one code page 850 byte and its colour
// attribute (see colour.h), plus the cursor shapes.

#include <cstdint>

#include "term/colour.h"

namespace vendarim::term {

struct Cell {
  char ch = ' ';
  Attr attr = MakeAttr(kWhite, kBlack);

  friend bool operator==(const Cell&, const Cell&) = default;
};

// Cursor shapes, numbered as the classic SETCURSOR values.
enum class CursorShape : int {
  kNone = 0,
  kNormal = 1,    // underline
  kInsert = 2,    // lower half block
  kSpecial1 = 3,  // full block
  kSpecial2 = 4,  // upper half block
};

}  // namespace vendarim::term
