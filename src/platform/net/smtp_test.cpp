// SMTP sender and POP3 log-in against real servers on 127.0.0.1 (aiosmtpd
// with authentication, a small POP3 responder). The delivered message is
// read back with Python's own MIME parser.
#include "net/smtp.h"

#include <gtest/gtest.h>

#include <random>

#include "base/cp850.h"
#include "net/pop3.h"
#include "peers/peer.h"

namespace vendarim::net {
namespace {

using namespace vendarim::literals;
using testpeers::Peer;
using testpeers::ReadFileBytes;
using testpeers::RunPython;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

// Each test gets a fresh SMTP peer that spools delivered messages under spool_, and a POP3 peer
// that logs log-in names to files_/pop3.log. SetUp starts both, and a test stops at once if either
// fails to start.
class SmtpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(smtp_.Start()) << smtp_.error();
    ASSERT_TRUE(pop3_.Start()) << pop3_.error();
  }
  // The default password matches the one both peers were started with; tests pass another one to
  // get a refusal.
  SmtpAccount Account(std::string password = "pa55word") {
    SmtpAccount a;
    a.server = "127.0.0.1";
    a.port = smtp_.port();
    a.user = "compras";
    a.password = std::move(password);
    return a;
  }
  MailMessage Message() {
    MailMessage m;
    m.from = "compras@example.org";
    m.to = {"fornecedor@example.com", "vendas@example.com"};
    m.cc = {"compras@example.org"};
    m.subject = "PEDIDO DE COTAÇÃO P/ AQUISIÇÃO"_cp;
    m.body = "Prezados,\r\n\r\nSolicitação de orçamento.\r\n"_cp;
    return m;
  }

  // Declared before the peers: members are built in declaration order, and the peers' arguments
  // use these folders' paths.
  TempDir spool_;
  TempDir files_;
  Peer smtp_{"smtp_server.py",
             {"--spool", spool_.path(), "--user", "compras", "--password",
              "pa55word"}};
  Peer pop3_{"pop3_server.py",
             {"--user", "compras", "--password", "pa55word", "--log",
              files_ / "pop3.log"}};
};

TEST_F(SmtpTest, DeliversMessageWithAttachmentsPriorityAndReceipt) {
  std::string pdf = "%PDF-1.4\n";
  std::mt19937 rng(11);
  // 100000 pseudo-random bytes from a fixed seed make a reproducible binary attachment.
  for (int i = 0; i < 100000; ++i) pdf += static_cast<char>(rng() & 0xFF);
  // The zip holds NUL bytes and a CR LF "." CR LF sequence, which would end SMTP DATA if it were
  // sent unencoded. The byte-exact read-back below shows that it survived.
  std::string zip =
      std::string("PK\x03\x04", 4) + std::string(5000, '\0') + "\r\n.\r\n";
  WriteFileBytes(files_ / "EDITAL.PDF", pdf);
  WriteFileBytes(files_ / "Portal.zip", zip);

  MailMessage m = Message();
  m.bcc = {"oculto@example.com"};
  m.attachments = {files_ / "EDITAL.PDF", files_ / "Portal.zip"};
  m.priority = 1;
  m.read_receipt = true;
  SmtpAccount a = Account();
  a.pop3_server = "127.0.0.1";
  a.pop3_port = pop3_.port();
  Status st = SendMail(a, m);
  ASSERT_TRUE(st.ok()) << st.ToString();

  // POP3 log-in happened before the sending.
  EXPECT_EQ(ReadFileBytes(files_ / "pop3.log"), "compras\n");

  // Envelope: every recipient, the blind copy included.
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\nfornecedor@example.com\nvendas@example.com\n"
            "compras@example.org\noculto@example.com\n");

  // The dump script parses the spooled message and writes the headers, charset, body and
  // attachments files that the checks below read.
  TempDir out;
  std::string log;
  ASSERT_EQ(
      RunPython("mail_dump.py", {spool_ / "1.eml", "--out", out.path()}, &log),
      0)
      << log;
  std::string headers = ReadFileBytes(out / "headers.txt");
  for (const char* want : {
           "From: compras@example.org\n",
           "To: fornecedor@example.com, vendas@example.com\n",
           "Cc: compras@example.org\n",
           "Subject: PEDIDO DE COTAÇÃO P/ AQUISIÇÃO\n",
           "X-Priority: 1 (Highest)\n",
           "Importance: High\n",
           "Disposition-Notification-To: compras@example.org\n",
       }) {
    EXPECT_NE(headers.find(want), std::string::npos) << want << "\n" << headers;
  }
  // The blind-copy address is in the envelope but in no header.
  EXPECT_EQ(headers.find("oculto"), std::string::npos);
  // The code page 850 subject and body arrive declared as windows-1252, and the parsed body has LF
  // line ends.
  EXPECT_EQ(ReadFileBytes(out / "charset.txt"), "windows-1252");
  EXPECT_EQ(ReadFileBytes(out / "body.txt"),
            "Prezados,\n\nSolicitação de orçamento.\n");
  EXPECT_EQ(ReadFileBytes(out / "attachments/EDITAL.PDF"), pdf);
  EXPECT_EQ(ReadFileBytes(out / "attachments/Portal.zip"), zip);
}

TEST_F(SmtpTest, RefusedLoginIsAFailureWithTheReply) {
  Status st = SendMail(Account("wrong-pass"), Message());
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.code(), StatusCode::kPermissionDenied) << st.ToString();
  // 535 is the SMTP reply for failed authentication, and the status carries it.
  EXPECT_NE(st.message().find("535"), std::string::npos) << st.message();
  EXPECT_EQ(st.message().find("wrong-pass"), std::string::npos);
  // 1.eml reads as empty text: the spool received no message.
  EXPECT_EQ(ReadFileBytes(spool_ / "1.eml"), "");
}

// Without a user name no AUTH is sent; the peer answers 530, which comes back as PermissionDenied.
TEST_F(SmtpTest, NoLoginWhereTheServerRequiresOneIsRefused) {
  SmtpAccount a = Account();
  a.user.clear();
  Status st = SendMail(a, Message());
  EXPECT_EQ(st.code(), StatusCode::kPermissionDenied) << st.ToString();
  EXPECT_NE(st.message().find("530"), std::string::npos) << st.message();
}

// One refused recipient among accepted ones fails the whole send with the 550 reply, and nothing
// is delivered.
TEST_F(SmtpTest, RefusedRecipientIsAFailureWithTheReply) {
  MailMessage m = Message();
  m.to.push_back("refused@example.com");
  Status st = SendMail(Account(), m);
  EXPECT_EQ(st.code(), StatusCode::kPermissionDenied) << st.ToString();
  EXPECT_NE(st.message().find("550"), std::string::npos) << st.message();
  EXPECT_EQ(ReadFileBytes(spool_ / "1.eml"), "");
}

TEST_F(SmtpTest, FailedPop3LoginDoesNotStopTheSending) {
  SmtpAccount a = Account();
  a.pop3_server = "127.0.0.1";
  // This POP3 responder knows another password than the SMTP server.
  Peer pop3_other("pop3_server.py", {"--user", "compras", "--password", "x"});
  ASSERT_TRUE(pop3_other.Start());
  a.pop3_port = pop3_other.port();
  // pop3_other refuses the POP3 log-in, but SendMail ignores that result, and the SMTP peer
  // accepts the right password.
  Status st = SendMail(a, Message());
  EXPECT_TRUE(st.ok()) << st.ToString();
  EXPECT_NE(ReadFileBytes(spool_ / "1.eml"), "");
}

// BuildMimeMessage fails on the missing file before any connection is made, so IoError comes back
// and the spool stays empty.
TEST_F(SmtpTest, UnreadableAttachmentSendsNothing) {
  MailMessage m = Message();
  m.attachments = {files_ / "missing.pdf"};
  EXPECT_EQ(SendMail(Account(), m).code(), StatusCode::kIoError);
  EXPECT_EQ(ReadFileBytes(spool_ / "1.eml"), "");
}

// Starting and then stopping a peer gives a port that was just in use, so a connection to it is
// refused.
TEST_F(SmtpTest, UnreachableServerIsUnavailable) {
  SmtpAccount a = Account();
  Peer closed("silent_server.py", {});
  ASSERT_TRUE(closed.Start());
  int port = closed.port();
  closed.Stop();  // nothing listens there now
  a.port = port;
  EXPECT_EQ(SendMail(a, Message()).code(), StatusCode::kUnavailable);
}

// Calls Pop3Login directly. Aggregate initialisation leaves require_tls false and keeps the
// default time-outs.
TEST_F(SmtpTest, Pop3LoginAcceptsAndRefuses) {
  Pop3Account p{"127.0.0.1", pop3_.port(), "compras", "pa55word"};
  Status ok = Pop3Login(p);
  EXPECT_TRUE(ok.ok()) << ok.ToString();
  p.password = "bad-secret";
  Status bad = Pop3Login(p);
  EXPECT_EQ(bad.code(), StatusCode::kPermissionDenied) << bad.ToString();
  // -ERR is the POP3 negative reply, carried into the status message.
  EXPECT_NE(bad.message().find("-ERR"), std::string::npos) << bad.message();
  EXPECT_EQ(bad.message().find("bad-secret"), std::string::npos);
}

// Uses no fixture peers. The server does not answer within the one-second session limit, so
// SendMail returns Timeout.
TEST(SmtpTimeoutTest, SilentServerTimesOut) {
  Peer silent("silent_server.py", {});
  ASSERT_TRUE(silent.Start()) << silent.error();
  SmtpAccount a;
  a.server = "127.0.0.1";
  a.port = silent.port();
  // Only the whole-session limit is shortened; connecting to the local peer still succeeds within
  // the default connect time-out.
  a.timeout = std::chrono::milliseconds(1000);
  MailMessage m;
  m.from = "a@example.org";
  m.to = {"b@example.org"};
  EXPECT_EQ(SendMail(a, m).code(), StatusCode::kTimeout);
}

}  // namespace
}  // namespace vendarim::net
