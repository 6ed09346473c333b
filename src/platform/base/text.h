#pragma once
// Blank trimming of code page 850 text, as the xBase functions ALLTRIM,
// RTRIM and LTRIM do it: only the blank (0x20) is removed; tabs, line ends
// and every other byte stay; and the cut of a line into rows of a width.
// Pure functions; no allocation beyond the result.

#include <string>
#include <string_view>
#include <vector>

namespace vendarim::base {

// `s` without its leading and trailing blanks.
std::string AllTrim(std::string_view s);
// `s` without its trailing blanks.
std::string RightTrim(std::string_view s);
// `s` without its leading blanks.
std::string LeftTrim(std::string_view s);

// `s` in rows of at most `width` bytes (one byte is one cell in code page
// 850), each cut at the last blank that lets it fit; a word longer than
// `width` is cut where the row ends. Blanks at a cut are dropped; rows
// keep no trailing blank. An empty or all-blank `s` is one empty row.
std::vector<std::string> WrapWords(std::string_view s, size_t width);

}  // namespace vendarim::base
