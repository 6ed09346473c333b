#pragma once
// CHECKVER, DOWNLOAD and HELP: the update check, the signed update and the
// manual, from the update server (the installation's FTP account).
//
// Invariants of an update:
//  1. The archive "vendarim.zip" comes with a detached Ed25519 signature
//     "vendarim.zip.sig" (64 bytes) from the same server folder. The
//     signature is checked over the whole archive against the public key
//     built into the program before a single entry is read; an archive
//     without a valid signature is refused, deleted, and nothing changes.
//  2. Only these plain files are accepted as entries: the numbered program
//     of the version being installed (ProgramName), which must be there,
//     the launcher "vendarim" and the manual "manual.pdf". Any other entry
//     (a folder, a symbolic link, a path, "..", another file) refuses the
//     archive before anything is extracted.
//  3. The entries are extracted into a staging folder "ATUALIZA.<pid>" of
//     the program folder (the archive layer checks every CRC), then renamed
//     one by one over their names and the folder flushed. VERSAODBF is
//     raised only after every rename succeeded, so no workstation is locked
//     out by a version whose program is not there.
//  4. Only a user of the supervisor group downloads an update.
//  5. A station whose user may not write the program folder (the operator
//     keeps it to himself) installs nothing: it fetches the archive and its
//     signature into PendingUpdateFolder, checks the signature (invariant
//     1), says so and leaves both there; the data keep their version. The
//     operator installs them with the program's one command-line use,
//     `vendarim159 --instala-atualizacao DATA_FOLDER` run in the program
//     folder (InstallPendingUpdate), which copies the archive into the
//     program folder and checks the copy's signature again (the data folder
//     is every clerk's to write) and its entries (invariant 2),
//     puts them in place (invariant 3), and only then raises VERSAODBF.
// Not thread-safe; the main thread alone calls it.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/status.h"
#include "expr/registry.h"
#include "net/ftp.h"
#include "net/ftp_listing.h"

namespace vendarim::maintenance {

// The one reading of a version text: its value in hundredths ("1.6" and
// "1.60" are 160, "1.59" is 159, "1.100" is 110); -1 for a text that is not
// digits, a point and digits, or that is finer than hundredths ("1.105").
// Blanks around the text are ignored.
long VersionHundredths(const std::string& version);
// The same value as a number (1.6); -1 for no version.
double VersionValue(const std::string& version);
// The numbered program's file name of a version, "vendarim" followed by its
// hundredths ("1.59": "vendarim159", "1.6": "vendarim160"); "" for no
// version.
std::string ProgramName(const std::string& version);

// The update server's listings give its own clock's date and time, which
// runs this many seconds ahead of the installations': every listed time is
// moved back by it before it is shown or compared.
inline constexpr int kServerClockAheadSeconds = 3 * 3600;
// A listing entry's date and time on the installations' clock: the listed
// ones moved back by kServerClockAheadSeconds, into the day before when
// that passes midnight. An entry listed with a year instead of a time
// counts as 00:00 of its day, so it gives 21:00 of the day before.
net::FtpStamp ServerStamp(const net::FtpEntry& entry);

// Invariant 1: Ok when `signature` (raw bytes) signs `archive_path`'s bytes
// under the built-in key (or the key set for tests).
Status VerifyUpdateSignature(const std::string& archive_path,
                             const std::string& signature);

// Invariants 2 and 3 for an archive already verified; `dir` is the program
// folder. On success `installed` lists the entries put in place.
Status InstallUpdate(const std::string& dir, const std::string& archive_path,
                     const std::string& version,
                     std::vector<std::string>* installed);

// Tests only: trust `raw_public_key` (32 bytes) instead of the built-in
// key; "" goes back to the built-in one.
void SetUpdateKeyForTesting(const std::string& raw_public_key);
// Tests only: the program that opens the manual (default "./vendarim").
void SetManualLauncherForTesting(const std::string& program);

// The version check runs after every login, so it never holds the clerk
// for long: the version file is a few bytes and a server that announces or
// sends more is stopped at once; the check's two requests to the server
// (the log-in and the version file) each end within half of
// kVersionCheckTime, so the login waits at most kVersionCheckTime for it
// whatever the server announces or holds back; and Esc skips the download.
inline constexpr int64_t kVersionFileMaxBytes = 4096;
inline constexpr std::chrono::seconds kVersionCheckTime{10};
// The transfer options of the check: the update's own (TransferOptions),
// every request held to half of kVersionCheckTime and no wait longer.
net::FtpOptions VersionCheckOptions();
// Step 3's download through a connected client: the first line of the
// version file (at most 79 characters, code page 850, blanks trimmed), the
// local copy removed. Cancelled when Esc was typed (the key is taken; any
// other key stays for the next screen), Corrupt past kVersionFileMaxBytes,
// Timeout past the time limit.
Result<std::string> FetchNewestVersion(net::FtpClient& ftp);

// How long the check's failure to read the version file stays on the
// message bar, which no alert holds (a key ends it and stays).
inline constexpr double kFailureHoldSeconds = 5;

// Invariant 5: the data folder's "ATUALIZACAO" (an absolute path).
std::string PendingUpdateFolder();
inline constexpr char kInstallOption[] = "--instala-atualizacao";
// The operator's command (invariant 5), for `data_folder`, with the program
// folder as the current folder and `running_version` the program's own.
// Writes what it does, in the system's words (UTF-8), on `out`; 0 when the
// update is in place, 1 when nothing was installed.
int InstallPendingUpdate(const std::string& data_folder,
                         const std::string& running_version, std::FILE* out);

void CheckVer(bool quiet);
void Download(const std::string& version, bool quiet);
void Help();

// Registers CHECKVER, DOWNLOAD and HELP.
void RegisterUpdateRoutines(expr::Registry& registry);

}  // namespace vendarim::maintenance
