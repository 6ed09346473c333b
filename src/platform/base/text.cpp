#include "base/text.h"

namespace vendarim::base {

std::string RightTrim(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string LeftTrim(std::string_view s) {
  size_t start = s.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string() : std::string(s.substr(start));
}

std::string AllTrim(std::string_view s) {
  size_t start = s.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return std::string(s.substr(start, s.find_last_not_of(' ') - start + 1));
}

std::vector<std::string> WrapAtBlanks(std::string_view s, size_t width) {
  std::vector<std::string> lines;
  size_t start = s.find_first_not_of(' ');
  while (start != std::string_view::npos) {
    std::string_view rest = s.substr(start);
    size_t len = rest.size();
    if (len > width) {
      // The last blank within the width plus one (a word that ends exactly
      // at the width fits); none: the word is cut.
      const size_t blank = rest.substr(0, width + 1).find_last_of(' ');
      len = blank == std::string_view::npos ? width : blank;
    }
    lines.push_back(RightTrim(rest.substr(0, len)));
    start = s.find_first_not_of(' ', start + len);
  }
  return lines;
}

}  // namespace vendarim::base
