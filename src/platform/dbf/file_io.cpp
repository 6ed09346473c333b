/*
 * Moves whole buffers with pread and pwrite and copies permissions and owners between files. The
 * read and write loops resume after partial transfers and retry EINTR. A read that meets end of
 * file before the buffer is full becomes a Corrupt status. Ownership copying falls back to the
 * group alone when the system refuses an owner change with EPERM.
 */
#include "dbf/file_io.h"

#include "dbf/cdx/write_fault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vendarim::dbf {

Status PreadAll(int fd, void* buf, size_t n, off_t off, const char* what) {
  auto* p = static_cast<char*>(buf);
  // Pointer, remaining count and offset advance together: asking for 4096 and getting 1000 makes
  // the next call ask for 3096 at off + 1000.
  while (n > 0) {
    ssize_t r = pread(fd, p, n, off);
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus(what, errno);
    }
    // A zero return means end of file before n bytes arrived.
    if (r == 0) return Corrupt(std::string(what) + ": file ends early");
    p += r;
    n -= r;
    off += r;
  }
  return {};
}

Status PwriteAll(int fd, const void* buf, size_t n, off_t off, const char* what) {
  // BeforeWrite runs once per call, before any byte is written.
  BeforeWrite();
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

Status KeepOwnership(int from_fd, int to_fd, const std::string& what) {
  struct stat st;
  if (fstat(from_fd, &st) != 0) return ErrnoStatus("stat " + what, errno);
  // Owner and group first: a change of owner may clear the set-id bits that
  // the mode below puts back.
  if (fchown(to_fd, st.st_uid, st.st_gid) != 0) {
    if (errno != EPERM) return ErrnoStatus("chown " + what, errno);
    // Not the owner's right: keep at least the group (a member may give it).
    if (fchown(to_fd, static_cast<uid_t>(-1), st.st_gid) != 0 && errno != EPERM) {
      return ErrnoStatus("chown " + what, errno);
    }
  }
  // The 07777 mask keeps the permission, set-id and sticky bits and drops the file-type bits that
  // st_mode also carries.
  if (fchmod(to_fd, st.st_mode & 07777) != 0) return ErrnoStatus("chmod " + what, errno);
  return {};
}

Status KeepOwnership(const std::string& from, const std::string& to) {
  int a = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (a < 0) return ErrnoStatus("open " + from, errno);
  int b = open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (b < 0) {
    // errno is saved first because close may overwrite it.
    int err = errno;
    close(a);
    return ErrnoStatus("open " + to, err);
  }
  Status s = KeepOwnership(a, b, to);
  close(a);
  close(b);
  return s;
}

}  // namespace vendarim::dbf
