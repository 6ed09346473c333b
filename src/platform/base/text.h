#pragma once
// Blank trimming of code page 850 text, as the xBase functions ALLTRIM,
// RTRIM and LTRIM do it: only the blank (0x20) is removed; tabs, line ends
// and every other byte stay. Pure functions; no allocation beyond the
// result.

#include <string>
#include <string_view>

namespace vendarim::base {

// `s` without its leading and trailing blanks.
std::string AllTrim(std::string_view s);
// `s` without its trailing blanks.
std::string RightTrim(std::string_view s);
// `s` without its leading blanks.
std::string LeftTrim(std::string_view s);

}  // namespace vendarim::base
