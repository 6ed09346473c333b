#include "mail/text_util.h"

namespace vendarim::mail {

std::string RightTrim(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string()
                                       : std::string(s.substr(0, end + 1));
}

std::string AllTrim(std::string_view s) {
  size_t start = s.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return RightTrim(s.substr(start));
}

std::string FitLeft(std::string_view s, size_t width, char fill) {
  std::string out(s.substr(0, width));
  out.resize(width, fill);
  return out;
}

std::string ZeroFilled(long long n, size_t width) {
  if (n < 0) n = -n;
  std::string digits = std::to_string(n);
  if (digits.size() > width) return digits.substr(digits.size() - width);
  return std::string(width - digits.size(), '0') + digits;
}

}  // namespace vendarim::mail
