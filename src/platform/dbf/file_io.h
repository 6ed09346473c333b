#pragma once
// Whole reads and writes at an offset, the only way the table and memo
// layers touch their files. A short read is a corrupt file (the header or a
// pointer promised bytes the file does not hold); EINTR is retried.

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "base/status.h"

namespace vendarim::dbf {

// `what` names the part being read or written in the error message.
Status PreadAll(int fd, void* buf, size_t n, off_t off, const char* what);
Status PwriteAll(int fd, const void* buf, size_t n, off_t off, const char* what);

// Gives the file open at to_fd the permission bits, group and (when the
// system lets this process) owner of the file open at from_fd, so that a
// file written beside another and renamed over it serves the same users.
// A change of owner or group this process may not make is skipped; other
// failures are IoError naming `what`.
Status KeepOwnership(int from_fd, int to_fd, const std::string& what);
// The same by path (the file `from` gives its mode and owners to `to`).
Status KeepOwnership(const std::string& from, const std::string& to);

}  // namespace vendarim::dbf
