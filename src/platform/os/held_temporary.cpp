#include "os/held_temporary.h"
#include "os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <set>

namespace vendarim::os {
namespace {

constexpr std::string_view kMark = ".tmp";

// The writer's lock: the whole file, exclusive, without waiting.
bool LockWhole(int fd) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when `path` still names the open file `fd`.
bool StillNamed(int fd, const std::string& path) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && held.st_nlink > 0 &&
         lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The temporary a name belongs to: the name itself ("<stem>.tmp<digits>")
// or a companion's ("<stem>.tmp<digits>.<anything>"); "" for any other
// name. `stem` receives the part before the mark.
std::string TemporaryOf(std::string_view name, std::string_view* stem) {
  for (size_t at = name.find(kMark); at != std::string_view::npos;
       at = name.find(kMark, at + 1)) {
    if (at == 0) continue;
    size_t end = at + kMark.size();
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    const size_t digits = end - at - kMark.size();
    if (digits == 0 || digits > 10) continue;
    if (end < name.size() && name[end] != '.') continue;
    *stem = name.substr(0, at);
    return std::string(name.substr(0, end));
  }
  return {};
}

void RemoveTree(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      RemoveTree(path + "/" + n);
    }
    closedir(d);
  }
  rmdir(path.c_str());
}

// Removes "<temporary>.<anything>" of the temporary's folder.
void RemoveCompanions(const std::string& temporary) {
  const std::string dir = FolderOf(temporary);
  const std::string prefix = BareName(temporary) + ".";
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string_view n = e->d_name;
      if (n.size() > prefix.size() && n.substr(0, prefix.size()) == prefix) {
        found.emplace_back(n);
      }
    }
    closedir(d);
  }
  for (const std::string& n : found) RemoveTree(dir + "/" + n);
}

}  // namespace

Result<HeldTemporary> HeldTemporary::Create(const std::string& target) {
  std::random_device rd;
  HeldTemporary t;
  for (int i = 0; i < 20; ++i) {
    const std::string path =
        target + std::string(kMark) + std::to_string(rd() % 1000000000u);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return ErrnoStatus("creating " + path, errno);
    // A clean-up that locked or removed the file before us makes it
    // somebody else's: another name is drawn.
    if (!LockWhole(fd) || !StillNamed(fd, path)) {
      close(fd);
      continue;
    }
    t.path_ = path;
    t.fd_ = fd;
    return t;
  }
  return ErrnoStatus("creating a temporary beside " + target, EEXIST);
}

HeldTemporary::HeldTemporary(HeldTemporary&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
  other.path_.clear();
}

HeldTemporary& HeldTemporary::operator=(HeldTemporary&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
    other.path_.clear();
  }
  return *this;
}

HeldTemporary::~HeldTemporary() { Discard(); }

std::string HeldTemporary::Companion(std::string_view suffix) const {
  return path_ + "." + std::string(suffix);
}

Status HeldTemporary::Commit(const std::string& final_path) {
  if (fd_ < 0) return IoError("no temporary to rename to " + final_path);
  if (rename(path_.c_str(), final_path.c_str()) != 0) {
    return ErrnoStatus("renaming " + path_ + " to " + final_path, errno);
  }
  close(fd_);  // the lock goes with it, after the file has left its name
  fd_ = -1;
  path_.clear();
  return Status::Ok();
}

void HeldTemporary::Discard() {
  if (fd_ < 0) return;
  RemoveCompanions(path_);
  unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
  path_.clear();
}

Result<int> RemoveDeadTemporaries(
    const std::string& dir,
    const std::function<bool(std::string_view stem)>& whose) {
  const std::string folder = dir.empty() ? "." : dir;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return ErrnoStatus("reading the folder " + folder, errno);
  std::set<std::string> temporaries;
  while (dirent* e = readdir(d)) {
    std::string_view stem;
    std::string t = TemporaryOf(e->d_name, &stem);
    if (!t.empty() && (!whose || whose(stem))) temporaries.insert(std::move(t));
  }
  closedir(d);
  int removed = 0;
  Status failed;
  for (const std::string& name : temporaries) {
    const std::string path = folder + "/" + name;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // Companions without their temporary: the name is claimed before they
    // go, so no writer can take it meanwhile.
    if (fd < 0 && errno == ENOENT) {
      fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) continue;  // gone meanwhile, or not ours to touch
    if (LockWhole(fd) && StillNamed(fd, path)) {
      RemoveCompanions(path);
      if (unlink(path.c_str()) == 0) {
        ++removed;
      } else if (errno != ENOENT && failed.ok()) {
        failed = ErrnoStatus("removing " + path, errno);
      }
    }
    close(fd);
  }
  if (!failed.ok()) return failed;
  return removed;
}

}  // namespace vendarim::os
