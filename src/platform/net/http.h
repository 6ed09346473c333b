#pragma once
// HTTP(S) GET for the outside web services (company register, sanctions
// certificates). One synchronous request per call.
//
// Contract:
// - Success: the server answered; the reply holds its status code (any code,
//   404 and 500 included: the caller judges them) and the body bytes as sent.
//   Redirects are followed (at most 5, HTTP and HTTPS only).
// - Failure: the server could not be reached (Unavailable), did not answer in
//   time (Timeout), or TLS verification failed (PermissionDenied). The
//   message names the address and libcurl's reason; request header values
//   are never put into it (they may hold API keys).
// - TLS certificates and host names are always verified against the system's
//   trusted authorities.
// - Thread-safe: every call uses its own connection.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"

namespace vendarim::net {

struct HttpRequest {
  std::string url;
  // Request headers as name/value pairs, sent as "name: value".
  std::vector<std::pair<std::string, std::string>> headers;
  // Time to establish the connection, and for the whole exchange.
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds timeout{60000};
};

struct HttpReply {
  long status = 0;   // 200, 404 ...
  std::string body;  // raw bytes as the server sent them
};

Result<HttpReply> HttpGet(const HttpRequest& request);

}  // namespace vendarim::net
