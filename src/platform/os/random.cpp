/*
 * Builds a string of upper-case letters from getrandom bytes, drawing further 64-byte batches
 * until count letters are kept.
 */
#include "os/random.h"

#include <sys/random.h>

#include <cerrno>

namespace vendarim::os {

Result<std::string> RandomUpperLetters(std::size_t count) {
  std::string out;
  out.reserve(count);
  unsigned char buf[64];
  while (out.size() < count) {
    ssize_t n = getrandom(buf, sizeof(buf), 0);
    if (n < 0) {
      // An interrupted call is simply retried; any other failure is returned.
      if (errno == EINTR) continue;
      return ErrnoStatus("getrandom", errno);
    }
    for (ssize_t i = 0; i < n && out.size() < count; ++i) {
      // 26 * 9 = 234: bytes from 234 up would favour the first letters.
      if (buf[i] >= 234) continue;
      out.push_back(static_cast<char>('A' + buf[i] % 26));
    }
  }
  return out;
}

}  // namespace vendarim::os
