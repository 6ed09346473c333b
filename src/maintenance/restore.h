#pragma once
// RESTORE: a local or remote backup archive brought back over the data
// folder; PRESBAR, the progress of the extraction.
//
// Protocol (the live tables are never written over by an archive that has
// not been read whole and checked; every refusal leaves the data folder
// exactly as it was):
//  1. The archive's directory is read; every entry must be a plain file
//     (no folder, no symbolic link, no drive, no "..") named after a table
//     of the catalogue (".DBF", ".FPT", ".CDX"), the institution's logo or
//     the installation's settings file ("VENDARIM.INI"); no name may come
//     twice, whatever its case; at least one table must be there; the
//     declared sizes must fit the expansion bound. Anything else refuses
//     the archive, naming the entry, before a table is touched.
//  2. Every table of the data folder is taken exclusively, as re-indexing
//     does; with anybody else in, the user is told and nothing changes.
//  3. The archive is extracted into a fresh staging folder inside the data
//     folder (same file system, so step 4 renames; mode 0700, as the
//     archive's settings file passes through it); the archive layer
//     checks every entry's CRC and, with a password, its authentication,
//     and counts the bytes as they are inflated against the bound (the
//     free space of the folder and a ratio to the archive's size). Then
//     every staged table must open (its header coherent with its size),
//     hold the fields the catalogue expects and point only inside its memo
//     file; every memo and index file must come with its table, and every
//     index file must be whole with no entry past its table's end. A
//     failure removes the staging folder and leaves the tables as they were.
//     The archive's settings file never replaces the installation's (its
//     update server, portal account and key stay): its password key is
//     read and the file dropped. That key (the installation's, for an
//     archive without the file) must be the one the staged passwords are
//     stored under, by the check value of the staged settings record
//     (runtime/password_key_check.h) or, in an archive made before it, by
//     every staged password deciphering into what the password field
//     takes; otherwise the archive is refused ("... Nada foi alterado.").
//     When that key is not the installation's,
//     the staged users' passwords are deciphered under it and enciphered
//     under the installation's (XSENHA), and the protected secrets of the
//     staged settings record likewise (its check value becoming the
//     installation's key's), so the restored users log in here
//     and the installation's key never changes (it keeps everything else
//     it stores). A settings file whose key cannot be read refuses the
//     archive. An archive without one was made under the installation's
//     key. Then every staged index is checked against its table (the
//     progress of this step is reported file by file, weighted by the
//     tables' sizes).
//  4. Only then the staged files take the mode, group and (where permitted)
//     owner of the files they replace (a new file those of the folder's
//     tables), the restore journal naming every move is put in place
//     (runtime/restore_journal.h), each staged file is renamed over its live
//     name (the name in the folder, whatever its case; ".DBF" files last),
//     the live index of a table restored without one is removed (the schema
//     check that follows builds it from the restored records), the folder is
//     flushed, the journal deleted, the staging folder removed and the
//     tables released. A kill during the renames is finished by the next
//     start.
//  5. A remote archive is downloaded into the backup folder under a name of
//     its own ("RESTAURA-" + name), never over the day's local archive, and
//     removed after the restore.
// Not thread-safe; the main thread alone calls it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "base/status.h"
#include "expr/registry.h"
#include "maintenance/backup_archive.h"
#include "maintenance/backup_transfer.h"
#include "net/ftp_listing.h"

namespace vendarim::maintenance {

struct RestoreOutcome {
  Status status;                   // ok: the tables were replaced
  std::string busy;                // the table another workstation holds
  std::string entry;               // the archive's entry that was refused
  std::string said;                // the clerk's line naming it
  std::vector<std::string> files;  // the files replaced (bare names)
};

// The most a restore may extract: a sane ratio to the archive's size (never
// below a floor, for small archives of nearly empty tables), and never more
// than the folder's free space.
inline constexpr uint64_t kMaxExpansionRatio = 200;
inline constexpr uint64_t kMaxExpansionFloor = 16ull << 20;
uint64_t ExpansionBound(uint64_t archive_bytes, uint64_t free_bytes);

// Step 1: the rule an archive's entries must pass to be restored (the
// backup checks its own archive against it before it says it succeeded).
// A refusal names the entry (`entry`, `said`) when one is at fault.
RestoreOutcome CheckArchiveEntries(const std::vector<archive::ZipEntry>& entries,
                                   const std::string& logo, uint64_t bound);

// The progress of step 3's index check: before each index file with the
// bytes of the tables done and of all of them, and once at the end with
// done == total (name "").
using IndexProgress =
    std::function<void(const std::string& name, uint64_t done, uint64_t total)>;

// Steps 1 to 4 for the archive at `zip_path`; `logo` is the settings'
// logo path (its bare name is the one logo entry allowed).
RestoreOutcome RestoreArchive(const std::string& zip_path,
                              const std::string& password,
                              const std::string& logo,
                              const archive::ZipProgress& progress = nullptr,
                              const IndexProgress& index_progress = nullptr);

// The archives of the remote folder, "." and ".." left out.
Result<std::vector<net::FtpEntry>> ListRemoteBackups(const RemoteTarget& t);

// Step 5's download: returns the local path of the downloaded archive.
// `listed_size` (the listing's, -1 when not known) bounds the download.
Result<std::string> DownloadBackup(const RemoteTarget& t,
                                   const std::string& name,
                                   const std::string& backup_folder,
                                   const net::FtpProgress& progress = nullptr,
                                   int64_t listed_size = -1);

// The lines of a message box listing entries: as many as fit in
// `max_lines`, the last one then saying how many more there are.
std::vector<std::string> EntryLines(const std::vector<std::string>& names,
                                    size_t max_lines);

// A remote listing's date and time as the list shows them: the server's
// moved back to the installations' clock (ServerStamp), the time as
// "hh:mm:ss".
struct ListedStamp {
  base::Date date;
  std::string time;
};
ListedStamp LocalListedStamp(const net::FtpEntry& entry);

void PResBar(const std::string& file, int position, int count);
// The index check's progress in PResBar's window: "Conferindo os índices: "
// and the index file, the share of the tables' bytes done; at the end
// "Índices conferidos.".
void PIndexBar(const std::string& file, uint64_t done, uint64_t total);

void Restore();

void RegisterRestoreRoutines(expr::Registry& registry);

}  // namespace vendarim::maintenance
