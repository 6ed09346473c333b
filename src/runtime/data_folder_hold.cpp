#include "runtime/data_folder_hold.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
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

// The locks of this process: per lock file (one per data folder), one
// descriptor and its counted holders.
struct FolderLock {
  int fd = -1;
  int holders = 0;
};

std::map<std::string, FolderLock>& TheLocks();

// A forked child is another station: the parent's holds are not its own.
// Its copies of their descriptors are closed (the parent's lock stays with
// the parent's), so it never keeps a lock alive after the parent let go.
void ForgetHoldsInChild() {
  for (auto& [path, lock] : TheLocks()) ::close(lock.fd);
  TheLocks().clear();
}

std::map<std::string, FolderLock>& TheLocks() {
  static std::map<std::string, FolderLock> locks;
  static const bool forgets = ::pthread_atfork(nullptr, nullptr, ForgetHoldsInChild) == 0;
  (void)forgets;
  return locks;
}

std::string LockPath() {
  return ui::TheWorkAreas().ResolvePath(kMaintenanceLockFile);
}

// The lock file's second name, beside it.
std::string LinkPath(const std::string& path) {
  const std::string folder = os::FolderOf(path);
  return (folder == "." && path.find('/') == std::string::npos ? std::string()
                                                                 : folder + "/") +
         kMaintenanceLockLink;
}

// Why the lock file cannot be used, in the clerk's words.
std::string Fault(int err) {
  std::string why;
  switch (err) {
    case EACCES:
    case EPERM:
      why = "esta estação não tem permissão para usá-lo"_cp;
      break;
    case EISDIR:
      why = "o nome é de uma pasta, não de um arquivo"_cp;
      break;
    case ENOENT:
    case ENOTDIR:
      why = "a pasta não foi encontrada"_cp;
      break;
    case EROFS:
      why = "a pasta de dados é somente para leitura"_cp;
      break;
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP:
      why = "o sistema de arquivos não aceita o bloqueio"_cp;
      break;
    case EAGAIN:
      why = "o arquivo foi trocado enquanto era bloqueado"_cp;
      break;
    default:
      why = "erro "_cp + std::to_string(err) + " do sistema"_cp;
  }
  return "Não foi possível usar o arquivo "_cp + kMaintenanceLockFile +
         " da pasta de dados: "_cp + why + ".";
}

// The lock file opened (a descriptor), or -errno. Made when both its names
// are missing, with the folder's mode (no execute bits) and group,
// whatever the umask: every user of the folder must be able to take it. A
// name that is missing is given back from the other first: the file a
// holder locked stays the one file of both names.
int OpenLockFile(const std::string& path) {
  const std::string link_path = LinkPath(path);
  struct stat folder {};
  if (::stat(os::FolderOf(path).c_str(), &folder) != 0) return -errno;
  const mode_t mode = folder.st_mode & 0666;
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      // The second name of a folder made before it, or removed by hand.
      (void)::link(path.c_str(), link_path.c_str());
      return fd;
    }
    if (errno != ENOENT) return -errno;
    if (::link(link_path.c_str(), path.c_str()) == 0 || errno == EEXIST) continue;
    // No second name either (or a file system without hard links): made.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      (void)!::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
      (void)!::fchmod(fd, mode);
      (void)::link(path.c_str(), link_path.c_str());
      return fd;
    }
    if (errno != EEXIST) return -errno;
  }
  return -EAGAIN;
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
  const std::string path = LockPath();
  auto& locks = TheLocks();
  if (auto it = locks.find(path); it != locks.end() && it->second.holders > 0) {
    ++it->second.holders;
    hold.held_ = true;
    hold.path_ = path;
    return hold;
  }
  // A lock taken on a file that has lost its name (or whose name now names
  // another file) is no hold, and the try starts again on the file the
  // name names.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd = OpenLockFile(path);
    if (fd < 0) {
      hold.fault_ = Fault(-fd);
      return hold;
    }
    Status st = dbf::OfdLock(fd, 0, 1, dbf::LockKind::kExclusive, /*wait=*/false);
    if (!st.ok()) {
      ::close(fd);
      if (st.code() == StatusCode::kLocked) {
        hold.elsewhere_ = true;
      } else {
        hold.fault_ = Fault(ENOLCK);
      }
      return hold;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      locks[path] = FolderLock{fd, 1};
      hold.held_ = true;
      hold.path_ = path;
      return hold;
    }
    ::close(fd);
  }
  hold.fault_ = Fault(EAGAIN);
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
      elsewhere_(std::exchange(other.elsewhere_, false)),
      fault_(std::move(other.fault_)),
      path_(std::move(other.path_)) {}

MaintenanceHold& MaintenanceHold::operator=(MaintenanceHold&& other) noexcept {
  if (this != &other) {
    Release();
    held_ = std::exchange(other.held_, false);
    elsewhere_ = std::exchange(other.elsewhere_, false);
    fault_ = std::move(other.fault_);
    path_ = std::move(other.path_);
  }
  return *this;
}

void MaintenanceHold::Release() {
  if (!held_) return;
  held_ = false;
  auto& locks = TheLocks();
  auto it = locks.find(path_);
  if (it != locks.end() && --it->second.holders == 0) {
    // The file stays, under both names: removing it could take away the
    // file the next holder locked. The kernel drops the lock with the
    // descriptor.
    ::close(it->second.fd);
    locks.erase(it);
  }
}

DataFolderHold HoldDataFolder() {
  DataFolderHold hold;
  CloseEverything();
  MaintenanceHold maintenance = MaintenanceHold::Try();
  if (!maintenance.held()) {
    hold.busy = kMaintenanceLockFile;
    hold.fault = maintenance.fault();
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
