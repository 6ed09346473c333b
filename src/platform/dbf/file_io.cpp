#include "dbf/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vendarim::dbf {

Status PreadAll(int fd, void* buf, size_t n, off_t off, const char* what) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = pread(fd, p, n, off);
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus(what, errno);
    }
    if (r == 0) return Corrupt(std::string(what) + ": file ends early");
    p += r;
    n -= r;
    off += r;
  }
  return {};
}

Status PwriteAll(int fd, const void* buf, size_t n, off_t off, const char* what) {
  const auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = pwrite(fd, p, n, off);
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus(what, errno);
    }
    p += r;
    n -= r;
    off += r;
  }
  return {};
}

}  // namespace vendarim::dbf
