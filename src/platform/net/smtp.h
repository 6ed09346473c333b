#pragma once
// SMTP mail sender for the supplier mailings and the portal export.
//
// Contract:
// - Text fields (subject, body, attachment names) are code page 850, as all
//   text in the program; the sender converts them to Windows code page 1252
//   and declares that character set in the message. Callers do not convert.
// - The message is MIME: a text/plain part (quoted-printable) followed by
//   one base64 part per attachment, named by the file's bare name, typed by
//   its extension. Priority and read-receipt requests become the usual
//   headers (X-Priority, Importance, Disposition-Notification-To).
// - The session: EHLO (HELO when the server does not know EHLO), STARTTLS
//   when the server offers it (certificates verified; with `require_tls` a
//   server that does not offer it is refused with PermissionDenied before
//   anything else is sent), AUTH LOGIN or PLAIN
//   when a user name is given, MAIL FROM, one RCPT TO per recipient (to, cc
//   and bcc; bcc addresses never appear in the headers), DATA.
// - When `pop3_server` is set, a POP3 log-in with the same user and password
//   is made first (for servers that accept mail only after one); its failure
//   does not stop the sending, the SMTP server decides.
// - Success only when the server accepted the message. Failure: an
//   attachment that cannot be read (IoError, nothing is sent), the server
//   cannot be reached (Unavailable), a refused login (PermissionDenied), a
//   refused sender or recipient or message (PermissionDenied), a time-out.
//   The message carries the server's reply; the password never appears in
//   it, and no protocol trace is kept.
// - Thread-safe: every call uses its own connection.

#include <chrono>
#include <string>
#include <vector>

#include "base/status.h"

namespace vendarim::net {

struct MailMessage {
  std::string from;  // sender address, also the read-receipt address
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::vector<std::string> bcc;
  std::string subject;  // code page 850
  std::string body;     // code page 850, lines ending in CR LF or LF
  std::vector<std::string> attachments;  // local file paths
  int priority = 3;                      // 1 high, 3 normal (5 low)
  bool read_receipt = false;
};

struct SmtpAccount {
  std::string server;
  int port = 25;     // 0 or less: 25; 465 means SMTP over TLS (smtps)
  std::string user;  // empty: no AUTH
  std::string password;
  bool require_tls = false;  // true: never fall back to clear text
  std::string pop3_server;   // empty: no POP3 log-in before sending
  int pop3_port = 110;       // 0 or less: 110
  bool pop3_require_tls = false;
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds timeout{300000};  // whole session
};

Status SendMail(const SmtpAccount& account, const MailMessage& message);

}  // namespace vendarim::net
