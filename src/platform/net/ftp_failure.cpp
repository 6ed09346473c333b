/*
 * Reads the three-digit code that opens an FTP reply and uses it, together with libcurl's result,
 * to give a failed status the contract's code while keeping its message word for word.
 */
#include "net/ftp_failure.h"

#include <curl/curl.h>

namespace vendarim::net::internal {

int FtpReplyCode(std::string_view reply) {
  if (reply.size() < 3) return 0;
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (reply[i] < '0' || reply[i] > '9') return 0;
    code = code * 10 + (reply[i] - '0');
  }
  // A fourth character other than a space or hyphen means the digits are not a reply code, so
  // "5500 x" gives 0 while "530-Login" gives 530.
  if (reply.size() > 3 && reply[3] != ' ' && reply[3] != '-') return 0;
  return code;
}

Status FtpFailure(Status generic, int curl_code, std::string_view reply) {
  // Time-outs and cancels return before the reply is read, so a stale 550 cannot turn a time-out
  // into NotFound.
  if (generic.ok() || generic.code() == StatusCode::kTimeout ||
      generic.code() == StatusCode::kCancelled) {
    return generic;
  }
  const int r = FtpReplyCode(reply);
  auto with = [&generic](StatusCode code) {
    return Status(code, generic.message());
  };
  // The checks run in this order, so a login refusal from libcurl wins even when the reply says
  // 550.
  if (curl_code == CURLE_LOGIN_DENIED || r == 530 || r == 532) {
    return with(StatusCode::kPermissionDenied);
  }
  if (curl_code == CURLE_REMOTE_DISK_FULL || r == 452 || r == 552) {
    return with(StatusCode::kIoError);
  }
  if (curl_code == CURLE_REMOTE_FILE_NOT_FOUND || r == 550 || r == 450) {
    return with(StatusCode::kNotFound);
  }
  if (r == 421 || r == 425 || r == 426) return with(StatusCode::kUnavailable);
  return generic;
}

}  // namespace vendarim::net::internal
