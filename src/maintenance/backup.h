#pragma once
// BACKUP: the archive of the data folder (every table, memo and index file,
// and the institution's logo) in the folder "BAK" of the data folder, once
// a day at start-up and on demand, locally or uploaded by FTP; PBAKBAR and
// FTPPROGRESS, the progress of zipping and of transfers.
//
// Invariants:
//  1. An archive is written beside its name and renamed over it when whole
//     (the archive layer), so a failed backup leaves yesterday's month-old
//     archive of that day or nothing, never a partial one.
//  2. Index files are rebuilt after the daily archive only while every
//     table of the data folder is held exclusively (the maintenance
//     protocol); with anybody else in, no index file is touched.
//  3. An archive that leaves the machine is encrypted with AES-256 under
//     the password the user typed; the password is never stored or shown.
//  4. Both routines draw the screen frame with their name first; a manual
//     local backup's result stays until a key or a few seconds.
//  5. Each table's .DBF, .FPT and .CDX go into the archive as one state:
//     while they are read the table is held still by its file lock (no
//     append, no record or memo change) and its index lock taken shared (no
//     index repair), waited for as the screens wait for a file lock; so an
//     archive never holds an index older or newer than its table. Other
//     workstations go on reading meanwhile; their writes wait for the
//     table's few moments in the archive.
//  6. An upload goes only into the target folder: when entering it fails,
//     nothing is sent and the failure is reported. A failed connection is
//     reported too. The FTP client asks for TLS and uses it when the server
//     offers it.
// Not thread-safe; the program has one thread.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "base/status.h"
#include "expr/registry.h"
#include "net/ftp.h"

namespace vendarim::maintenance {

// The files of a backup: "*.DBF", "*.FPT", "*.CDX" of `data_dir`, each
// table's files together (sorted by table name, whatever the case, then by
// name), and the logo when `logo` names an existing file.
std::vector<std::string> BackupFiles(const std::string& data_dir,
                                     const std::string& logo);

// Writes the archive of `files` (BackupFiles' list) at `archive_path` under
// invariant 5, encrypted with AES-256 when `password` is given. A table
// still held by another workstation after about half a minute of tries
// fails the archive (Busy), leaving any earlier one.
Status WriteBackupArchive(const std::string& archive_path,
                          const std::vector<std::string>& files,
                          const std::string& password,
                          const archive::ZipProgress& progress = nullptr);

// Where a remote backup goes: the update server's folder of the
// institution, or the institution's own server and folder.
struct RemoteTarget {
  net::FtpAccount account;
  std::string folder;          // absolute on the server
  std::string clients_folder;  // update server only: created parent folder
  std::string client_folder;   // update server only: the CNPJ's folder name
};

// The target of the settings record in use as "UG" and the public
// settings (CFTPSERVER...).
RemoteTarget RemoteTargetFromSettings();

// Connects, enters (and on the update server creates) the folder and
// uploads `local_path` under its own name. Any failure is returned; when
// the folder cannot be entered nothing is sent.
Status UploadBackup(const RemoteTarget& target, const std::string& local_path,
                    const net::FtpProgress& progress = nullptr);

// The options of every transfer of the backup, the restore, the update and
// the manual: the FTP client's defaults (a time limit that follows the
// size), or what a test set.
net::FtpOptions TransferOptions();
void SetTransferOptionsForTesting(const net::FtpOptions& options);

// What the clerk is told of a transfer stopped by Esc, by its time limit or
// past its listed size; "" for any other failure, which the caller words.
std::string StoppedTransferText(const Status& st);

// The zip progress line at `row`.
void PBakBar(int row, const std::string& file, int position, int count);

// The transfer progress window; `size` of 0 shows an empty bar (never a
// division by zero). Looks at the keyboard without waiting: false when the
// next key is Esc (taken; the transfer stops), true otherwise (any other
// key stays for whoever reads next).
bool FtpProgress(int64_t done, int64_t size, const std::string& file);

// The routine: manual true is the menu of the Auxiliares item, false the
// daily run.
void Backup(bool manual);

void RegisterBackupRoutines(expr::Registry& registry);

}  // namespace vendarim::maintenance
