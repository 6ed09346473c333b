// The swap of a table for a new pair of files (invariants in table_swap.h):
//  1. Nothing is renamed before the marker exists, and the marker goes
//     last, so a pair that is half old and half new always has a marker.
//  2. The swap runs under an exclusive open of the table being replaced and
//     of the new table file, and the marker is checked again once both are
//     held: a process that waited while another finished never repeats it.
#include "dbf/table_swap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/cp850.h"
#include "dbf/locks.h"
#include "dbf/table.h"

namespace vendarim::dbf {

namespace {

std::function<void()> g_lock_hook;

struct Names {
  std::string dir;   // with a trailing '/', or ""
  std::string stem;  // upper case, no extension
};

Names Split(const std::string &table_path) {
  Names n;
  size_t slash = table_path.rfind('/');
  std::string base = table_path;
  if (slash != std::string::npos) {
    n.dir = table_path.substr(0, slash + 1);
    base = table_path.substr(slash + 1);
  }
  std::string up = base::Upper(base);
  if (up.size() > 4 && up.compare(up.size() - 4, 4, ".DBF") == 0)
    up.resize(up.size() - 4);
  n.stem = up;
  return n;
}

// The existing spelling of dir + name, or dir + name itself.
std::string Spelled(const Names &n, const std::string &name) {
  Result<std::string> found = FindFileAnyCase(n.dir + name);
  return found.ok() ? *found : n.dir + name;
}

bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void SyncDir(const Names &n) {
  int fd = open(n.dir.empty() ? "." : n.dir.c_str(),
                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

// An exclusive open of path held until destruction; no file is no hold.
struct ExclusiveHold {
  int fd = -1;
  ~ExclusiveHold() {
    if (fd >= 0) close(fd);
  }
  Status Take(const std::string &path, bool wait) {
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return {};
      return ErrnoStatus("open " + path, errno);
    }
    Status s = OfdLock(fd, kOpenByte, 1, LockKind::kExclusive, wait);
    if (s.code() == StatusCode::kLocked)
      return Busy(path + " is being replaced");
    return s;
  }
};

}  // namespace

std::string SwapMarkerPath(const std::string &table_path) {
  Names n = Split(table_path);
  return n.dir + "MIG_" + n.stem + ".OK";
}

void SetSwapLockHook(std::function<void()> hook) {
  g_lock_hook = std::move(hook);
}

Status CompleteSwap(const std::string &table_path, const SwapHooks &hooks,
                    bool *renamed_any) {
  Names n = Split(table_path);
  const std::string marker = SwapMarkerPath(table_path);
  bool new_has_memo = false;
  if (FILE *f = std::fopen(marker.c_str(), "r")) {
    char buf[4] = {};
    new_has_memo =
        std::fread(buf, 1, 3, f) == 3 && std::string(buf, 3) == "FPT";
    std::fclose(f);
  }
  auto do_rename = [&](const std::string &from,
                       const std::string &to) -> Status {
    if (hooks.rename) {
      if (!hooks.rename(from, to))
        return Cancelled("rename " + from + " given up");
    } else if (::rename(from.c_str(), to.c_str()) != 0) {
      return ErrnoStatus("rename " + from, errno);
    }
    if (renamed_any != nullptr) *renamed_any = true;
    return {};
  };
  auto remove = [&](const std::string &name) {
    Result<std::string> found = FindFileAnyCase(n.dir + name);
    if (found.ok()) (void)unlink(found->c_str());
  };
  // The old index describes the old records.
  remove(n.stem + ".CDX");
  Result<std::string> memo = FindFileAnyCase(n.dir + "MIG_" + n.stem + ".FPT");
  if (memo.ok()) {
    VND_RETURN_IF_ERROR(do_rename(*memo, Spelled(n, n.stem + ".FPT")));
    if (hooks.stage) hooks.stage("memo");
  }
  Result<std::string> table = FindFileAnyCase(n.dir + "MIG_" + n.stem + ".DBF");
  if (table.ok()) {
    VND_RETURN_IF_ERROR(do_rename(*table, Spelled(n, n.stem + ".DBF")));
    if (hooks.stage) hooks.stage("table");
  }
  // A memo file the new structure no longer has would be read by nobody.
  if (!new_has_memo) remove(n.stem + ".FPT");
  SyncDir(n);
  (void)unlink(marker.c_str());
  SyncDir(n);
  return {};
}

Result<bool> FinishPendingSwap(const std::string &table_path, bool wait) {
  const std::string marker = SwapMarkerPath(table_path);
  if (!Exists(marker)) return false;
  Names n = Split(table_path);
  if (g_lock_hook) g_lock_hook();
  ExclusiveHold old_table, new_table;
  Status s = old_table.Take(Spelled(n, n.stem + ".DBF"), wait);
  if (s.ok()) s = new_table.Take(Spelled(n, "MIG_" + n.stem + ".DBF"), wait);
  VND_RETURN_IF_ERROR(s);
  // Another process may have finished it while this one waited.
  if (!Exists(marker)) return false;
  VND_RETURN_IF_ERROR(CompleteSwap(table_path));
  return true;
}

}  // namespace vendarim::dbf
