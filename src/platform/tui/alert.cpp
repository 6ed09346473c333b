/*
 * Shows a centred modal box of message lines above a row of buttons and blocks until a key picks a
 * button or Esc cancels. SplitMessage turns the message into lines. Alert sizes the box from the
 * widest line or the button row, whichever is wider, and saves the screen under it along with the
 * cursor position and shape. It then loops on keys, repainting the buttons on each pass, and puts
 * all three back before returning the 1-based choice or 0.
 */
#include "tui/alert.h"

#include <algorithm>

#include "base/cp850.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::tui {

namespace {

// Longest message line before it is wrapped at a word boundary.
constexpr int kMaxLine = 60;

// Each ';' starts a new line. A part longer than kMaxLine is cut at the last space at or before
// column 60, or hard at 60 when there is no such space or it sits at position 0. For example, a
// 70-character part with its last early space at 55 gives a 55-character line followed by the 14
// characters after that space.
std::vector<std::string> SplitMessage(const std::string& message) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t semi = message.find(';', start);
    std::string part = message.substr(start, semi == std::string::npos
                                                 ? std::string::npos
                                                 : semi - start);
    while (static_cast<int>(part.size()) > kMaxLine) {
      size_t cut = part.rfind(' ', kMaxLine);
      if (cut == std::string::npos || cut == 0) cut = kMaxLine;
      lines.push_back(part.substr(0, cut));
      // The space at the cut is dropped so the next line does not start with it; after a hard cut
      // no character is lost.
      part = part.substr(part[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(part);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return lines;
}

// Swaps foreground and background, keeping only the low three bits of each, so a foreground of 15
// becomes a background of 7.
term::Attr Reverse(term::Attr a) {
  return term::MakeAttr(term::Background(a) & 7, term::Foreground(a) & 7);
}

}  // namespace

int Alert(const std::string& message, const std::vector<std::string>& buttons,
          const std::string& colour) {
  std::vector<std::string> labels = buttons;
  if (labels.empty()) labels.push_back("Ok");
  std::vector<std::string> lines = SplitMessage(message);
  term::Screen& s = term::TheScreen();
  term::Keyboard& kb = term::TheKeyboard();

  // Each label takes its text plus one space on each side, and adjacent buttons are two columns
  // apart: "Yes" and "No" give 5 + 4 + 2 = 11.
  int buttons_width = 0;
  for (const auto& b : labels) buttons_width += static_cast<int>(b.size()) + 2;
  buttons_width += 2 * (static_cast<int>(labels.size()) - 1);
  int inner = buttons_width;
  for (const auto& l : lines) inner = std::max<int>(inner, l.size());
  // Frame plus one padding column on each side. Rows are the top frame, the message lines, one
  // blank row, the button row and the bottom frame.
  int width = inner + 4;
  int height = static_cast<int>(lines.size()) + 4;
  // Clamped to 0 so a box larger than the screen starts at its top-left corner.
  int top = std::max((s.Rows() - height) / 2, 0);
  int left = std::max((s.Cols() - width) / 2, 0);
  int bottom = top + height - 1;
  int right = left + width - 1;

  // Saved before anything is drawn so RestoreRegion can put the screen back exactly.
  std::string saved = s.SaveRegion(top, left, bottom, right);
  int cursor_row = s.Row(), cursor_col = s.Col();
  term::CursorShape shape = s.SetCursor(term::CursorShape::kNone);
  // A colour string that fails to parse falls back to 15 on red.
  term::Attr attr =
      term::ParseColourPair(colour).value_or(term::MakeAttr(15, term::kRed));
  s.Box(top, left, bottom, right, term::DoubleFrame() + " ", attr);
  for (size_t i = 0; i < lines.size(); ++i) {
    int col = left + 2 + (inner - static_cast<int>(lines[i].size())) / 2;
    s.Say(top + 1 + static_cast<int>(i), col, lines[i], attr);
  }
  int button_row = bottom - 1;
  std::vector<int> button_cols;
  // The button row is centred in the inner width. Each next button starts its label size plus 4
  // further on, matching the sum in buttons_width.
  int col = left + 2 + (inner - buttons_width) / 2;
  for (const auto& b : labels) {
    button_cols.push_back(col);
    col += static_cast<int>(b.size()) + 4;
  }
  int n = static_cast<int>(labels.size());
  // The highlighted button, 1-based, starting on the first.
  int cur = 1;
  int result = 0;
  for (bool done = false; !done;) {
    for (int i = 0; i < n; ++i) {
      // Repainted on every key so the reversed highlight follows cur.
      s.Say(button_row, button_cols[i], " " + labels[i] + " ",
            i + 1 == cur ? Reverse(attr) : attr);
    }
    int key = kb.Inkey(0.0);
    switch (key) {
      case term::kKeyLeft:
      case term::kKeyShiftTab:
        // Left and Right wrap around the ends of the row.
        cur = cur > 1 ? cur - 1 : n;
        break;
      case term::kKeyRight:
      case term::kKeyTab:
        cur = cur < n ? cur + 1 : 1;
        break;
      case term::kKeyEnter:
        result = cur;
        done = true;
        break;
      case term::kKeyEsc:
        result = 0;
        done = true;
        break;
      default:
        // A key from 33 to 255 is compared case-insensitively with the first non-blank character
        // of each label, and the first match wins. A key matching no label is ignored, and the
        // inner break leaves only the label search.
        if (key > 32 && key <= 255) {
          char want = base::ToUpper(static_cast<char>(key));
          for (int i = 0; i < n; ++i) {
            size_t p = labels[i].find_first_not_of(' ');
            if (p != std::string::npos && base::ToUpper(labels[i][p]) == want) {
              result = i + 1;
              done = true;
              break;
            }
          }
        }
        break;
    }
  }
  // Screen, cursor shape and position are restored in that order before the result is returned.
  s.RestoreRegion(top, left, bottom, right, saved);
  s.SetCursor(shape);
  s.SetPos(cursor_row, cursor_col);
  return result;
}

}  // namespace vendarim::tui
