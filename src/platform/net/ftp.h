#pragma once
// FTP client for the update server and the institution's backup server:
// log in, change and create folders, list, download and upload.
//
// Contract:
// - Connections are passive, transfers binary (image mode, byte-exact).
// - Connect() logs in. An empty host, user name or password is refused at
//   once (InvalidArgument) without contacting the server.
// - TLS (AUTH TLS) is used when the server offers it, certificates
//   verified; with `require_tls` a server that does not offer it is refused
//   (PermissionDenied) before the user name is sent.
// - Every failure is a Status whose message carries the library's text and
//   the server's last reply when there was one ("550 No such file or
//   directory."). Its code alone tells the failures apart:
//     InvalidArgument   no server, user name or password set (nothing was
//                       contacted);
//     Unavailable       the server cannot be reached: connection refused,
//                       no such host, the service or the line closed (421,
//                       425, 426);
//     Timeout           a time-out below, or the server's silence;
//     PermissionDenied  the log-in refused (530, 532), or another command
//                       refused;
//     NotFound          a remote file or folder that is not there (550,
//                       450), or a local file to send that is missing;
//     IoError           no room: the local disk (the bound below, or the
//                       system refusing the write) or the server's (452,
//                       552); also a local file that cannot be written;
//     Cancelled         the progress callback asked to stop;
//     Corrupt           the server sends more than the listed size.
//   Passwords never appear in messages or logs; the client keeps no
//   protocol trace beyond the last server reply.
// - Time-outs: the TCP connection (default 3 s), each server reply (the
//   log-in's too: a refusal the server holds back, as many do against
//   password guessing, is still a refusal when it comes within the reply
//   time-out),
//   a stalled transfer (less than 1 byte per second for `stall_timeout`),
//   and the whole transfer: it must end within TransferTimeLimit of its
//   size (the listed size of a download when the caller gives it, else the
//   larger of the size the server announces and the bytes come so far; the
//   local file's size for an upload). Past it the transfer stops (Timeout).
// - Size bound of a download: it never holds more than the size the caller
//   says the listing gave, and it never leaves less than kFreeSpaceReserve
//   free on the target's file system, so a server that gives no size at
//   all stops long before the disk is full. A server that announces or
//   sends more is stopped at once (Corrupt when it passes the listed size,
//   IoError for the reserve, whose message says how much was free); a
//   listed size past the free space less the reserve is refused before
//   anything is asked of the server. The free space is read again after
//   every kFreeSpaceRecheckBytes taken, so a disk that other writers fill
//   meanwhile stops the download too.
// - Paths: the client keeps a current folder. A path that starts with "/" is
//   absolute on the server; any other is relative to the current folder
//   (initially the folder the server logs the account into).
// - Downloads are written beside the target and renamed over it only when
//   complete, so a failed download (cancelled, timed out, past its bound)
//   never leaves a truncated file under the target's name, nor the file
//   beside it. A failed upload whose bytes had started to flow has its
//   partial remote file deleted (best effort: the server may refuse).
// - Not thread-safe: one client per thread. The connection is reused
//   between calls and closed by the destructor.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "net/ftp_listing.h"

namespace vendarim::net {

struct FtpAccount {
  std::string host;
  int port = 21;  // 0 or less: 21
  std::string user;
  std::string password;
  bool require_tls = false;  // true: never fall back to clear text
};

struct FtpOptions {
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds reply_timeout{30000};
  std::chrono::seconds stall_timeout{60};
  // The time limit of a transfer: this much, plus its size at the floor
  // rate (see TransferTimeLimit).
  std::chrono::milliseconds transfer_base{60000};
  // Each request to the server (the log-in, a listing, a transfer with its
  // commands) ends within this whatever the server does (Timeout); 0: no
  // such limit beyond the others.
  std::chrono::milliseconds request_limit{0};
  int64_t floor_bytes_per_second = 16 * 1024;
};

// What a download leaves free on the target's file system, at the least.
inline constexpr int64_t kFreeSpaceReserve = int64_t{64} << 20;
// How often a download reads the free space again.
inline constexpr int64_t kFreeSpaceRecheckBytes = int64_t{1} << 20;

// Tests only: the free space of a folder as the downloads read it (bytes;
// -1 for unknown); nullptr goes back to the file system's own figure.
void SetFreeSpaceForTesting(std::function<int64_t(const std::string& folder)> source);

// How long a transfer of `bytes` may take: `transfer_base` plus the bytes at
// `floor_bytes_per_second` (a floor below 1 counts as 1; a negative size as
// 0). Saturates instead of overflowing.
std::chrono::milliseconds TransferTimeLimit(int64_t bytes,
                                            const FtpOptions& options);

// Called during a transfer with the bytes done so far and the total when it
// is known (0 otherwise). Returning false cancels the transfer.
using FtpProgress = std::function<bool(int64_t done, int64_t total)>;

class FtpClient {
 public:
  explicit FtpClient(FtpAccount account, FtpOptions options = {});
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // Logs in and learns the login folder, which becomes the current folder.
  Status Connect();

  // Enters a folder; fails (with the server's reply) when it does not exist
  // or cannot be entered, leaving the current folder unchanged.
  Status ChangeDir(const std::string& path);

  // Creates a folder. A folder that already exists counts as success.
  Status MakeDir(const std::string& path);

  // Lists the current folder (LIST), parsed by ParseFtpListing. Entries "."
  // and ".." are kept when the server sends them.
  Result<std::vector<FtpEntry>> List();

  // Copies a remote file (path as above) to a local file, replacing it.
  // `listed_size` is the size the folder's listing gave (-1: not known);
  // it bounds the download and sets its time limit (see above).
  Status Download(const std::string& remote, const std::string& local_path,
                  const FtpProgress& progress = nullptr,
                  int64_t listed_size = -1);

  // Copies a local file to a remote path, replacing a remote file.
  Status Upload(const std::string& local_path, const std::string& remote,
                const FtpProgress& progress = nullptr);

  // The current folder, absolute ("/" + ...).
  const std::string& current_dir() const { return cwd_; }

 private:
  struct Impl;
  std::string Resolve(const std::string& path) const;
  std::string UrlFor(const std::string& abs_path, bool folder) const;
  // Deletes a remote file, failures ignored (a partial upload's leftover).
  void RemoveRemote(const std::string& abs_path);
  // Sends one raw command (MKD, DELE) after a session reaches `folder`;
  // `failure` names what failed in the status.
  Status Command(const std::string& command, const std::string& folder,
                 const std::string& failure);

  FtpAccount account_;
  FtpOptions options_;
  std::string cwd_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vendarim::net
