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

std::vector<std::string> WrapWords(std::string_view s, size_t width) {
  std::vector<std::string> rows;
  std::string_view rest = s;
  while (width > 0 && rest.size() > width) {
    // The last blank that ends a row of at most `width`, else a hard cut.
    size_t cut = rest.substr(0, width + 1).find_last_of(' ');
    if (cut == std::string_view::npos || rest.substr(0, cut).find_first_not_of(' ') ==
                                             std::string_view::npos) {
      cut = width;
    }
    rows.push_back(RightTrim(rest.substr(0, cut)));
    rest = rest.substr(cut);
    const size_t next = rest.find_first_not_of(' ');
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
  }
  if (rows.empty() || !rest.empty()) rows.push_back(RightTrim(rest));
  return rows;
}

}  // namespace vendarim::base
