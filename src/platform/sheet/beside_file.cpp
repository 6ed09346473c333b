/*
 * Implements writing beside a file and renaming over it. ReserveBeside claims a fresh temporary
 * name next to the target. The caller writes that file, and CommitBeside fsyncs and renames it
 * into place, or unlinks it on any error.
 */
#include "sheet/beside_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "os/random.h"

namespace vendarim::sheet {

Result<std::string> ReserveBeside(const std::string& path) {
  // Up to 20 random eight-letter names are tried. Only a name clash (EEXIST) moves on to the next
  // one; any other open error stops at once.
  for (int i = 0; i < 20; ++i) {
    auto letters = os::RandomUpperLetters(8);
    if (!letters.ok()) return letters.status();
    std::string beside = path + "." + *letters + ".tmp";
    int fd =
        ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return beside;
    }
    if (errno != EEXIST) return IoError(beside + ": " + strerror(errno));
  }
  return IoError("no free name beside " + path);
}

Status SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IoError(path + ": " + strerror(errno));
  int rc = ::fsync(fd);
  // errno is saved before close(), which may overwrite it.
  int err = errno;
  ::close(fd);
  if (rc != 0) return IoError(path + ": " + strerror(err));
  return Status::Ok();
}

Status CommitBeside(const std::string& beside, const std::string& path,
                    Status written) {
  Status st = written;
  // A failed write skips the sync and the rename, so the old `path` stays and only the beside-file
  // is removed.
  if (st.ok()) st = SyncFile(beside);
  if (st.ok() && ::rename(beside.c_str(), path.c_str()) != 0) {
    st = IoError(path + ": " + strerror(errno));
  }
  if (!st.ok()) ::unlink(beside.c_str());
  return st;
}

}  // namespace vendarim::sheet
