#pragma once
// Internal to vnd_net: the status code of a failed FTP request, chosen from
// libcurl's result and the server's last reply, so that the caller can tell
// the failures apart by code alone (net/ftp.h lists what each code means).
//
// The message is kept as the curl session wrote it: the library's text and
// the server's reply, never what was sent (the password).

#include <string_view>

#include "base/status.h"

namespace vendarim::net::internal {

// The three-digit code that opens an FTP reply line ("550 No such file"),
// 0 when the line opens with none.
int FtpReplyCode(std::string_view reply);

// `generic` (a failure as the curl session reports any protocol's) with
// the code of the FTP client's contract:
//  1. A refused log-in (530, 532, or libcurl's login refusal):
//     PermissionDenied.
//  2. No room on the server (452, 552, or libcurl's remote disk full):
//     IoError, as a full local disk.
//  3. A file or folder that is not there (550, 450, or libcurl's remote
//     file not found): NotFound.
//  4. A server that closes the service or the data connection (421, 425,
//     426): Unavailable.
//  5. Anything else, and every time-out and cancel, keeps its code.
// An ok status stays ok.
Status FtpFailure(Status generic, int curl_code, std::string_view reply);

}  // namespace vendarim::net::internal
