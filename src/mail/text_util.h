#pragma once
// Small text helpers of the mailings and the portal export (code page 850
// bytes; blanks are the only padding the tables use).

#include <string>
#include <string_view>

#include "base/text.h"

namespace vendarim::mail {

using base::AllTrim;
using base::RightTrim;
// `s` cut to `width` bytes or padded with `fill` on the right to it.
std::string FitLeft(std::string_view s, size_t width, char fill = ' ');
// Zero-filled digits of a whole number, cut to its last `width` digits when
// it has more (never widens a fixed-width column).
std::string ZeroFilled(long long n, size_t width);

}  // namespace vendarim::mail
