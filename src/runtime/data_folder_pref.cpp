/*
 * Keeps one remembered data folder in a per-user config file. ConfigFolder picks the base folder
 * from the environment, and DataFolderPrefPath appends the file name. ReadDataFolderPref returns
 * the file's first line only when it names an existing folder. WriteDataFolderPref replaces the
 * file through a temporary file that is flushed, renamed over it, and followed by a flush of the
 * folder. Callers pass and receive code page 850 text while the file holds UTF-8, so each
 * direction converts.
 */
#include "runtime/data_folder_pref.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/cp850.h"
#include "os/environment.h"
#include "os/files.h"

namespace vendarim::runtime {
namespace {

// Gives "" when XDG_CONFIG_HOME is unset or relative and HOME is empty. With HOME=/u and no usable
// XDG value the result is /u/.config/vendarim.
std::string ConfigFolder() {
  std::string base = os::GetEnv("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = os::GetEnv("HOME");
    if (home.empty()) return {};
    base = os::JoinPath(home, ".config");
  }
  return os::JoinPath(base, "vendarim");
}

}  // namespace

std::string DataFolderPrefPath() {
  const std::string dir = ConfigFolder();
  return dir.empty() ? std::string() : os::JoinPath(dir, "pasta");
}

std::string ReadDataFolderPref() {
  const std::string path = DataFolderPrefPath();
  if (path.empty()) return {};
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  // Trailing carriage returns and blanks are dropped, so a file saved with CRLF endings or a stray
  // space still names the folder.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  if (line.empty() || !os::DirectoryExists(line)) return {};
  return base::Utf8ToCp850(line);
}

Status WriteDataFolderPref(const std::string& folder) {
  const std::string path = DataFolderPrefPath();
  if (path.empty())
    return NotFound("no home folder to remember the data folder in");
  std::string utf8 = base::Cp850ToUtf8(folder);
  if (utf8.empty() || utf8[0] != '/') {
    utf8 = utf8.empty() ? os::CurrentDirectory()
                        : os::JoinPath(os::CurrentDirectory(), utf8);
  }
  const std::string dir = ConfigFolder();
  VND_RETURN_IF_ERROR(os::MakeDirectories(dir, 0700));
  const std::string tmp = path + ".tmp";
  // O_TRUNC lets a temporary file left by an interrupted earlier write be overwritten rather than
  // appended to.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return IoError(tmp + ": " + std::strerror(errno));
  const std::string text = utf8 + "\n";
  bool ok = ::write(fd, text.data(), text.size()) ==
                static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  // close runs even when write or fsync failed, so the descriptor is always released; a failing
  // close also clears ok.
  ok = (::close(fd) == 0) && ok;
  // On any failure the temporary file is removed and the previous file stays in place, because the
  // rename never happened.
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return IoError(path + ": " + why);
  }
  // The rename itself reaches the disk with the folder's entries.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return IoError(dir + ": " + std::strerror(errno));
  const bool synced = ::fsync(dfd) == 0;
  ::close(dfd);
  return synced ? Status::Ok() : IoError(dir + ": " + std::strerror(errno));
}

}  // namespace vendarim::runtime
