/*
 * Wraps Linux open-file-description locks. RangeOf builds the flock for an absolute byte range.
 * OfdLock, OfdConflict and OfdUnlock use it to take, query and drop locks through fcntl.
 */
#include "dbf/locks.h"

#include <cerrno>
#include <fcntl.h>

namespace vendarim::dbf {

namespace {

// The description of a lock of `kind` on [start, start + len).
struct flock RangeOf(int64_t start, int64_t len, LockKind kind) {
  struct flock fl = {};
  fl.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  // OFD lock commands require l_pid to be zero.
  fl.l_pid = 0;
  return fl;
}

}  // namespace

Status OfdLock(int fd, int64_t start, int64_t len, LockKind kind, bool wait) {
  struct flock fl = RangeOf(start, len, kind);
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return {};
    int err = errno;
    if (err == EINTR) continue;
    // A refused non-waiting request reports a conflict as either EAGAIN or EACCES, so both map to
    // Locked.
    if (err == EAGAIN || err == EACCES) return Locked("held by another user");
    return ErrnoStatus("lock", err);
  }
}

Result<int64_t> OfdConflict(int fd, int64_t start, int64_t len, LockKind kind) {
  struct flock fl = RangeOf(start, len, kind);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return ErrnoStatus("lock query", errno);
  // F_OFD_GETLK rewrites fl: F_UNLCK means nothing conflicts, otherwise l_start is where the
  // blocking lock begins.
  return fl.l_type == F_UNLCK ? int64_t{-1} : static_cast<int64_t>(fl.l_start);
}

Status OfdUnlock(int fd, int64_t start, int64_t len) {
  struct flock fl = {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_SETLK, &fl) != 0) return ErrnoStatus("unlock", errno);
  return {};
}

}  // namespace vendarim::dbf
