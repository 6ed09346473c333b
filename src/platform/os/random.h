#pragma once
// Secrets from the kernel's random source (getrandom, i.e. /dev/urandom).
//
// Contract: the letters are uniformly distributed (rejection sampling, no
// modulo bias); failure only when the kernel refuses to give random bytes.

#include <cstddef>
#include <string>

#include "base/status.h"

namespace vendarim::os {

// `count` upper-case letters A-Z.
Result<std::string> RandomUpperLetters(std::size_t count);

}  // namespace vendarim::os
