#pragma once
// The FTP side of the backup, shared by the restore, the update and the
// manual: where a remote archive goes, the upload, the transfer options,
// the words for a failed transfer and the progress window.
//
// Invariants:
//  1. An upload goes only into the target folder: when entering it fails,
//     nothing is sent and the failure is reported. A failed connection is
//     reported too. The FTP client asks for TLS and uses it when the server
//     offers it.
//  2. Passwords of the settings (the institution's FTPPASS is kept
//     protected) are revealed only into the account of one transfer.
// Not thread-safe; the main thread alone calls it.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "net/ftp.h"

namespace vendarim::maintenance {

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

// What the clerk is told of a failed transfer of the backup, the restore,
// the update or the manual, in the system's own words chosen from the
// failure's code (net/ftp.h): no server set, connection refused or no such
// server, time-out, log-in refused, file or folder not found, disk full,
// Esc, more than listed, and a general one for the rest. Each fits the
// message bar. "" for an ok status.
std::string FtpFailureText(const Status& st);

// A failed transfer said: its words on the message bar in `colour`, and
// the library's own text (with the server's reply) appended to the error
// log. What the clerk did (Esc) and what nothing was asked of (no server
// set) are not logged, nor is anything when `logged` is false (a check
// nobody asked for, which would otherwise leave the log to report at every
// exit). Nothing for an ok status.
void ShowFtpFailure(const Status& st, std::string_view colour = "",
                    bool logged = true);

// The transfer progress window; `size` of 0 shows an empty bar (never a
// division by zero). Looks at the keyboard without waiting: false when the
// next key is Esc (taken; the transfer stops), true otherwise (any other
// key stays for whoever reads next).
bool FtpProgress(int64_t done, int64_t size, const std::string& file);

// The file name of the transfer under way (FTPPROGRESS called by name
// shows it).
const std::string& TransferName();

}  // namespace vendarim::maintenance
