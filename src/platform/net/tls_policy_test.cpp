// The TLS policy of the POP3 and FTP clients against real servers that do
// or do not offer TLS: by default TLS is used when offered and the session
// falls back to clear text otherwise; with require_tls a server that does
// not offer it is refused before the account name is sent. (The mail
// module checks its SMTP sending against the same policy.)
//
// The servers' certificate is self-signed, so a session that starts TLS
// with them fails on the certificate: that failure is how these tests see
// that TLS was started.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/ftp.h"
#include "net/pop3.h"
#include "peers/peer.h"

namespace vendarim::net {
namespace {

using testpeers::Peer;
using testpeers::ReadFileBytes;
using testpeers::TempDir;

enum class Service { kPop3, kFtp };

const char* Name(Service s) {
  switch (s) {
    case Service::kPop3:
      return "POP3";
    case Service::kFtp:
      return "FTP";
  }
  return "";
}

// Starts the service's peer (offering TLS or not) and runs one session.
// *commands gets what the server recorded of the log-in commands it saw.
Status RunSession(Service service, bool offer_tls, bool require_tls,
                  std::string* commands) {
  TempDir dir;
  std::vector<std::string> args = {"--user",   "compras",    "--password",
                                   "pa55word", "--commands", dir / "commands"};
  if (offer_tls) args.push_back("--tls");
  const char* script =
      service == Service::kPop3 ? "pop3_server.py" : "ftp_server.py";
  if (service == Service::kFtp) args.insert(args.end(), {"--root", dir.path()});
  Peer peer(script, args);
  if (!peer.Start()) return Internal("peer: " + peer.error());
  Status status;
  switch (service) {
    case Service::kPop3: {
      Pop3Account a{"127.0.0.1", peer.port(), "compras", "pa55word"};
      a.require_tls = require_tls;
      status = Pop3Login(a);
      break;
    }
    case Service::kFtp: {
      FtpClient ftp(
          {"127.0.0.1", peer.port(), "compras", "pa55word", require_tls});
      status = ftp.Connect();
      break;
    }
  }
  peer.Stop();
  *commands = ReadFileBytes(dir / "commands");
  return status;
}

TEST(TlsPolicy, RequiredTlsIsNeverSkippedAndOfferedTlsIsUsed) {
  enum Outcome { kClearText, kRefusedNoTls, kTlsStarted };
  struct Case {
    bool offer_tls;
    bool require_tls;
    Outcome want;
  };
  const Case cases[] = {
      {false, false, kClearText},    // the default falls back
      {false, true, kRefusedNoTls},  // required: no fall-back
      {true, false, kTlsStarted},    // offered: used
      {true, true, kTlsStarted},
  };
  for (Service service : {Service::kPop3, Service::kFtp}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(service)) +
                   " offer=" + std::to_string(c.offer_tls) +
                   " require=" + std::to_string(c.require_tls));
      std::string commands;
      Status s = RunSession(service, c.offer_tls, c.require_tls, &commands);
      ASSERT_NE(s.code(), StatusCode::kInternal) << s.ToString();
      switch (c.want) {
        case kClearText:
          EXPECT_TRUE(s.ok()) << s.ToString();
          EXPECT_NE(commands.find("compras"), std::string::npos) << commands;
          break;
        case kRefusedNoTls:
          EXPECT_EQ(s.code(), StatusCode::kPermissionDenied) << s.ToString();
          EXPECT_NE(s.message().find("does not offer TLS, which is required"),
                    std::string::npos)
              << s.message();
          EXPECT_EQ(s.message().find("pa55word"), std::string::npos);
          // The account name never went out in clear text.
          EXPECT_EQ(commands, "");
          break;
        case kTlsStarted:
          // Refused on the untrusted certificate: TLS was negotiated, and
          // nothing of the account crossed before it.
          EXPECT_FALSE(s.ok());
          EXPECT_EQ(s.message().find("does not offer TLS"), std::string::npos)
              << s.message();
          EXPECT_EQ(commands, "");
          break;
      }
    }
  }
}

}  // namespace
}  // namespace vendarim::net
