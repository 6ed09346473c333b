#include "net/curl_session.h"

#include <strings.h>

#include <cctype>
#include <mutex>

namespace vendarim::net::internal {
namespace {

void GlobalInit() {
  // curl_global_init is not thread-safe in every libcurl build; do it once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlSession::CurlSession() {
  GlobalInit();
  curl_ = curl_easy_init();
  if (curl_ == nullptr) return;
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
  // The debug callback is how we see the server's replies; VERBOSE only
  // routes them to it, nothing is printed.
  curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &CurlSession::Debug);
  curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
}

CurlSession::~CurlSession() {
  if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

void CurlSession::SetTimeouts(std::chrono::milliseconds connect,
                              std::chrono::milliseconds total) {
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(connect.count()));
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
}

int CurlSession::Debug(CURL*, curl_infotype type, char* data, size_t size,
                       void* self) {
  // CURLINFO_HEADER_IN is what the server said in the protocol (FTP, SMTP,
  // POP3 replies; HTTP status and headers). Everything else is ignored,
  // above all CURLINFO_HEADER_OUT, which holds the password.
  auto* s = static_cast<CurlSession*>(self);
  if (type == CURLINFO_HEADER_OUT) {
    // Only looked at to notice the closing QUIT, whose reply ("221 Bye")
    // would otherwise hide the refusal that made libcurl give up.
    if (size >= 4 && strncasecmp(data, "QUIT", 4) == 0) s->quitting_ = true;
    return 0;
  }
  if (type != CURLINFO_HEADER_IN || s->quitting_) return 0;
  s->partial_.append(data, size);
  size_t eol;
  while ((eol = s->partial_.find('\n')) != std::string::npos) {
    std::string line = s->partial_.substr(0, eol);
    s->partial_.erase(0, eol + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
      line.pop_back();
    }
    if (!line.empty()) s->last_reply_ = line;
  }
  return 0;
}

Status CurlSession::Perform(const std::string& what) {
  error_[0] = '\0';
  quitting_ = false;
  CURLcode code = curl_easy_perform(curl_);
  last_code_ = code;
  if (code == CURLE_OK) return Status::Ok();
  return FailureStatus(code, what);
}

Status CurlSession::FailureStatus(CURLcode code,
                                  const std::string& what) const {
  std::string reason = error_[0] != '\0' ? error_ : curl_easy_strerror(code);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
    reason.pop_back();
  }
  // Only a session that requires TLS fails this way.
  if (code == CURLE_USE_SSL_FAILED) {
    reason = "the server does not offer TLS, which is required (" + reason + ")";
  }
  std::string message = what + ": " + reason;
  if (!last_reply_.empty()) message += " (server: " + last_reply_ + ")";
  // A refusal in the protocol (an FTP or SMTP 4xx/5xx reply, a POP3 -ERR)
  // reaches us under several transport codes; the reply is what tells.
  const std::string& r = last_reply_;
  bool refused = r.rfind("-ERR", 0) == 0 ||
                 (r.size() >= 3 && (r[0] == '4' || r[0] == '5') &&
                  isdigit(static_cast<unsigned char>(r[1])) &&
                  isdigit(static_cast<unsigned char>(r[2])));
  if (refused && code != CURLE_OPERATION_TIMEDOUT &&
      code != CURLE_ABORTED_BY_CALLBACK && code != CURLE_WRITE_ERROR &&
      code != CURLE_READ_ERROR) {
    return PermissionDenied(message);
  }
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return Timeout(message);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_WEIRD_SERVER_REPLY:
      return Unavailable(message);
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
    case CURLE_AUTH_ERROR:
      return PermissionDenied(message);
    case CURLE_ABORTED_BY_CALLBACK:
      return Cancelled(message);
    case CURLE_TOO_MANY_REDIRECTS:
      // A loop of redirects, or more than allowed: what the address names
      // is never reached.
      return NotFound(message);
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
      return IoError(message);
    default:
      return Unavailable(message);
  }
}

}  // namespace vendarim::net::internal
