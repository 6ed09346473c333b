#pragma once
// POP3 log-in, made before sending mail through servers that accept mail
// only from clients that have just logged in to their mailbox.
//
// Contract: connects, logs in with USER/PASS (or the SASL mechanism the
// server offers), and quits without reading or deleting any message.
// STARTTLS (STLS) is used when offered, with certificate verification; with
// `require_tls` a server that does not offer it is refused
// (PermissionDenied) before the user name is sent.
// Failure: Unavailable when the server cannot be reached, PermissionDenied
// with the server's reply when the log-in is refused, Timeout. The password
// never appears in messages. Thread-safe.

#include <chrono>
#include <string>

#include "base/status.h"

namespace vendarim::net {

struct Pop3Account {
  std::string server;
  int port = 110;  // 0 or less: 110
  std::string user;
  std::string password;
  bool require_tls = false;  // true: never fall back to clear text
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds timeout{30000};
};

Status Pop3Login(const Pop3Account& account);

}  // namespace vendarim::net
