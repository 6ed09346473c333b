#pragma once
// Blank trimming of code page 850 text, as the xBase functions ALLTRIM,
// RTRIM and LTRIM do it: only the blank (0x20) is removed; tabs, line ends
// and every other byte stay; and the cutting of a text into lines of a
// width at its blanks. Pure functions on single-byte text; no allocation
// beyond the result.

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

// `s` in lines of at most `width` bytes (width > 0), each cut at the last
// blank that lets it fit, the blanks at the cut dropped; a word longer than
// the width is cut at the width. No line for a blank text.
std::vector<std::string> WrapAtBlanks(std::string_view s, size_t width);

}  // namespace vendarim::base
