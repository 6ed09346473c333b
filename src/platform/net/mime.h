#pragma once
// Building of the MIME text of a mail message (RFC 5322, 2045-2047). Kept
// apart from the SMTP session so the message layout can be checked without a
// server.
//
// Contract: returns the complete message (headers, blank line, body) with CR
// LF line ends, or IoError when an attachment cannot be read. Subject, body
// and attachment names are code page 850 and come out in Windows code page
// 1252: the body quoted-printable, headers as RFC 2047 encoded words when
// they hold non-ASCII bytes. `date` and `boundary` are given by the caller
// so the output is reproducible.

#include <string>

#include "base/status.h"
#include "net/smtp.h"

namespace vendarim::net {

struct MimeOptions {
  std::string
      date;  // RFC 5322 date text, e.g. "Mon, 14 Dec 2026 10:00:00 -0300"
  std::string boundary;    // multipart boundary; must not occur in the parts
  std::string message_id;  // "<...@...>", empty: none
};

Result<std::string> BuildMimeMessage(const MailMessage& message,
                                     const MimeOptions& options);

// The current local time as an RFC 5322 date ("Mon, 14 Dec 2026 10:00:00
// -0300"), with English day and month names whatever the locale.
std::string MailDateNow();

// MIME type of an attachment, by its file name's extension (case ignored);
// "application/octet-stream" when unknown.
std::string MimeTypeFor(const std::string& file_name);

}  // namespace vendarim::net
