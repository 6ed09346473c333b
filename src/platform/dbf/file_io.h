#pragma once
// Whole reads and writes at an offset, the only way the table and memo
// layers touch their files. A short read is a corrupt file (the header or a
// pointer promised bytes the file does not hold); EINTR is retried.

#include <sys/types.h>

#include <cstddef>

#include "base/status.h"

namespace vendarim::dbf {

// `what` names the part being read or written in the error message.
Status PreadAll(int fd, void* buf, size_t n, off_t off, const char* what);
Status PwriteAll(int fd, const void* buf, size_t n, off_t off, const char* what);

}  // namespace vendarim::dbf
