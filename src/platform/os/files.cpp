/*
 * File and folder helpers over POSIX and Linux calls, whose Status or Result is built from errno.
 * MakeDirectories creates missing parents recursively, and MakeFolderLike gives a new folder the
 * owner, group and mode of a model folder. CloneFile shares the source's blocks by reflink where
 * the file system allows it; otherwise CopyBytes copies with copy_file_range and falls back to
 * read/write, telling progress through a CopyProgress callback. The path helpers work on text
 * alone.
 */
#include "os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vendarim::os {

// stat follows symbolic links, so a link to a regular file counts; folders and devices do not.
bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// X_OK as well as W_OK: creating entries in a folder also needs search permission.
bool CanWriteFolder(const std::string& path) {
  return DirectoryExists(path) && access(path.c_str(), W_OK | X_OK) == 0;
}

Status MakeDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return InvalidArgument("empty folder name");
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (DirectoryExists(p)) return Status::Ok();
  auto slash = p.rfind('/');
  // Missing parents are created first; a parent that already exists returns at once. slash 0 means
  // the parent is the root folder, which is not created.
  if (slash != std::string::npos && slash > 0) {
    VND_RETURN_IF_ERROR(MakeDirectories(p.substr(0, slash), 0777));
  }
  // EEXIST is tolerated in case the folder appears between the check and mkdir; the next line
  // confirms that it is a folder.
  if (mkdir(p.c_str(), mode) != 0 && errno != EEXIST) {
    return ErrnoStatus("mkdir " + p, errno);
  }
  if (!DirectoryExists(p)) return IoError("mkdir " + p + ": not a folder");
  // The umask must not widen nor narrow what the caller asked for the folder
  // it named.
  if (chmod(p.c_str(), mode) != 0) return ErrnoStatus("chmod " + p, errno);
  return Status::Ok();
}

Status MakeFolderLike(const std::string& path, const std::string& model,
                      unsigned withheld) {
  struct stat ms {};
  if (stat(model.c_str(), &ms) != 0) return ErrnoStatus("stat " + model, errno);
  // Keeps the permission, set-id and sticky bits of the model, minus the withheld bits: model
  // 02775 with withheld 07 gives 02770.
  const mode_t mode = ms.st_mode & 07777 & ~withheld;
  // Private until it has its owner, group and mode: nobody else can put
  // anything into it meanwhile.
  if (mkdir(path.c_str(), 0700) == 0) {
    if (chown(path.c_str(), ms.st_uid, ms.st_gid) != 0) {
      if (errno != EPERM) return ErrnoStatus("chown " + path, errno);
      // Not the owner's right: the group at least (a member may give it).
      if (chown(path.c_str(), static_cast<uid_t>(-1), ms.st_gid) != 0 &&
          errno != EPERM) {
        return ErrnoStatus("chown " + path, errno);
      }
    }
    // After the owner: a change of owner may clear the set-id bits.
    if (chmod(path.c_str(), mode) != 0) return ErrnoStatus("chmod " + path, errno);
    return Status::Ok();
  }
  // An existing folder is not re-owned. Its mode is only narrowed to bits also in mode, and only
  // when the process owns it.
  if (errno != EEXIST) return ErrnoStatus("mkdir " + path, errno);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ErrnoStatus("stat " + path, errno);
  if (!S_ISDIR(st.st_mode)) return IoError("mkdir " + path + ": not a folder");
  // An existing 0777 folder with mode 0750 becomes 0750; an existing 0700 folder stays 0700,
  // because narrowing never adds bits.
  const mode_t narrowed = st.st_mode & 07777 & mode;
  if (st.st_uid == geteuid() && narrowed != (st.st_mode & 07777) &&
      chmod(path.c_str(), narrowed) != 0) {
    return ErrnoStatus("chmod " + path, errno);
  }
  return Status::Ok();
}

Status RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return NotFound(path);
    return ErrnoStatus("unlink " + path, errno);
  }
  return Status::Ok();
}

namespace {

// Copies what is left of `in` into `out` from their current offsets, at
// most `chunk` bytes at a time, telling `copied` after each.
Status CopyBytes(int in, int out, const std::string& to, const CopyProgress& copied,
                 std::uint64_t chunk, std::uint64_t total) {
  // kernel stays true while copy_file_range serves. Once that call reports the pair of files
  // unsuitable, the loop uses read/write for the rest of the copy.
  bool kernel = true;
  std::string buf;
  std::uint64_t done = 0;
  // chunk is clamped to between 1 byte and 1 GiB, so 0 becomes 1.
  const size_t step = static_cast<size_t>(std::clamp<std::uint64_t>(chunk, 1, 1 << 30));
  for (;;) {
    if (kernel) {
      // Null offsets make both descriptors' file offsets advance, so the read/write fallback
      // continues where the kernel copy stopped.
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, step, 0);
      if (n == 0) return Status::Ok();
      if (n > 0) {
        done += static_cast<std::uint64_t>(n);
        if (copied) copied(done, total);
        continue;
      }
      if (errno == EINTR) continue;
      // These errors mean only that the kernel path cannot serve these files; any other error
      // fails the copy.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS &&
          errno != EOPNOTSUPP) {
        return ErrnoStatus("copying to " + to, errno);
      }
      kernel = false;
      // The buffer is at most 1 MiB, even when chunk is larger.
      buf.resize(std::min<size_t>(step, 1 << 20));
    }
    ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrnoStatus("reading for " + to, errno);
    if (n == 0) return Status::Ok();
    // write may take fewer bytes than asked, so the rest is written again until all n are out.
    for (ssize_t put = 0; put < n;) {
      ssize_t w = write(out, buf.data() + put, static_cast<size_t>(n - put));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return ErrnoStatus("writing " + to, errno);
      put += w;
    }
    const std::uint64_t before = done;
    done += static_cast<std::uint64_t>(n);
    // Progress is told only when done crosses a multiple of step: a chunk of 4 MiB gives 1 MiB
    // reads and a report every fourth read.
    if (copied && done / step != before / step) copied(done, total);
  }
}

}  // namespace

Status CloneFile(const std::string& from, const std::string& to,
                 const CopyProgress& copied, std::uint64_t chunk) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    return errno == ENOENT ? NotFound(from) : ErrnoStatus("open " + from, errno);
  }
  struct stat st {};
  // The target is created only after fstat has succeeded.
  int out = fstat(in, &st) == 0
                ? open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                : -1;
  Status result;
  if (out < 0) {
    result = ErrnoStatus("creating " + to, errno);
  } else {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // FICLONE makes out share in's blocks where the file system supports reflinks; any failure,
    // for example across file systems, falls back to a byte copy.
    if (ioctl(out, FICLONE, in) != 0) {
      result = CopyBytes(in, out, to, copied, chunk, size);
    } else if (copied) {
      copied(size, size);  // shared at once
    }
    // The times come from the fstat taken before copying, so the copy keeps the source's access
    // and modification times.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (result.ok() && futimens(out, times) != 0) {
      result = ErrnoStatus("dating " + to, errno);
    }
    // Only the 0777 permission bits are copied; set-id and sticky bits are not.
    if (result.ok() && fchmod(out, st.st_mode & 0777) != 0) {
      result = ErrnoStatus("chmod " + to, errno);
    }
    if (close(out) != 0 && result.ok()) result = ErrnoStatus("closing " + to, errno);
  }
  close(in);
  if (!result.ok()) unlink(to.c_str());
  return result;
}

Result<std::vector<std::string>> ListMatching(const std::string& folder,
                                              std::string_view pattern) {
  std::string dir = folder.empty() ? "." : folder;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return ErrnoStatus("opendir " + dir, errno);
  std::string pat(pattern);
  std::vector<std::string> names;
  // readdir gives names in no set order, so they are sorted before returning.
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // FNM_CASEFOLD lets "*.zip" match "A.ZIP". FNM_PERIOD keeps a leading dot from matching a
    // wildcard, so hidden files need a pattern that starts with '.'.
    if (fnmatch(pat.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0) {
      continue;
    }
    // Only regular files, or links to them, are kept; folders are skipped.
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
  // f_bavail counts the blocks available to unprivileged users, times the fragment size: 1000
  // blocks of 4096 bytes give 4096000 bytes.
  return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

std::string CurrentDirectory() {
  std::string buf(4096, '\0');
  // When getcwd fails, including for a path longer than the 4096-byte buffer, the result is ".".
  if (getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(buf.find('\0'));
  return buf;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  // A folder that ends in '/' gets no second one: ("/", "a") gives "/a".
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

// Examples: "/a/b/" gives "/a", "/a" gives "/", "a" gives ".", and "/" stays "/".
std::string FolderOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// A path that ends in '/' gives empty text, because nothing follows the last slash.
std::string BareName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace vendarim::os
