#pragma once
// Base64 (RFC 4648, standard alphabet with padding).
//
// Base64Encode: always succeeds. `line_length` > 0 breaks the output into
// lines of that many characters ending in CR LF (MIME bodies use 76).
// Base64Decode: ignores whitespace (CR, LF, blank, tab); fails with
// InvalidArgument on any other character outside the alphabet or on bad
// padding. Pure functions, thread-safe.

#include <string>
#include <string_view>

#include "base/status.h"

namespace vendarim::net {

std::string Base64Encode(std::string_view bytes, int line_length = 0);
Result<std::string> Base64Decode(std::string_view text);

}  // namespace vendarim::net
