#pragma once
// Descriptions of the form fields that are not typed into: the drop-down
// list box, the check box and the radio group. A Get (get.h) takes one of
// them and is then read and drawn as that control.
//
// Captions may mark a hot letter with "&" ("&Modalidade"): Alt+letter in a
// read moves to the field, and inside a radio group the plain letter picks
// the button. The "&" itself is not shown.
//
// Colour lists are the screen layer's pair lists (term/colour.h); a missing
// entry takes the matching colour of the colour list in force.

#include <string>
#include <vector>

namespace vendarim::tui {

// Drop-down list box. The bound value is the item's text (a text variable;
// the item equal to it is preselected) or its position (a number variable,
// 1-based; 0 means none).
//
// Closed, the field shows the current item from its column to `right`, the
// last column holding the drop-down mark. Up/Down pick the previous/next
// item, a letter the next item that begins with it, Space opens the list.
// Open, the list is a framed box from the row below the field to `bottom`
// (or from `bottom` to the row above the field when `bottom` is above it),
// columns col..right, with a scroll bar on its right edge when the items do
// not fit; Up/Down/PgUp/PgDn/Home/End move, a letter jumps, Enter takes the
// item, closes the list and leaves the field as Enter does, Esc and Space
// close it without a change.
//
// Colours, eight pairs: 1 items of the open list, 2 current item when the
// field has no focus, 3 items while the field has focus, 4 current item
// with focus, 5 frame of the open list, 6 caption, 7 the caption's hot
// letter, 8 drop-down mark.
struct ListBoxDef {
  std::vector<std::string> items;
  int bottom = 0;  // last row of the opened list
  int right = 0;   // last column of the field and of the opened list
  std::string caption;  // written so that it ends one column left of the field
  std::string colours;
};

// Check box of a logical value: the style's four characters are the
// opening mark, the checked mark, the unchecked mark and the closing mark
// ("[X ]" shows "[X]" and "[ ]"); the caption follows one column after the
// box. Space toggles.
//
// Colours, four pairs: 1 box without focus, 2 box with focus, 3 caption,
// 4 the caption's hot letter.
struct CheckBoxDef {
  std::string caption;
  std::string style = "[X ]";
  std::string colours;
};

// One button of a radio group, at its own screen position; its caption
// follows the button mark one column after it.
struct RadioButton {
  int row = 0;
  int col = 0;
  std::string caption;
};

// Radio group over a number (1-based position of the selected button, 0 for
// none). The group is framed from the field's position to (bottom, right)
// with its caption on the top edge. Up/Left and Down/Right select the
// previous/next button, a button's hot letter selects it, Space selects the
// button under the cursor; Enter, Tab and Shift+Tab leave.
//
// Group colours, three pairs: 1 frame, 2 caption, 3 hot letter.
// Button colours, seven pairs: 1 button off, 2 button on, 3 button off under
// the cursor, 4 button on under the cursor, 5 caption, 6 caption under the
// cursor, 7 hot letter.
struct RadioGroupDef {
  int bottom = 0;
  int right = 0;
  std::string caption;
  std::vector<RadioButton> buttons;
  std::string style = "(* )";
  std::string group_colours;
  std::string button_colours;
};

// The caption without its "&", and the hot letter (upper case, 0 when none).
std::string CaptionText(const std::string& caption);
char CaptionHotLetter(const std::string& caption);
// Index in CaptionText of the hot letter, -1 when none.
int CaptionHotIndex(const std::string& caption);

}  // namespace vendarim::tui
