#pragma once
// The archive of the data folder: every table's .DBF, .FPT and .CDX and the
// institution's logo, zipped at level 9 into one file.
//
// Invariants:
//  1. An archive is written beside its name and renamed over it when whole
//     (the archive layer), so a failed backup leaves yesterday's month-old
//     archive of that day or nothing, never a partial one.
//  2. An archive that leaves the machine is encrypted with AES-256 under
//     the password the user typed; the password is never stored or shown.
//  3. Each table's .DBF, .FPT and .CDX go into the archive as one state:
//     they are copied (reflinked where the file system can) into the staging
//     folder (invariant 7) while the table is held still by its
//     file lock (no append, no record or memo change) and its index byte
//     shared (no index repair); the hold ends with the copy, and the copies
//     are compressed outside it, on every core, while the next table is
//     staged (archive::ZipBuilder). Every lock is tried without waiting in the
//     kernel; while a table is held elsewhere the caller is told which table
//     and what the lock protocol can say of the holder (a record's number,
//     a file lock, an exclusive open) between rounds of tries, and decides
//     whether to go on (docs/locking.md, invariant 13).
//  4. Only the files of the catalogue's tables, the logo and the
//     installation's settings file are archived, and the archive is checked
//     by the restore's rule for its entries before it replaces the old one;
//     a refused archive is not a success.
//  5. What a killed backup leaves (its archive's temporaries and its
//     staging folder, beside the archive) belongs to a held temporary
//     (os/held_temporary.h) and is removed by the next backup or start; a
//     live backup's files are never taken.
//  6. The settings file travels as the entry "VENDARIM.INI" (whatever its
//     own name): the key of the stored passwords goes with them, so an
//     archive restores on a machine that lost everything. It is kept as
//     well as in the data folder: the backup folder takes the data folder's
//     owner, group and mode, without any access for other accounts while
//     the settings file gives them none; the archive file takes the folder's
//     group and no more access than the settings file gives (never any to
//     other accounts); a remote archive is encrypted whole.
//  7. The staging folder (the table copies and the compressed pieces) is
//     made beside the archive, in its folder, on the file system the
//     archive goes to, never in the temporary folder (often a memory file
//     system far smaller than the data). Before the first table is held,
//     that file system must have free the staging's peak (three times the
//     files' bytes: copies, pieces, new archive) and 20 MB more for the
//     tables; otherwise nothing is staged and the old archive stays as it
//     was. The staging goes on every way out.
// Not thread-safe; the main thread alone calls it.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "archive/zip_archive.h"
#include "base/status.h"

namespace vendarim::maintenance {

// True for the name of a file of one of the catalogue's tables
// ("<table>.DBF", ".FPT" or ".CDX", whatever the case). The backup's choice
// of files and the restore's check of an archive's entries go by it.
bool IsCatalogueTableFile(const std::string& name);

// The entry the installation's settings file goes under (invariant 6).
inline constexpr char kSettingsEntry[] = "VENDARIM.INI";

// The files of a backup: the catalogue's tables' files of `data_dir`, each
// table's files together (sorted by table name, whatever the case, then by
// name), the logo when `logo` names an existing file, and last the
// installation's settings file in force when there is one (SettingsFile).
// Anything else (an index rebuild's leftover "IDX_<table>.CDX", a foreign
// table, a settings file of another name in the folder) stays out.
std::vector<std::string> BackupFiles(const std::string& data_dir,
                                     const std::string& logo);

// The installation's settings file in force (runtime::CurrentSettings),
// "" when none is stored.
std::string SettingsFile();

// Invariant 6: the backup folder `bak` made, or narrowed, to its data
// folder's owner, group and mode (other accounts' access withheld while
// the settings file is not theirs to read).
Status MakeBackupFolder(const std::string& bak);

// Invariant 6: the archive file at `path` (complete, before it takes its
// name) given its folder's group and the settings file's access for its
// owner and group (0660 without a settings file), none for others.
Status KeepArchivePrivate(const std::string& path);

// A table the backup waits for.
struct TableWait {
  std::string file;    // its table file's bare name ("EMITIDOS.DBF")
  std::string holder;  // the clerk's words for who is in the way
  double waited = 0;   // seconds waited for it so far
};
// Called after each round of tries (kHoldRoundSeconds) while a table is
// held elsewhere; false gives up (the archive then fails with Cancelled).
using HoldWait = std::function<bool(const TableWait& wait)>;
inline constexpr double kHoldRoundSeconds = 0.1;
// The daily run at start-up gives up waiting for tables held elsewhere
// after this long in all: the day's archive is then made by the next start
// (docs/locking.md, invariant 13). With what the start shows before and
// after it, the login comes within about 30 s of the start. Also the bound
// of a backup without a wait callback.
inline constexpr double kDailyHoldWaitSeconds = 22;

// What a backup tells besides its status.
struct BackupReport {
  std::vector<std::pair<std::string, double>> holds;  // seconds each table was held
  TableWait given_up;         // the table given up (file empty: none)
  std::string refused;        // the restore rule's line on a refused archive
};

// Writes the archive of `files` (BackupFiles' list) at `archive_path` under
// invariants 3, 4 and 7, encrypted with AES-256 when `password` is given,
// with `note` as its comment (backup_rule.h's MadeNote). Without `wait` a
// table still held elsewhere after kDailyHoldWaitSeconds of tries fails the
// archive (Cancelled). Any failure leaves an earlier archive. `staged`,
// when given, is called as each table's staging starts, as its copy goes on
// (every ProgressGrain::bytes) and once its files are staged (its table
// file's bare name, the tables staged so far in thousandths of a table and
// the count of tables times 1000); `progress` as
// each entry is written (archive::ZipBuilder). `once_staged`, when given,
// runs once every table is staged and every hold is gone, while the copies
// are still being compressed (the daily run rebuilds the indexes then); it
// does not run when the staging failed or was given up.
Status WriteBackupArchive(const std::string& archive_path,
                          const std::vector<std::string>& files,
                          const std::string& password,
                          const archive::ZipProgress& progress = nullptr,
                          const HoldWait& wait = nullptr,
                          BackupReport* report = nullptr,
                          const std::function<void()>& once_staged = nullptr,
                          const archive::ZipProgress& staged = nullptr,
                          const std::string& note = std::string());

// Invariant 7: the bytes the staging of `files` may take beside the
// archive at its peak (the copies, the compressed pieces and the new
// archive, each at most the files' own size), and the reserve left free
// beside it for the tables; and the check of them against `free_bytes`.
struct StagingSpace {
  std::uint64_t files = 0;  // the files' bytes
  std::uint64_t need = 0;   // what must be free before the staging starts
  std::uint64_t free = 0;
  bool fits() const { return need <= free; }
};
StagingSpace StagingSpaceFor(std::uint64_t files_bytes, std::uint64_t free_bytes);
// The files' bytes (those missing count nothing).
std::uint64_t FilesBytes(const std::vector<std::string>& files);

// The folder the staging went into before it moved beside the archive
// (invariant 7): the folder part of XTEMP (which may run on into a
// file-name start), else the system's. Its dead leftovers are still
// removed.
std::string BackupTempFolder();

// Invariant 5: removes what killed backups left in the backup folder and
// the temporary folder; how many leftovers went.
Result<int> RemoveDeadBackupFiles(const std::string& backup_folder,
                                  const std::string& temp_folder);

}  // namespace vendarim::maintenance
