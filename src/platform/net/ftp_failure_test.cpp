// The code of a failed FTP request, from libcurl's result and the server's
// last reply: each failure the callers word apart has a code of its own.
#include "net/ftp_failure.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace vendarim::net::internal {
namespace {

// Only three leading digits followed by the end, a space or a hyphen count. "55" is too short,
// "5500 x" has a fourth digit, and "HTTP/1.1 404" opens with letters, so each of these gives 0.
TEST(FtpFailureTest, ReplyCodes) {
  EXPECT_EQ(FtpReplyCode("550 No such file or directory."), 550);
  EXPECT_EQ(FtpReplyCode("530-Login incorrect"), 530);
  EXPECT_EQ(FtpReplyCode("421"), 421);
  EXPECT_EQ(FtpReplyCode(""), 0);
  EXPECT_EQ(FtpReplyCode("55"), 0);
  EXPECT_EQ(FtpReplyCode("5500 x"), 0);
  EXPECT_EQ(FtpReplyCode("HTTP/1.1 404"), 0);
}

// Most cases start from PermissionDenied, so a different result shows that the reply or libcurl's
// code chose it. "missing folder" passes CURLE_REMOTE_ACCESS_DENIED and becomes NotFound through
// its 550 reply alone, while "remote disk full" has no reply and reaches IoError through libcurl's
// code alone.
TEST(FtpFailureTest, EachFailureGetsItsCode) {
  struct Case {
    const char* what;
    // FtpFailure keeps this code when no rule matches. The "553" refusal stays PermissionDenied,
    // and "connection refused" stays Unavailable, this way.
    StatusCode generic;  // as the curl session reports it
    int curl;
    // An empty reply has code 0, so only libcurl's code can pick a rule for that case.
    const char* reply;
    StatusCode want;
  } cases[] = {
      {"log-in refused", StatusCode::kPermissionDenied, CURLE_LOGIN_DENIED,
       "530 Authentication failed.", StatusCode::kPermissionDenied},
      {"account needed", StatusCode::kPermissionDenied, CURLE_FTP_COULDNT_RETR_FILE,
       "532 Need account for storing files.", StatusCode::kPermissionDenied},
      {"missing file", StatusCode::kPermissionDenied,
       CURLE_REMOTE_FILE_NOT_FOUND, "550 No such file or directory.",
       StatusCode::kNotFound},
      {"missing folder", StatusCode::kPermissionDenied,
       CURLE_REMOTE_ACCESS_DENIED, "550 No such file or directory.",
       StatusCode::kNotFound},
      {"file busy", StatusCode::kPermissionDenied, CURLE_FTP_COULDNT_RETR_FILE,
       "450 File unavailable.", StatusCode::kNotFound},
      {"server full", StatusCode::kPermissionDenied, CURLE_UPLOAD_FAILED,
       "552 Exceeded storage allocation.", StatusCode::kIoError},
      {"server short of room", StatusCode::kPermissionDenied,
       CURLE_UPLOAD_FAILED, "452 Insufficient storage space.",
       StatusCode::kIoError},
      {"remote disk full", StatusCode::kUnavailable, CURLE_REMOTE_DISK_FULL, "",
       StatusCode::kIoError},
      {"service closing", StatusCode::kPermissionDenied, CURLE_RECV_ERROR,
       "421 Too many connections.", StatusCode::kUnavailable},
      {"no data connection", StatusCode::kPermissionDenied,
       CURLE_FTP_ACCEPT_FAILED, "425 Can't open data connection.",
       StatusCode::kUnavailable},
      {"transfer aborted", StatusCode::kPermissionDenied, CURLE_PARTIAL_FILE,
       "426 Connection closed; transfer aborted.", StatusCode::kUnavailable},
      {"connection refused", StatusCode::kUnavailable, CURLE_COULDNT_CONNECT, "",
       StatusCode::kUnavailable},
      {"no such host", StatusCode::kUnavailable, CURLE_COULDNT_RESOLVE_HOST, "",
       StatusCode::kUnavailable},
      {"file name refused", StatusCode::kPermissionDenied, CURLE_UPLOAD_FAILED,
       "553 Could not create file.", StatusCode::kPermissionDenied},
      {"local disk full", StatusCode::kIoError, CURLE_WRITE_ERROR,
       "150 File status okay.", StatusCode::kIoError},
      // A time-out or a cancel stays what it is, whatever was said last.
      {"time-out after a refusal", StatusCode::kTimeout,
       CURLE_OPERATION_TIMEDOUT, "550 No such file or directory.",
       StatusCode::kTimeout},
      {"Esc", StatusCode::kCancelled, CURLE_ABORTED_BY_CALLBACK,
       "530 Authentication failed.", StatusCode::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The message carries the case's name, so the check below can confirm that FtpFailure passes
    // it on unchanged whatever code it picks.
    const Status generic(c.generic, std::string("FTP: ") + c.what);
    const Status got = FtpFailure(generic, c.curl, c.reply);
    EXPECT_EQ(got.code(), c.want);
    EXPECT_EQ(got.message(), generic.message());
  }
  // An ok status stays ok despite a 550 reply, because the early return comes before any reply
  // code is read.
  EXPECT_TRUE(FtpFailure(Status::Ok(), CURLE_OK, "550 x").ok());
}

}  // namespace
}  // namespace vendarim::net::internal
