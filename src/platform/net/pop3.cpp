#include "net/pop3.h"

#include "net/curl_session.h"

namespace vendarim::net {

Status Pop3Login(const Pop3Account& account) {
  if (account.server.empty()) return InvalidArgument("POP3: no server");
  internal::CurlSession s;
  if (!s.ok()) return Internal("POP3: cannot create a libcurl handle");
  CURL* c = s.get();
  std::string url = "pop3://" + account.server + ":" +
                    std::to_string(account.port > 0 ? account.port : 110) + "/";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
  // With require_tls the session is refused without TLS; otherwise TLS is tried and clear text is
  // accepted.
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   static_cast<long>(account.require_tls ? CURLUSESSL_ALL
                                                         : CURLUSESSL_TRY));
  curl_easy_setopt(c, CURLOPT_USERNAME, account.user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
  // NOOP after the log-in: nothing is listed, read or deleted.
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  s.SetTimeouts(account.connect_timeout, account.timeout);
  return s.Perform("POP3 log-in to " + account.server);
}

}  // namespace vendarim::net
