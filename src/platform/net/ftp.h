#pragma once
// FTP client for the update server and the institution's backup server:
// log in, change and create folders, list, download and upload.
//
// Contract:
// - Connections are passive, transfers binary (image mode, byte-exact).
// - Connect() logs in. An empty user name or password is refused at once
//   (InvalidArgument) without contacting the server.
// - TLS (AUTH TLS) is used when the server offers it, certificates
//   verified; with `require_tls` a server that does not offer it is refused
//   (PermissionDenied) before the user name is sent.
// - Every failure is a Status whose message carries the server's last reply
//   when there was one ("550 No such file or directory."): Unavailable when
//   the server cannot be reached, PermissionDenied when the login or a
//   command is refused, Timeout, Cancelled when the progress callback asked
//   to stop, IoError for local files. Passwords never appear in messages or
//   logs; the client keeps no protocol trace beyond the last server reply.
// - Time-outs: connecting and logging in (default 3 s), each server reply,
//   and a stalled transfer (less than 1 byte per second for
//   `stall_timeout`).
// - Paths: the client keeps a current folder. A path that starts with "/" is
//   absolute on the server; any other is relative to the current folder
//   (initially the folder the server logs the account into).
// - Downloads are written beside the target and renamed over it only when
//   complete, so a failed download never leaves a truncated file under the
//   target's name.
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
};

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
  Status Download(const std::string& remote, const std::string& local_path,
                  const FtpProgress& progress = nullptr);

  // Copies a local file to a remote path, replacing a remote file.
  Status Upload(const std::string& local_path, const std::string& remote,
                const FtpProgress& progress = nullptr);

  // The current folder, absolute ("/" + ...).
  const std::string& current_dir() const { return cwd_; }

 private:
  struct Impl;
  std::string Resolve(const std::string& path) const;
  std::string UrlFor(const std::string& abs_path, bool folder) const;

  FtpAccount account_;
  FtpOptions options_;
  std::string cwd_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vendarim::net
