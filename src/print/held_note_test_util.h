#pragma once
// Tests of the print engine's notes: the note a job holds on the screen,
// read while it is held. A note longer than the message bar runs on over
// the rows above it; this joins them again.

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

}  // namespace vendarim::print::testing
