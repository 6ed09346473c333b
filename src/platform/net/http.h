#pragma once
// HTTP(S) GET for the outside web services (company register, sanctions
// certificates). One synchronous request per call.
//
// Contract:
// - Success: the server answered; the reply holds its status code (any code,
//   404 and 500 included: the caller judges them) and the body bytes as sent.
//   Redirects are followed (at most 5, HTTP and HTTPS only). A request made
//   over HTTPS follows only redirects to HTTPS addresses, and request
//   headers that carry credentials (Authorization, Cookie) reach only the
//   host and port first asked: libcurl leaves them off when a redirect goes
//   elsewhere.
// - The reply body is bounded by max_body_bytes, both as it comes over the
//   wire and as it is expanded from a compressed transfer (gzip and the
//   like); the transfer stops as soon as either passes the bound, so memory
//   never holds more than the bound.
// - Failure: the server could not be reached (Unavailable), did not answer in
//   time (Timeout), TLS verification failed or a redirect would leave HTTPS
//   (PermissionDenied), the redirects go round in a loop or past 5
//   (NotFound: the address leads nowhere), or the reply passed the bound
//   (Corrupt). The
//   message names the address and the reason; request header values are
//   never put into it (they may hold API keys).
// - TLS certificates and host names are always verified, against the
//   system's trusted authorities unless the request names its own.
// - Thread-safe: every call uses its own connection.

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"

namespace vendarim::net {

// The default bound of a reply body: well above what the outside services
// answer (a record in JSON, a certificate PDF in Base64).
inline constexpr size_t kMaxHttpBodyBytes = size_t{8} << 20;

struct HttpRequest {
  std::string url;
  // Request headers as name/value pairs, sent as "name: value".
  std::vector<std::pair<std::string, std::string>> headers;
  // Time to establish the connection, and for the whole exchange.
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds timeout{60000};
  // The largest body accepted, on the wire and expanded (see above).
  size_t max_body_bytes = kMaxHttpBodyBytes;
  // Trusted authorities in a PEM file; empty: the system's.
  std::string ca_file;
};

struct HttpReply {
  long status = 0;   // 200, 404 ...
  std::string body;  // raw bytes as the server sent them
};

Result<HttpReply> HttpGet(const HttpRequest& request);

}  // namespace vendarim::net
