/*
 * Reads a masked secret, such as a password, in a loop. Each pass redraws the field as one "*" per
 * character kept, padded with blanks to `length`, places the cursor and waits for one key. Enter
 * ends the loop, Esc clears the value and ends it, Backspace drops the last character, and
 * printable codes are appended until the field is full. The result is always padded to `length`
 * characters.
 */
#include "tui/secret.h"

#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::tui {

std::string ReadSecret(int row, int col, std::string_view prompt, int length) {
  term::Screen& s = term::TheScreen();
  term::Keyboard& kb = term::TheKeyboard();
  s.Say(row, col, prompt);
  // The field starts one column past the end of the prompt.
  int field = col + static_cast<int>(prompt.size()) + 1;
  term::Attr attr = s.Colour(term::kEnhanced);
  std::string value;
  for (;;) {
    std::string shown(value.size(), '*');
    shown.resize(length, ' ');
    s.Say(row, field, shown, attr);
    // The cursor is clamped to the last column when the field is full: with length 8 and 8
    // characters typed, it sits at field + 7.
    s.SetPos(row, field + std::min<int>(value.size(), length - 1));
    int key = kb.Inkey(0.0);
    if (key == term::kKeyEnter) break;
    if (key == term::kKeyEsc) {
      value.clear();
      break;
    }
    if (key == term::kKeyBackspace) {
      if (!value.empty()) value.pop_back();
    } else if (key >= 32 && key <= 255 &&
               static_cast<int>(value.size()) < length) {
      value.push_back(static_cast<char>(key));
    }
  }
  // After Esc, padding the empty value gives a result that is all blanks.
  value.resize(length, ' ');
  return value;
}

}  // namespace vendarim::tui
