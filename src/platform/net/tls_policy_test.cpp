// The TLS policy of the POP3 and FTP clients (net/tls_policy_test_util.h)
// against real servers that do or do not offer TLS. The mail module checks
// its SMTP sending against the same cases.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/ftp.h"
#include "net/pop3.h"
#include "net/tls_policy_test_util.h"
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
  for (Service service : {Service::kPop3, Service::kFtp}) {
    for (const testing::TlsCase& c : testing::kTlsCases) {
      SCOPED_TRACE(std::string(Name(service)) + " " + testing::TlsCaseName(c));
      std::string commands;
      Status s = RunSession(service, c.offer_tls, c.require_tls, &commands);
      testing::ExpectTlsPolicy(c, s, commands, "compras", "pa55word");
    }
  }
}

}  // namespace
}  // namespace vendarim::net
