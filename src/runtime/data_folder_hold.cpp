#include "runtime/data_folder_hold.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/cp850.h"
#include "base/status.h"
#include "dbf/locks.h"
#include "dbf/work_areas.h"
#include "os/files.h"
#include "tui/read.h"
#include "ui/error_dialog.h"
#include "ui/held_wait.h"
#include "ui/tables.h"

namespace vendarim::runtime {
namespace {

using namespace vendarim::literals;

// The lock of this process: one descriptor, counted holders.
struct FolderLock {
  std::string path;
  int fd = -1;
  int holders = 0;
};

FolderLock& TheLock() {
  static FolderLock lock;
  return lock;
}

std::string LockPath() {
  return ui::TheWorkAreas().ResolvePath(kMaintenanceLockFile);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The lock file, made when missing with the folder's mode (no execute
// bits) and group, whatever the umask: every user of the folder must be
// able to take it.
int OpenLockFile(const std::string& path) {
  struct stat folder {};
  if (::stat(FolderOf(path).c_str(), &folder) != 0) return -1;
  const mode_t mode = folder.st_mode & 0666;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd >= 0) {
    (void)!::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    (void)!::fchmod(fd, mode);
    return fd;
  }
  if (errno != EEXIST) return -1;
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

// The tables' hold keeps its share of the maintenance hold here until
// ReleaseDataFolder.
MaintenanceHold& TablesHold() {
  static MaintenanceHold hold;
  return hold;
}

// Every table closed, the first area selected, no form pending.
void CloseEverything() {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  ui::EndOnFailure(areas.CloseAll());
  areas.SelectNumber(1);
  tui::PendingGets().clear();
}

}  // namespace

MaintenanceHold MaintenanceHold::Try() {
  MaintenanceHold hold;
  FolderLock& lock = TheLock();
  const std::string path = LockPath();
  if (lock.holders > 0 && lock.path == path) {
    ++lock.holders;
    hold.held_ = true;
    return hold;
  }
  if (lock.holders > 0) {
    // Another data folder's hold that nobody let go of (a test that moved
    // to another folder): it cannot be this folder's.
    ::close(lock.fd);
    lock = FolderLock{};
  }
  // The holder removes the file when it lets go: a lock taken on a file
  // that has lost its name (or whose name now names a newer file) is no
  // hold, and the try starts again on the file the name names.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd = OpenLockFile(path);
    if (fd < 0) return hold;  // a folder this user cannot write: no hold
    Status st = dbf::OfdLock(fd, 0, 1, dbf::LockKind::kExclusive, /*wait=*/false);
    if (!st.ok()) {
      ::close(fd);
      hold.elsewhere_ = st.code() == StatusCode::kLocked;
      return hold;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      lock = FolderLock{path, fd, 1};
      hold.held_ = true;
      return hold;
    }
    ::close(fd);
  }
  return hold;
}

MaintenanceHold MaintenanceHold::Await(bool* waited) {
  MaintenanceHold hold = Try();
  *waited = hold.elsewhere();
  if (!hold.elsewhere()) return hold;
  Status st = ui::WaitWhileHeld(
      {"Outra estação está fazendo a manutenção da pasta de dados (backup do dia"_cp,
       "e índices). Esta estação segue, sem fazer backup, quando ela terminar."_cp},
      [&hold]() -> Status {
        hold = Try();
        if (hold.held()) return Status::Ok();
        return hold.elsewhere() ? Busy("the maintenance hold is taken")
                                : IoError("the maintenance hold cannot be taken");
      });
  if (st.code() == StatusCode::kCancelled || st.code() == StatusCode::kTimeout) {
    ui::EndAfterWait(st);
  }
  return hold;
}

MaintenanceHold::MaintenanceHold(MaintenanceHold&& other) noexcept
    : held_(std::exchange(other.held_, false)),
      elsewhere_(std::exchange(other.elsewhere_, false)) {}

MaintenanceHold& MaintenanceHold::operator=(MaintenanceHold&& other) noexcept {
  if (this != &other) {
    Release();
    held_ = std::exchange(other.held_, false);
    elsewhere_ = std::exchange(other.elsewhere_, false);
  }
  return *this;
}

void MaintenanceHold::Release() {
  if (!held_) return;
  held_ = false;
  FolderLock& lock = TheLock();
  if (lock.holders > 0 && --lock.holders == 0) {
    // The name goes first, while the lock still keeps everybody else out;
    // the kernel drops the lock with the descriptor.
    (void)::unlink(lock.path.c_str());
    ::close(lock.fd);
    lock = FolderLock{};
  }
}

DataFolderHold HoldDataFolder() {
  DataFolderHold hold;
  CloseEverything();
  MaintenanceHold maintenance = MaintenanceHold::Try();
  if (maintenance.elsewhere()) {
    hold.busy = kMaintenanceLockFile;
    return hold;
  }
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  const std::string dir = areas.default_dir();
  auto files = os::ListMatching(dir.empty() ? "." : dir, "*.DBF");
  if (!files.ok()) ui::RuntimeErrorDialog(files.status().ToString());
  for (const std::string& file : *files) {
    std::string alias = "MNT" + std::to_string(hold.tables.size() + 1);
    Status st = areas.Use(file, alias, {.exclusive = true});
    if (st.ok()) {
      hold.tables.push_back({file, alias});
      continue;
    }
    if (st.code() == StatusCode::kBusy || st.code() == StatusCode::kLocked) {
      hold.busy = file;
      hold.tables.clear();
      CloseEverything();
      return hold;
    }
    hold.skipped.push_back(file);
  }
  TablesHold() = std::move(maintenance);
  hold.held = true;
  return hold;
}

void ReleaseDataFolder() {
  CloseEverything();
  TablesHold().Release();
}

}  // namespace vendarim::runtime
