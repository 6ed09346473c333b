/*
 * Implements an FTP client on one shared libcurl easy handle. Every request first calls Prepare,
 * which resets the handle to a plain FTP request with the account, TLS and time-out settings. The
 * request then sets its URL and its own options, and Perform runs it and maps any failure onto the
 * client's status codes. OpenConnected makes the TCP connection itself, so that connect_timeout
 * bounds the connect alone. Downloads and uploads share a Transfer record, which libcurl's write,
 * read and progress callbacks use to enforce a size bound, a free-space reserve and a time limit
 * that grows with size. Paths resolve against the client's own current folder and go out as
 * absolute URLs.
 */
#include "net/ftp.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "base/clock.h"
#include "net/curl_session.h"
#include "net/ftp_failure.h"

namespace vendarim::net {
namespace {

// Write callback for listings: appends each chunk to the std::string given as WRITEDATA and
// reports all of it as taken.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One transfer under way: what bounds it and why it was stopped.
struct Transfer {
  // Set by the callbacks when they stop a transfer; StopStatus turns each reason into its own
  // status and message.
  enum class Stop { kNone, kTimeLimit, kPastListed, kPastFreeSpace };

  const FtpProgress* progress = nullptr;
  const FtpOptions* options = nullptr;
  bool upload = false;
  int fd = -1;
  int64_t known_size = -1;  // the listed or local size; -1: not known
  int64_t bound = -1;       // download: most bytes taken; -1: none
  // Chooses the stop reason once bound is passed: a listed size reports kPastListed, a bound taken
  // from free space reports kPastFreeSpace.
  bool bound_is_listed = false;
  std::string folder;          // download: the target's folder
  int64_t next_recheck = 0;    // download: bytes at which the free space is read again
  int64_t free_seen = -1;      // the free space read last
  std::chrono::steady_clock::time_point start;
  int64_t written = 0;
  // The most upload bytes libcurl has reported; Upload deletes the remote file after a failure
  // when this is above zero.
  int64_t sent = 0;
  Stop stop = Stop::kNone;
  // Recorded at the moment of stopping, because the size a limit follows can change as data
  // arrives.
  int64_t limit_size = 0;  // the size whose time limit was passed

  // The size the time limit follows.
  int64_t SizeForLimit(int64_t announced, int64_t now) const {
    // A known size fixes the limit. Otherwise the larger of the announced total and the bytes so
    // far is used, so the limit only grows as data flows. Uploads pass 0 as announced.
    return known_size >= 0 ? known_size : std::max(announced, now);
  }
  void StopPastBound() {
    stop = bound_is_listed ? Stop::kPastListed : Stop::kPastFreeSpace;
  }
};

// Bytes free to this user in `folder`'s file system; -1 when unknown.
std::function<int64_t(const std::string&)>& FreeSpaceSource() {
  // Empty by default; SetFreeSpaceForTesting installs a function that FreeSpace calls instead of
  // statvfs.
  static std::function<int64_t(const std::string&)> source;
  return source;
}

int64_t FreeSpace(const std::string& folder) {
  if (FreeSpaceSource()) return FreeSpaceSource()(folder);
  struct statvfs v {};
  if (::statvfs(folder.c_str(), &v) != 0) return -1;
  // f_bavail counts the blocks free to unprivileged users; multiplied by the fragment size it
  // gives bytes.
  return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
}

// The most a download may take with `free_space` free: all but the reserve
// (-1, no bound, when the free space is not known).
int64_t RoomFor(int64_t free_space) {
  if (free_space < 0) return -1;
  // With free space 500 bytes above the reserve, the download may take 500 bytes; with less than
  // the reserve free, 0.
  return std::max<int64_t>(0, free_space - kFreeSpaceReserve);
}

size_t WriteFile(char* data, size_t size, size_t n, void* p) {
  auto* t = static_cast<Transfer*>(p);
  size_t total = size * n;
  // Checked before any of the chunk is written: a chunk that would pass the bound is refused
  // whole, and returning 0 makes libcurl abort.
  if (t->bound >= 0 && t->written + static_cast<int64_t>(total) > t->bound) {
    t->StopPastBound();
    return 0;  // curl stops with CURLE_WRITE_ERROR
  }
  // The free space is read again each time the running total crosses next_recheck, and the chunk
  // is refused if writing it would leave less than the reserve.
  if (t->written + static_cast<int64_t>(total) >= t->next_recheck) {
    // Others may be filling the disk too.
    t->next_recheck = t->written + static_cast<int64_t>(total) + kFreeSpaceRecheckBytes;
    t->free_seen = FreeSpace(t->folder);
    if (t->free_seen >= 0 &&
        t->free_seen - static_cast<int64_t>(total) < kFreeSpaceReserve) {
      t->stop = Transfer::Stop::kPastFreeSpace;
      return 0;
    }
  }
  size_t done = 0;
  // write may take only part of the chunk or be interrupted, so the loop resumes at the first
  // unwritten byte until all of it is on disk.
  while (done < total) {
    ssize_t w = ::write(t->fd, data + done, total - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return 0;  // curl reports CURLE_WRITE_ERROR
    }
    done += static_cast<size_t>(w);
  }
  // Counted only after the whole chunk is written, so written is what the temporary file holds.
  t->written += static_cast<int64_t>(total);
  return total;
}

size_t ReadFile(char* data, size_t size, size_t n, void* p) {
  int fd = static_cast<Transfer*>(p)->fd;
  for (;;) {
    // 0 at end of file tells libcurl the upload is complete; any error but EINTR aborts the
    // transfer.
    ssize_t r = ::read(fd, data, size * n);
    if (r >= 0) return static_cast<size_t>(r);
    if (errno != EINTR) return CURL_READFUNC_ABORT;
  }
}

// libcurl calls this often while bytes flow and about once a second while
// none do, so the time limit holds also for a server that sends nothing.
int XferInfo(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t,
             curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(p);
  // dltotal is the size the server announced, 0 when unknown. An announcement beyond the bound
  // stops the download at once instead of after bound bytes.
  if (!t->upload && t->bound >= 0 && dltotal > t->bound) {
    t->StopPastBound();  // announced more than may come
    return 1;
  }
  t->sent = std::max<int64_t>(t->sent, ulnow);
  const int64_t now_bytes = t->upload ? ulnow : dlnow;
  const int64_t size = t->SizeForLimit(t->upload ? 0 : dltotal, now_bytes);
  // Measured from t->start, which is taken just before Perform. The size can grow on every call,
  // so the limit is recomputed each time.
  if (std::chrono::steady_clock::now() - t->start >
      TransferTimeLimit(size, *t->options)) {
    t->stop = Transfer::Stop::kTimeLimit;
    t->limit_size = size;
    return 1;
  }
  // Without a progress callback the transfer just continues; a callback returning false aborts it,
  // which libcurl reports as CURLE_ABORTED_BY_CALLBACK.
  if (t->progress == nullptr || !*t->progress) return 0;
  // Uploads report the local file size as the total; downloads report the server's announced
  // total.
  bool go_on = t->upload ? (*t->progress)(ulnow, t->known_size)
                         : (*t->progress)(dlnow, dltotal);
  return go_on ? 0 : 1;
}

// The status of a transfer that Transfer stopped; `st` otherwise.
Status StopStatus(const Transfer& t, const std::string& what, Status st) {
  // A reason recorded by a callback replaces libcurl's status, which for these stops says only
  // that a write failed or the transfer was aborted.
  switch (t.stop) {
    case Transfer::Stop::kNone:
      return st;
    case Transfer::Stop::kTimeLimit:
      // The message gives the limit in whole seconds, truncated: 12500 ms prints as 12 s.
      return Timeout(
          what + ": not done within the " +
          std::to_string(TransferTimeLimit(t.limit_size, *t.options).count() /
                         1000) +
          " s allowed for " + std::to_string(t.limit_size) + " bytes");
    case Transfer::Stop::kPastListed:
      return Corrupt(what + ": the server sends more than the " +
                     std::to_string(t.bound) + " bytes listed");
    case Transfer::Stop::kPastFreeSpace:
      return IoError(what + ": stopped after " + std::to_string(t.written) +
                     " bytes to keep " + std::to_string(kFreeSpaceReserve) +
                     " bytes free in the target's folder (" +
                     std::to_string(t.free_seen) + " bytes free)");
  }
  return st;
}

// The TCP connection of a request, made by us rather than by libcurl: for
// FTP libcurl's connection time-out runs on through the log-in, so a server
// that takes its time to refuse a password (pyftpdlib and others wait 3 s
// against guessing) would be heard as silence. Here the connection alone is
// held to connect_timeout; the log-in's replies are then waited for as every
// other reply is (reply_timeout).
struct SocketConnect {
  std::chrono::milliseconds limit{3000};
  bool timed_out = false;  // the last connection attempt ran out of time
};

curl_socket_t OpenConnected(void* clientp, curlsocktype,
                            curl_sockaddr* address) {
  auto* c = static_cast<SocketConnect*>(clientp);
  // A non-blocking socket, so the connect can be bounded by poll below; SOCK_CLOEXEC keeps it from
  // child processes.
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC |
                                               SOCK_NONBLOCK,
                          address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  int rc = ::connect(fd, &address->addr, address->addrlen);
  // A connect that completes at once skips the wait. EINPROGRESS means it is pending, so poll
  // waits for writability for up to limit.
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    rc = ::poll(&p, 1, static_cast<int>(c->limit.count()));
    // poll returning 0 means the limit ran out; the flag lets Perform report a Timeout instead of
    // a plain connection failure.
    if (rc == 0) {
      c->timed_out = true;
      ::close(fd);
      return CURL_SOCKET_BAD;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // A pending connect leaves its outcome in SO_ERROR; a poll error, a failed getsockopt or a
    // nonzero SO_ERROR all count as failure.
    rc = rc < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
                 err != 0
             ? -1
             : 0;
  }
  if (rc != 0) {
    ::close(fd);
    return CURL_SOCKET_BAD;
  }
  return fd;
}

int AlreadyConnected(void*, curl_socket_t, curlsocktype) {
  // Tells libcurl the socket is already connected, so it does not connect again.
  return CURL_SOCKOPT_ALREADY_CONNECTED;
}

// Runs the request of `s`; a failure gets the code of the FTP client's
// contract (net/ftp.h).
Status Perform(internal::CurlSession& s, SocketConnect& connect,
               const std::string& what) {
  // Reset for each request, so a flag left by an earlier request cannot turn another failure into
  // a Timeout.
  connect.timed_out = false;
  Status st = s.Perform(what);
  if (!st.ok() && connect.timed_out &&
      s.last_code() == CURLE_COULDNT_CONNECT) {
    return Timeout(what + ": no connection within " +
                   std::to_string(connect.limit.count()) + " ms");
  }
  // In every other case internal::FtpFailure recasts the status using the curl code and the
  // server's last reply.
  return internal::FtpFailure(std::move(st), s.last_code(), s.last_reply());
}

// Percent-escapes each component of a path, keeping the slashes.
std::string EscapePath(CURL* c, const std::string& path) {
  std::string out;
  size_t start = 0;
  // The loop runs once more than there are slashes, so the part after the last slash is handled
  // too: "a b/c" becomes "a%20b/c", and a trailing slash is kept.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty()) {
      char* e = curl_easy_escape(c, part.data(), static_cast<int>(part.size()));
      if (e != nullptr) {
        out += e;
        curl_free(e);
      }
    }
    if (slash < path.size()) out += '/';
    start = slash + 1;
  }
  return out;
}

// "f" gives ".", "/f" gives "/", and "/a/f" gives "/a".
std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

void SetFreeSpaceForTesting(std::function<int64_t(const std::string&)> source) {
  FreeSpaceSource() = std::move(source);
}

std::chrono::milliseconds TransferTimeLimit(int64_t bytes,
                                            const FtpOptions& options) {
  // With a floor of 1000 bytes/s and a base of 10000 ms, 2500 bytes give 2 s plus 500 ms, for a
  // limit of 12500 ms. A floor of 0 counts as 1 byte/s.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const int64_t floor = std::max<int64_t>(options.floor_bytes_per_second, 1);
  const int64_t base = std::max<int64_t>(options.transfer_base.count(), 0);
  bytes = std::max<int64_t>(bytes, 0);
  // Whole seconds and the rest apart, so that no product overflows.
  const int64_t seconds = bytes / floor;
  // Saturates at the largest duration once seconds * 1000 plus the base and the up to 999 ms
  // remainder could pass int64_t.
  if (seconds > (kMax - base) / 1000 - 1) return std::chrono::milliseconds(kMax);
  const int64_t ms = seconds * 1000 + (bytes % floor) * 1000 / floor;
  return std::chrono::milliseconds(base + ms);
}

struct FtpClient::Impl {
  internal::CurlSession session;
  SocketConnect connect;
  bool connected = false;
};

FtpClient::FtpClient(FtpAccount account, FtpOptions options)
    : account_(std::move(account)),
      options_(options),
      cwd_("/"),
      impl_(std::make_unique<Impl>()) {
  // A port of zero or below means the FTP default, 21.
  if (account_.port <= 0) account_.port = 21;
}

FtpClient::~FtpClient() = default;

// With cwd_ "/a/b", "../c/./d" pushes a and b, drops b, then adds c and d, giving "/a/c/d". ".."
// at the root is ignored, so "/x/../.." gives "/".
std::string FtpClient::Resolve(const std::string& path) const {
  std::vector<std::string> parts;
  auto push = [&parts](const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t slash = text.find('/', start);
      if (slash == std::string::npos) slash = text.size();
      std::string p = text.substr(start, slash - start);
      if (p == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!p.empty() && p != ".") {
        parts.push_back(p);
      }
      start = slash + 1;
    }
  };
  // An empty or relative path starts from the current folder; an absolute one replaces it.
  if (path.empty() || path[0] != '/') push(cwd_);
  push(path);
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string FtpClient::UrlFor(const std::string& abs_path, bool folder) const {
  std::string host = account_.host;
  // A colon marks an IPv6 literal, which must be bracketed so it is not read as host:port; "::1"
  // becomes "[::1]".
  if (host.find(':') != std::string::npos && host.front() != '[') {
    host = "[" + host + "]";  // IPv6 literal
  }
  // "%2F" makes the path absolute on the server: libcurl otherwise takes a
  // URL path relative to the login folder.
  std::string url = "ftp://" + host + ":" + std::to_string(account_.port) +
                    "/%2F" +
                    EscapePath(impl_->session.get(), abs_path.substr(1));
  if (folder && url.back() != '/') url += '/';
  return url;
}

namespace {

// Puts the handle back to a plain, option-free FTP request.
void Prepare(internal::CurlSession& s, SocketConnect& connect,
             const FtpAccount& a, const FtpOptions& o) {
  CURL* c = s.get();
  // OpenConnected reads the limit through the pointer given as OPENSOCKETDATA, so connect has to
  // stay alive across the request; Impl holds it.
  connect.limit = o.connect_timeout;
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &OpenConnected);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &connect);
  curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, &AlreadyConnected);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_USERNAME, a.user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, a.password.c_str());
  // require_tls makes libcurl fail when TLS cannot be set up; otherwise it tries TLS and falls
  // back to plain FTP.
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   static_cast<long>(a.require_tls ? CURLUSESSL_ALL
                                                   : CURLUSESSL_TRY));
  // A single CWD to the file's folder, then the command on the bare file name.
  curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD,
                   static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr);  // passive
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);  // image mode
  // libcurl's "connection" is the TCP connection (held above) and the
  // log-in: greeting, AUTH, USER, PASS, PWD, each reply within
  // reply_timeout.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(o.connect_timeout.count() +
                                     4 * o.reply_timeout.count()));
  // libcurl takes whole seconds here, so the value is rounded up: 1500 ms becomes 2 s.
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                   static_cast<long>((o.reply_timeout.count() + 999) / 1000));
  // A negative request_limit becomes 0, which libcurl treats as no overall limit.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::max<int64_t>(0, o.request_limit.count())));
  // A transfer slower than 1 byte/s for stall_timeout seconds is aborted.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(o.stall_timeout.count()));
  // Every option that any request sets is reset here, so nothing carries over on the shared handle
  // from the previous request.
  curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, nullptr);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, nullptr);
  curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, nullptr);
  // Cleared so that a failure quotes a reply from this request, not one left from the last.
  s.ClearReply();
}

}  // namespace

Status FtpClient::Connect() {
  if (account_.host.empty()) return InvalidArgument("FTP: no server is set");
  // An empty user or password is refused before any network traffic.
  if (account_.user.empty() || account_.password.empty()) {
    return InvalidArgument("FTP " + account_.host +
                           ": user name or password is empty");
  }
  internal::CurlSession& s = impl_->session;
  if (!s.ok()) return Internal("FTP: cannot create a libcurl handle");
  Prepare(s, impl_->connect, account_, options_);
  std::string url = UrlFor("/", true);
  curl_easy_setopt(s.get(), CURLOPT_URL, url.c_str());
  // NOBODY on a folder URL logs in and enters the folder without fetching a listing.
  curl_easy_setopt(s.get(), CURLOPT_NOBODY, 1L);
  VND_RETURN_IF_ERROR(Perform(s, impl_->connect, "FTP log-in to " + account_.host));
  char* entry = nullptr;
  // The login folder as the server reported it; when it is absent or not absolute, cwd_ stays "/".
  curl_easy_getinfo(s.get(), CURLINFO_FTP_ENTRY_PATH, &entry);
  cwd_ = "/";
  if (entry != nullptr && entry[0] == '/') cwd_ = Resolve(entry);
  // Every other request checks this flag through VND_FTP_REQUIRE_CONNECTED.
  impl_->connected = true;
  return Status::Ok();
}

// Returns InvalidArgument from the calling member before Connect has succeeded.
#define VND_FTP_REQUIRE_CONNECTED()                                       \
  do {                                                                    \
    if (!impl_->connected) {                                              \
      return InvalidArgument("FTP " + account_.host + ": not connected"); \
    }                                                                     \
  } while (0)

Status FtpClient::ChangeDir(const std::string& path) {
  VND_FTP_REQUIRE_CONNECTED();
  std::string target = Resolve(path);
  internal::CurlSession& s = impl_->session;
  Prepare(s, impl_->connect, account_, options_);
  std::string url = UrlFor(target, true);
  curl_easy_setopt(s.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.get(), CURLOPT_NOBODY, 1L);
  // cwd_ changes only after the server has let the client into the folder.
  VND_RETURN_IF_ERROR(Perform(s, impl_->connect, "FTP cannot enter folder " + target));
  cwd_ = target;
  return Status::Ok();
}

Status FtpClient::MakeDir(const std::string& path) {
  VND_FTP_REQUIRE_CONNECTED();
  std::string target = Resolve(path);
  // MKD goes out as a quote command from the parent folder, with the absolute path as its
  // argument.
  Status st = Command("MKD " + target, DirName(target),
                      "FTP cannot create folder " + target);
  if (st.ok()) return st;
  // Servers refuse MKD of an existing folder; that one is fine.
  internal::CurlSession& s = impl_->session;
  Prepare(s, impl_->connect, account_, options_);
  std::string url = UrlFor(target, true);
  curl_easy_setopt(s.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.get(), CURLOPT_NOBODY, 1L);
  // If entering the folder works, it already exists and the call succeeds; otherwise the MKD
  // failure is returned.
  if (Perform(s, impl_->connect, "FTP probe").ok()) return Status::Ok();
  return st;
}

Result<std::vector<FtpEntry>> FtpClient::List() {
  VND_FTP_REQUIRE_CONNECTED();
  internal::CurlSession& s = impl_->session;
  Prepare(s, impl_->connect, account_, options_);
  std::string text;
  std::string url = UrlFor(cwd_, true);
  curl_easy_setopt(s.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.get(), CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(s.get(), CURLOPT_WRITEDATA, &text);
  VND_RETURN_IF_ERROR(Perform(s, impl_->connect, "FTP cannot list folder " + cwd_));
  return ParseFtpListing(text, base::Clock::Today());
}

Status FtpClient::Download(const std::string& remote,
                           const std::string& local_path,
                           const FtpProgress& progress, int64_t listed_size) {
  VND_FTP_REQUIRE_CONNECTED();
  std::string source = Resolve(remote);
  // An empty remote name resolves to the current folder, and only the root comes back as "/",
  // which is refused as naming no file.
  if (source == "/") return InvalidArgument("FTP download: no file name");
  const std::string what = "FTP download of " + source;
  const std::string folder = DirName(local_path);
  const int64_t free_space = FreeSpace(folder);
  const int64_t room = RoomFor(free_space);
  // Refused before anything is fetched when the listed size alone exceeds what the reserve allows.
  if (listed_size >= 0 && room >= 0 && listed_size > room) {
    return IoError(what + ": " + std::to_string(listed_size) +
                   " bytes listed, " + std::to_string(free_space) +
                   " bytes free in the target's folder, " +
                   std::to_string(kFreeSpaceReserve) + " of them kept free");
  }
  // mkstemp replaces the X's in place. The temporary file sits in the target's folder, so the
  // rename below stays within one file system.
  std::string temp = local_path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return ErrnoStatus("FTP download: cannot create " + temp, errno);
  internal::CurlSession& s = impl_->session;
  Prepare(s, impl_->connect, account_, options_);
  Transfer t;
  t.progress = &progress;
  t.options = &options_;
  t.fd = fd;
  t.known_size = listed_size;
  // The listed size bounds the download when it is known; otherwise the room left by the reserve
  // does, which may be -1 for no bound.
  t.bound = listed_size >= 0 ? listed_size : room;
  t.bound_is_listed = listed_size >= 0;
  t.folder = folder;
  t.free_seen = free_space;
  // The first free-space check comes after kFreeSpaceRecheckBytes bytes; the space measured above
  // covers the start.
  t.next_recheck = kFreeSpaceRecheckBytes;
  t.start = std::chrono::steady_clock::now();
  std::string url = UrlFor(source, false);
  curl_easy_setopt(s.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.get(), CURLOPT_WRITEFUNCTION, &WriteFile);
  curl_easy_setopt(s.get(), CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(s.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(s.get(), CURLOPT_XFERINFOFUNCTION, &XferInfo);
  curl_easy_setopt(s.get(), CURLOPT_XFERINFODATA, &t);
  Status st = StopStatus(t, what, Perform(s, impl_->connect, what));
  curl_easy_setopt(s.get(), CURLOPT_NOPROGRESS, 1L);
  // The data is flushed to disk before the file can replace the target.
  if (st.ok() && ::fsync(fd) != 0) {
    st = ErrnoStatus("FTP download: cannot write " + local_path, errno);
  }
  if (::close(fd) != 0 && st.ok()) {
    st = ErrnoStatus("FTP download: cannot write " + local_path, errno);
  }
  if (st.ok()) {
    // mkstemp makes the file private; give it the usual mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    // rename replaces any existing file at local_path in one step, so a reader sees either the old
    // file or the complete new one.
    if (::rename(temp.c_str(), local_path.c_str()) != 0) {
      st = ErrnoStatus("FTP download: cannot replace " + local_path, errno);
    }
  }
  // On any failure the temporary file is removed and the target is left untouched.
  if (!st.ok()) ::unlink(temp.c_str());
  return st;
}

Status FtpClient::Upload(const std::string& local_path,
                         const std::string& remote,
                         const FtpProgress& progress) {
  VND_FTP_REQUIRE_CONNECTED();
  std::string target = Resolve(remote);
  if (target == "/") return InvalidArgument("FTP upload: no file name");
  int fd = ::open(local_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return NotFound("FTP upload: no file " + local_path);
    return ErrnoStatus("FTP upload: cannot open " + local_path, errno);
  }
  struct stat st_buf {};
  if (::fstat(fd, &st_buf) != 0) {
    int err = errno;
    ::close(fd);
    return ErrnoStatus("FTP upload: cannot read " + local_path, err);
  }
  internal::CurlSession& s = impl_->session;
  Prepare(s, impl_->connect, account_, options_);
  Transfer t;
  t.progress = &progress;
  t.options = &options_;
  t.upload = true;
  t.fd = fd;
  // The local size feeds both the time limit and the total reported to progress.
  t.known_size = static_cast<int64_t>(st_buf.st_size);
  t.start = std::chrono::steady_clock::now();
  const std::string what = "FTP upload to " + target;
  std::string url = UrlFor(target, false);
  curl_easy_setopt(s.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.get(), CURLOPT_UPLOAD, 1L);
  // Announces the size to libcurl, which stops reading once that many bytes have been sent.
  curl_easy_setopt(s.get(), CURLOPT_INFILESIZE_LARGE,
                   static_cast<curl_off_t>(st_buf.st_size));
  curl_easy_setopt(s.get(), CURLOPT_READFUNCTION, &ReadFile);
  curl_easy_setopt(s.get(), CURLOPT_READDATA, &t);
  curl_easy_setopt(s.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(s.get(), CURLOPT_XFERINFOFUNCTION, &XferInfo);
  curl_easy_setopt(s.get(), CURLOPT_XFERINFODATA, &t);
  Status st = StopStatus(t, what, Perform(s, impl_->connect, what));
  curl_easy_setopt(s.get(), CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(s.get(), CURLOPT_NOPROGRESS, 1L);
  ::close(fd);
  // Bytes had gone out: the server holds a partial file under the name.
  if (!st.ok() && t.sent > 0) RemoveRemote(target);
  return st;
}

// The result is discarded; the deletion is best effort after a failed upload.
void FtpClient::RemoveRemote(const std::string& abs_path) {
  (void)Command("DELE " + abs_path, DirName(abs_path),
                "FTP cannot delete " + abs_path);
}

Status FtpClient::Command(const std::string& command,
                          const std::string& folder,
                          const std::string& failure) {
  internal::CurlSession& s = impl_->session;
  Prepare(s, impl_->connect, account_, options_);
  // libcurl sends quote commands after the log-in and the folder change, and NOBODY keeps the
  // request from transferring anything.
  curl_slist* quote = curl_slist_append(nullptr, command.c_str());
  std::string url = UrlFor(folder, true);
  curl_easy_setopt(s.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(s.get(), CURLOPT_QUOTE, quote);
  Status st = Perform(s, impl_->connect, failure);
  curl_easy_setopt(s.get(), CURLOPT_QUOTE, nullptr);
  // Freed only after CURLOPT_QUOTE is cleared, so the handle never keeps a pointer to the freed
  // list.
  curl_slist_free_all(quote);
  return st;
}

}  // namespace vendarim::net
