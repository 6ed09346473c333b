#include "os/files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vendarim::os {

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status MakeDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return InvalidArgument("empty folder name");
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (DirectoryExists(p)) return Status::Ok();
  auto slash = p.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    VND_RETURN_IF_ERROR(MakeDirectories(p.substr(0, slash), 0777));
  }
  if (mkdir(p.c_str(), mode) != 0 && errno != EEXIST) {
    return ErrnoStatus("mkdir " + p, errno);
  }
  if (!DirectoryExists(p)) return IoError("mkdir " + p + ": not a folder");
  // The umask must not widen nor narrow what the caller asked for the folder
  // it named.
  if (chmod(p.c_str(), mode) != 0) return ErrnoStatus("chmod " + p, errno);
  return Status::Ok();
}

Status RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return NotFound(path);
    return ErrnoStatus("unlink " + path, errno);
  }
  return Status::Ok();
}

Result<std::vector<std::string>> ListMatching(const std::string& folder,
                                              std::string_view pattern) {
  std::string dir = folder.empty() ? "." : folder;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return ErrnoStatus("opendir " + dir, errno);
  std::string pat(pattern);
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (fnmatch(pat.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0) {
      continue;
    }
    if (!FileExists(JoinPath(dir, name))) continue;
    names.push_back(std::move(name));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::uint64_t> FreeDiskSpace(const std::string& path) {
  struct statvfs s {};
  std::string p = path.empty() ? "." : path;
  if (statvfs(p.c_str(), &s) != 0) return ErrnoStatus("statvfs " + p, errno);
  return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

std::string CurrentDirectory() {
  std::string buf(4096, '\0');
  if (getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(buf.find('\0'));
  return buf;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace vendarim::os
