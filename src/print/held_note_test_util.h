#pragma once
// Tests of the print engine's notes and alerts: the note a job holds on
// the screen, read while it is held (a note longer than the message bar
// runs on over the rows above it; this joins them again), and the message
// of an alert box, whose lines the box wraps.

#include <string>

#include "base/cp850.h"
#include "term/backend.h"

namespace vendarim::print::testing {

// The text from the row where `start` stands to the last row, each row
// without its trailing blanks, joined; "" when no row holds `start`.
inline std::string HeldNote(const term::HeadlessBackend& b,
                            const std::string& start) {
  std::string note;
  for (int r = 0; r < b.rows(); ++r) {
    std::string text = b.Text(r);
    const size_t at = text.find(start);
    if (note.empty() && at == std::string::npos) continue;
    if (note.empty()) text.erase(0, at);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    note += text;
  }
  return note;
}

// The message of the alert box in a screen dump (rows joined by "\n"):
// the rows between its double side borders, each trimmed, from the first
// down to the blank row above its buttons, joined by blanks; "" when the
// dump holds no alert.
inline std::string AlertMessage(const std::string& dump) {
  constexpr char kSide = '\xba';
  std::string message;
  size_t from = 0;
  while (from <= dump.size()) {
    size_t end = dump.find('\n', from);
    if (end == std::string::npos) end = dump.size();
    const std::string row = dump.substr(from, end - from);
    from = end + 1;
    const size_t left = row.find(kSide), right = row.rfind(kSide);
    if (left == std::string::npos || right == left) {
      if (!message.empty()) break;
      continue;
    }
    std::string inner = row.substr(left + 1, right - left - 1);
    const size_t a = inner.find_first_not_of(' ');
    if (a == std::string::npos) {
      if (!message.empty()) break;
      continue;
    }
    inner = inner.substr(a, inner.find_last_not_of(' ') - a + 1);
    message += (message.empty() ? "" : " ") + inner;
  }
  return message;
}

}  // namespace vendarim::print::testing
