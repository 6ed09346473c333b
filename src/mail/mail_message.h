#pragma once
// One mail message of the supplier mailings and of the portal export, built
// with libcurl's MIME API and handed to an SMTP server.
//
// Contract:
// - Texts (subject, body) are code page 850; they leave the program in the
//   Windows code page, the body declared as text/plain in ISO-8859-1 and
//   sent quoted-printable, the subject as RFC 2047 encoded words when it
//   holds any byte outside printable ASCII.
// - No header value carries a line break: CR, LF and other control bytes
//   of a subject or an address become blanks before they reach a header.
// - The body goes out with CR LF line ends whatever it was given with (lone
//   CR or LF become CR LF).
// - Every address (sender, recipients, copies) is checked before anything
//   is sent; a malformed one fails with InvalidArgument naming it and no
//   connection is made. An attachment that cannot be read fails with
//   IoError, also before any connection.
// - Session: STARTTLS whenever the server offers it (certificate verified;
//   `require_tls` refuses a server that does not offer it), AUTH when a user
//   is given, one RCPT per recipient. Any refusal of the server - log-in,
//   sender, any recipient, the data - is a failure (PermissionDenied with
//   the server's reply), so success means the whole message was accepted
//   for every recipient. A POP3 log-in, when a POP3 server is named, is
//   made first: a refused log-in fails the message; a POP3 server that
//   cannot be reached does not (the SMTP server decides).
// - The password is never logged nor part of any failure text; no protocol
//   trace is kept. Thread-safe: each call has its own connection.

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::mail {

struct MailAccount {
  std::string server;
  int port = 25;     // 0 or less: 25; 465: SMTP over TLS from the start
  std::string user;  // empty: no AUTH
  std::string password;
  bool require_tls = false;
  std::string pop3_server;  // empty: no POP3 log-in before sending
  int pop3_port = 110;
  bool pop3_require_tls = false;
  std::string ca_file;  // empty: the system's certificate store
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds timeout{300000};
};

struct MailMessage {
  std::string from;             // sender, also the read-receipt address
  std::vector<std::string> to;  // at least one
  std::vector<std::string> cc;
  std::string subject;                   // code page 850
  std::string body;                      // code page 850
  std::vector<std::string> attachments;  // local paths
  int priority = 3;                      // 1 high, 3 normal
  bool read_receipt = false;
};

// True for a plain address "local@domain.tld" (no display name, no
// blanks, no control bytes, no quoting).
bool IsMailAddress(std::string_view address);

// The port a message is sent to: the account's when above 0, else SMTP's
// own 25.
int SmtpPort(int configured);

// The value with every control byte (CR and LF included) turned into a
// blank: safe to put in one header line.
std::string HeaderSafe(std::string_view value);

// The subject's header value: kept as is when it is printable ASCII, else
// RFC 2047 "B" encoded words in ISO-8859-1 of the Windows code page bytes,
// each at most 75 characters, folded onto continuation lines.
std::string EncodeSubject(std::string_view subject_cp850);

// The text with every line end made CR LF.
std::string CrLfLines(std::string_view text);

// The Date header's value of a local time, RFC 5322 with English day and
// month names whatever the locale: "Mon, 14 Dec 2026 10:00:00 -0300" (the
// offset from `local.tm_gmtoff`).
std::string MailDate(const std::tm& local);

Status SendMessage(const MailAccount& account, const MailMessage& message);

}  // namespace vendarim::mail
