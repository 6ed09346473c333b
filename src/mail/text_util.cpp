/*
 * Cuts, pads and zero-fills text to the fixed widths of mailing and portal export columns.
 */
#include "mail/text_util.h"

namespace vendarim::mail {

std::string FitLeft(std::string_view s, size_t width, char fill) {
  std::string out(s.substr(0, width));
  out.resize(width, fill);
  return out;
}

// The sign is dropped; 12345 at width 3 gives "345", 7 gives "007".
std::string ZeroFilled(long long n, size_t width) {
  if (n < 0) n = -n;
  std::string digits = std::to_string(n);
  if (digits.size() > width) return digits.substr(digits.size() - width);
  return std::string(width - digits.size(), '0') + digits;
}

}  // namespace vendarim::mail
