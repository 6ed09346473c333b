#pragma once
// The SMTP server of tests/peers as the mail tests run it: the account
// "compras" / "pa55word", messages spooled into a folder the test owns
// (1.eml, 1.env, 2.eml ...), and the count of what arrived. Tests only.

#include <string>
#include <utility>
#include <vector>

#include "mail/mail_message.h"
#include "peers/peer.h"

namespace vendarim::mail::testing {

inline constexpr char kSmtpUser[] = "compras";
inline constexpr char kSmtpPassword[] = "pa55word";

class SmtpPeer {
 public:
  // `spool` must outlive the peer; `extra` are more arguments of
  // smtp_server.py ("--tls", "--commands" <file> ...).
  explicit SmtpPeer(std::string spool, std::vector<std::string> extra = {})
      : spool_(std::move(spool)),
        peer_("smtp_server.py", Args(spool_, extra)) {}

  bool Start() { return peer_.Start(); }
  const std::string& error() const { return peer_.error(); }
  int port() const { return peer_.port(); }

  // The test account on this server; another password makes a refusal.
  MailAccount Account(std::string password = kSmtpPassword) const {
    MailAccount a;
    a.server = "127.0.0.1";
    a.port = port();
    a.user = kSmtpUser;
    a.password = std::move(password);
    return a;
  }

  // How many messages arrived: n.eml for n = 1, 2 ... without a gap.
  int Delivered() const {
    int n = 0;
    while (
        !testpeers::ReadFileBytes(spool_ + "/" + std::to_string(n + 1) + ".eml")
             .empty())
      ++n;
    return n;
  }

 private:
  static std::vector<std::string> Args(const std::string& spool,
                                       const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--spool", spool,        "--user",
                                     kSmtpUser, "--password", kSmtpPassword};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  std::string spool_;
  testpeers::Peer peer_;
};

}  // namespace vendarim::mail::testing
