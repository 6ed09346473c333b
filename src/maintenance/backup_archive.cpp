#include "maintenance/backup_archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "archive/zip_archive.h"
#include "base/clock.h"
#include "base/cp850.h"
#include "base/text.h"
#include "dbf/locks.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "maintenance/backup_rule.h"
#include "maintenance/maintenance_ops.h"
#include "maintenance/restore.h"
#include "os/files.h"
#include "os/held_temporary.h"
#include "runtime/public_state.h"
#include "schema/catalogue.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;

// The table a file of the data folder belongs to: its path without the
// extension, in upper case; "" for a file that is no table's.
std::string TableKey(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  const std::string ext = base::Upper(path.substr(dot));
  if (ext != ".DBF" && ext != ".FPT" && ext != ".CDX") return {};
  return base::Upper(path.substr(0, dot));
}

constexpr char kStagingStem[] = "VNDBACKUP";

// Inside a round of tries (kHoldRoundSeconds) the lock is tried every
// kTryMicros; the clerk's screen and keys are looked at between rounds.
constexpr useconds_t kTryMicros = 2000;

// Invariant 3: one table held still while its files are copied. Every lock
// is taken without waiting in the kernel; a failed try says who is in the
// way.
class TableHold {
 public:
  ~TableHold() { Release(); }

  // One try: ok when held; Busy/Locked with `*holder` the clerk's words for
  // who is in the way.
  Status Try(const std::string& dbf_path, std::string* holder) {
    if (table_ == nullptr) {
      auto table = dbf::Table::Open(dbf_path);
      if (!table.ok()) {
        if (table.status().code() == StatusCode::kBusy) {
          *holder = "a tabela está aberta com exclusividade em outra estação"_cp;
        }
        return table.status();
      }
      table_ = std::move(*table);
    }
    const int fd = table_->fd();
    Status st = table_->LockFile(false);
    if (!st.ok()) {
      *holder = Holder(fd);
      return st;
    }
    // The index byte shared keeps a repair out while the files are read.
    // Not waited for: a writer that has it is one this hold stops.
    st = dbf::OfdLock(fd, dbf::kIndexByte, 1, dbf::LockKind::kShared, false);
    if (!st.ok()) {
      (void)table_->UnlockAll();
      *holder = "os índices da tabela estão em uso em outra estação"_cp;
      return st;
    }
    index_held_ = true;
    return Status::Ok();
  }

  // Unlocks and closes the table.
  void Release() {
    if (table_ != nullptr) {
      if (index_held_) (void)dbf::OfdUnlock(table_->fd(), dbf::kIndexByte, 1);
      (void)table_->UnlockAll();
    }
    index_held_ = false;
    table_.reset();
  }

 private:
  // The lock protocol tells which range is held, not by whom: a record lock
  // names its record, the whole range is somebody's file lock.
  static std::string Holder(int fd) {
    auto at = dbf::OfdConflict(fd, dbf::kRecordBase, dbf::kRecordSpan,
                               dbf::LockKind::kExclusive);
    if (at.ok() && *at > dbf::kRecordBase) {
      return "o registro "_cp + std::to_string(*at - dbf::kRecordBase) +
             " está em uso em outra estação"_cp;
    }
    if (at.ok() && *at == dbf::kRecordBase) {
      return "a tabela está bloqueada por outra estação"_cp;
    }
    return "a tabela está em uso em outra estação"_cp;
  }

  std::unique_ptr<dbf::Table> table_;
  bool index_held_ = false;
};

// The files of one table taken into `staging` as one state, under the hold,
// which is given up as soon as they are copied. `wait` decides whether to go
// on trying.
Status StageTable(const std::vector<std::string>& files,
                  const std::string& staging, const HoldWait& wait,
                  std::vector<std::string>* staged, BackupReport* report,
                  const os::CopyProgress& copied) {
  const std::string& first = files.front();
  auto dbf_path = dbf::FindFileAnyCase(first.substr(0, first.rfind('.')) + ".DBF");
  TableHold hold;
  TableWait waiting;
  waiting.file = os::BareName(dbf_path.ok() ? *dbf_path : files.front());
  for (bool held = !dbf_path.ok(); !held;) {
    // A round of tries, real time apart: a writer's record locks come and
    // go in moments.
    Status st;
    const int tries = base::Clock::IsFixed() ? 5 : int(kHoldRoundSeconds * 1e6 / kTryMicros);
    for (int i = 0; i < tries && !held; ++i) {
      if (i > 0) ::usleep(kTryMicros);
      st = hold.Try(*dbf_path, &waiting.holder);
      held = st.ok();
      if (held || st.code() == StatusCode::kBusy ||
          st.code() == StatusCode::kLocked) {
        continue;
      }
      // Not a table this engine opens: archived as it is; the restore
      // checks it.
      if (st.code() != StatusCode::kCorrupt) return st;
      held = true;
    }
    if (held) break;
    if (base::Clock::IsFixed()) {
      base::Clock::Advance(kHoldRoundSeconds);
    }
    waiting.waited += kHoldRoundSeconds;
    const bool go_on = wait ? wait(waiting) : waiting.waited < kDailyHoldWaitSeconds;
    if (!go_on) {
      if (report != nullptr) report->given_up = waiting;
      return Cancelled("the table " + waiting.file + " is held: " + waiting.holder);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  // The bytes of the table's files, told as they are copied.
  std::uint64_t total = 0, before = 0;
  for (const std::string& f : files) {
    struct stat st {};
    if (::stat(f.c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
  }
  for (const std::string& f : files) {
    const std::string to = os::JoinPath(staging, os::BareName(f));
    std::uint64_t this_file = 0;
    Status st = os::CloneFile(
        f, to,
        [&](std::uint64_t done, std::uint64_t) {
          this_file = done;
          if (copied) copied(std::min(before + done, total), total);
        },
        maintenance::TheProgressGrain().bytes);
    before += this_file;
    if (!st.ok() && st.code() != StatusCode::kNotFound) return st;
    if (st.ok()) staged->push_back(to);
  }
  hold.Release();
  if (report != nullptr) {
    report->holds.push_back(
        {waiting.file,
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
             .count()});
  }
  return Status::Ok();
}

// The folder part of a path ("." for a bare name).
// Invariant 6: the settings file goes into the staging folder under the
// entry's name, whatever its own.
Status StageSettingsFile(const std::string& file, const std::string& staging,
                         std::vector<std::string>* staged) {
  const std::string to = os::JoinPath(staging, kSettingsEntry);
  VND_RETURN_IF_ERROR(os::CloneFile(file, to));
  staged->push_back(to);
  return Status::Ok();
}

// The archive checked by the rule the restore applies to it.
Status CheckWrittenArchive(const std::string& path, const std::string& logo,
                           BackupReport* report) {
  auto entries = archive::ListZip(path);
  if (!entries.ok()) return entries.status();
  struct stat st {};
  const uint64_t bytes =
      ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  RestoreOutcome out =
      CheckArchiveEntries(*entries, logo, ExpansionBound(bytes, UINT64_MAX));
  if (out.status.ok()) return Status::Ok();
  if (report != nullptr) report->refused = out.said;
  return out.status;
}

}  // namespace

// The temporary folder: the folder part of XTEMP (which may run on into a
// file-name start), else the system's.
std::string BackupTempFolder() {
  const std::string temp = expr::Interpreter::Get().names().Text("XTEMP");
  const size_t slash = temp.rfind('/');
  if (slash != std::string::npos) return slash == 0 ? "/" : temp.substr(0, slash);
  const char* env = std::getenv("TMPDIR");
  return env != nullptr && *env != 0 ? env : "/tmp";
}

bool IsCatalogueTableFile(const std::string& name) {
  const std::string bare = os::BareName(name);
  const std::string key = TableKey(bare);
  return !key.empty() && schema::FindTable(key) != nullptr;
}

std::vector<std::string> BackupFiles(const std::string& data_dir,
                                     const std::string& logo) {
  std::vector<std::string> files;
  const std::string dir = data_dir.empty() ? "." : data_dir;
  for (const char* pattern : {"*.DBF", "*.FPT", "*.CDX"}) {
    auto names = os::ListMatching(dir, pattern);
    if (!names.ok()) continue;
    for (const std::string& n : *names) {
      if (IsCatalogueTableFile(n)) files.push_back(os::JoinPath(dir, n));
    }
  }
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    const std::string ta = TableKey(a), tb = TableKey(b);
    return ta != tb ? ta < tb : a < b;
  });
  if (!logo.empty() && os::FileExists(logo)) files.push_back(logo);
  if (const std::string settings = SettingsFile(); !settings.empty()) {
    files.push_back(settings);
  }
  return files;
}

std::string SettingsFile() {
  const runtime::InstallationSettings& s = runtime::CurrentSettings();
  return s.stored && !s.path.empty() && os::FileExists(s.path) ? s.path
                                                               : std::string();
}

Status MakeBackupFolder(const std::string& bak) {
  // Other accounts keep what the data folder gives them only while the
  // settings file (and with it the key of the passwords) is theirs to read.
  struct stat st {};
  const std::string settings = SettingsFile();
  const bool others_read =
      !settings.empty() && ::stat(settings.c_str(), &st) == 0 &&
      (st.st_mode & S_IROTH) != 0;
  return os::MakeFolderLike(bak, os::FolderOf(bak), others_read ? 0 : 0007);
}

Status KeepArchivePrivate(const std::string& path) {
  mode_t mode = 0660;
  struct stat st {};
  if (const std::string settings = SettingsFile();
      !settings.empty() && ::stat(settings.c_str(), &st) == 0) {
    mode = st.st_mode & 0660;
  }
  struct stat folder {};
  if (::stat(os::FolderOf(path).c_str(), &folder) == 0 &&
      ::chown(path.c_str(), static_cast<uid_t>(-1), folder.st_gid) != 0 &&
      errno != EPERM) {
    return ErrnoStatus("chown " + path, errno);
  }
  if (::chmod(path.c_str(), mode) != 0) return ErrnoStatus("chmod " + path, errno);
  return Status::Ok();
}

StagingSpace StagingSpaceFor(std::uint64_t files_bytes, std::uint64_t free_bytes) {
  StagingSpace space;
  space.files = files_bytes;
  space.free = free_bytes;
  // Saturating: a sum past 2^64 bytes fits no disk.
  const std::uint64_t max = UINT64_MAX;
  space.need = files_bytes > (max - kMinFreeBytes) / 3 ? max : 3 * files_bytes + kMinFreeBytes;
  return space;
}

std::uint64_t FilesBytes(const std::vector<std::string>& files) {
  std::uint64_t total = 0;
  for (const std::string& f : files) {
    struct stat st {};
    if (::stat(f.c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
  }
  return total;
}

Result<int> RemoveDeadBackupFiles(const std::string& backup_folder,
                                  const std::string& temp_folder) {
  auto archives = os::RemoveDeadTemporaries(backup_folder, [](std::string_view stem) {
    const std::string upper = base::Upper(std::string(stem));
    return stem == kStagingStem ||
           (upper.rfind("BACKUP", 0) == 0 && upper.size() > 4 &&
            upper.compare(upper.size() - 4, 4, ".ZIP") == 0);
  });
  auto staging = os::RemoveDeadTemporaries(
      temp_folder, [](std::string_view stem) { return stem == kStagingStem; });
  if (!archives.ok()) return archives.status();
  if (!staging.ok()) return staging.status();
  return *archives + *staging;
}

Status WriteBackupArchive(const std::string& archive_path,
                          const std::vector<std::string>& files,
                          const std::string& password,
                          const archive::ZipProgress& progress,
                          const HoldWait& wait, BackupReport* report,
                          const std::function<void()>& once_staged,
                          const archive::ZipProgress& staged_progress,
                          const std::string& note) {
  // The staging folder is a companion of a held temporary beside the
  // archive (invariant 7): a backup killed half-way leaves it to the next
  // clean-up, a live one's is never taken, and the held temporary's end
  // takes it on every way out of here.
  auto held = os::HeldTemporary::Create(os::JoinPath(os::FolderOf(archive_path), kStagingStem));
  if (!held.ok()) return held.status();
  const std::string staging = held->Companion("d");
  if (::mkdir(staging.c_str(), 0700) != 0) {
    return ErrnoStatus("cannot create " + staging, errno);
  }
  // Each table's copies are compressed, on every core, as soon as they are
  // staged and its hold is gone, while the next table is staged.
  archive::ZipBuilder zip(9, staging);
  VND_RETURN_IF_ERROR(zip.SetComment(note));
  int tables = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    tables += !TableKey(files[i]).empty() && (i == 0 || TableKey(files[i - 1]) != TableKey(files[i]));
  }
  int table = 0;
  std::string logo;
  for (size_t i = 0; i < files.size();) {
    const std::string key = TableKey(files[i]);
    size_t j = i + 1;
    while (!key.empty() && j < files.size() && TableKey(files[j]) == key) ++j;
    std::vector<std::string> staged;
    if (key.empty() && files[i] == SettingsFile()) {
      VND_RETURN_IF_ERROR(StageSettingsFile(files[i], staging, &staged));
    } else if (key.empty()) {
      logo = files[i];  // compressed from where it is: nobody writes it
      staged.push_back(files[i]);
    } else {
      const std::vector<std::string> group(files.begin() + long(i),
                                           files.begin() + long(j));
      // Named as its copy starts (a large table's takes seconds), counted
      // once it is staged.
      const std::string name = os::BareName(key) + ".DBF";
      int told = -1;  // a position is told once
      auto tell = [&](int thousandths) {
        const int at = table * 1000 + thousandths;
        if (staged_progress && at != told) (void)staged_progress(name, at, tables * 1000);
        told = at;
      };
      tell(0);
      VND_RETURN_IF_ERROR(StageTable(group, staging, wait, &staged, report,
                                     [&](std::uint64_t done, std::uint64_t total) {
                                       if (done < total) tell(int(done * 1000 / total));
                                     }));
      ++table;
      tell(0);
    }
    for (const std::string& f : staged) VND_RETURN_IF_ERROR(zip.Add(f));
    i = j;
  }
  if (once_staged) once_staged();
  // Checked before it replaces the old one.
  return zip.Finish(archive_path, password, progress, archive::ZipEncryption::kAes256,
                    [&logo, report](const std::string& written) {
                      VND_RETURN_IF_ERROR(CheckWrittenArchive(written, logo, report));
                      return KeepArchivePrivate(written);
                    });
}

}  // namespace vendarim::maintenance
