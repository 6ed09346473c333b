// LAYOUT.CFG: the output window's settings.
#include <cctype>

#include "base/cp850.h"
#include "base/number.h"
#include "print/front_end.h"

namespace vendarim::print {
namespace {

// Trim strips spaces and tabs from the front, but spaces, tabs and carriage returns from the back,
// so the lines of a CRLF file lose their trailing \r before the key and the value are read.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

OutputLayout DefaultOutputLayout(int rows, int cols,
                                 std::string_view colour_setting) {
  OutputLayout layout;
  // An 80-column screen keeps the window in place; any other width moves it a quarter of the width
  // to the right, e.g. 132 / 4 = 33.
  layout.nmovx = cols == 80 ? 0 : cols / 4;
  // Any height but 25 moves the window down by (rows + 1) / 4, e.g. 43 rows give 44 / 4 = 11.
  layout.nmovy = rows == 25 ? 0 : (rows + 1) / 4;
  layout.shadow = true;
  layout.ccorf = std::string(colour_setting);
  size_t comma = colour_setting.find(',');
  // ccorj takes the colour setting up to its first comma, e.g. "W/B" from "W/B,N/W,B,N,W/N"; a
  // setting without a comma gives empty text.
  layout.ccorj = comma == std::string_view::npos
                     ? std::string()
                     : std::string(colour_setting.substr(0, comma));
  return layout;
}

OutputLayout ApplyLayoutCfg(OutputLayout layout, std::string_view text) {
  size_t start = 0;
  // The `<=` gives a last pass for text that does not end in '\n'. Text that ends in '\n', or
  // empty text, gives one empty line, which has no '=' and is skipped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = base::Upper(Trim(line.substr(0, eq)));
    std::string_view value = Trim(line.substr(eq + 1));
    if (key.empty()) continue;
    // A value counts as logical only if it starts with ".T." or ".F.". A logical given to NMOVX or
    // NMOVY sets it to 0.
    bool is_logical = value.starts_with(".T.") || value.starts_with(".F.");
    if (key == "NMOVX" || key == "NMOVY") {
      int n = is_logical ? 0 : static_cast<int>(base::Val(value));
      (key == "NMOVX" ? layout.nmovx : layout.nmovy) = n;
    } else if (key == "LSOMBRA") {
      // LSOMBRA changes only for a logical value; any other text leaves the shadow as it was.
      if (is_logical) layout.shadow = value.starts_with(".T.");
    } else if (key == "CCORF") {
      if (!is_logical) layout.ccorf = std::string(value);
    } else if (key == "CCORJ") {
      if (!is_logical) layout.ccorj = std::string(value);
    }
  }
  return layout;
}

}  // namespace vendarim::print
