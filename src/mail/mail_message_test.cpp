// Mail messages against real servers on 127.0.0.1 (aiosmtpd, the POP3
// responder of tests/peers). What arrived is read both raw (header lines,
// line ends) and through Python's own MIME parser.

#include "mail/mail_message.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/cp850.h"
#include "mail/smtp_peer_test_util.h"
#include "net/tls_policy_test_util.h"
#include "peers/peer.h"

namespace vendarim::mail {
namespace {

using namespace vendarim::literals;
using testpeers::Peer;
using testpeers::PeerScript;
using testpeers::ReadFileBytes;
using testpeers::RunPython;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

// The headers of a raw message, unfolded, one "Name: value" each.
std::vector<std::string> RawHeaders(const std::string& raw) {
  std::string head = raw.substr(0, raw.find("\r\n\r\n"));
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= head.size()) {
    size_t eol = head.find("\r\n", pos);
    std::string line = head.substr(
        pos, eol == std::string::npos ? std::string::npos : eol - pos);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !out.empty())
      out.back() += line;
    else
      out.push_back(line);
    if (eol == std::string::npos) break;
    pos = eol + 2;
  }
  return out;
}

class MailMessageTest : public ::testing::Test {
 protected:
  void StartSmtp(bool tls) {
    std::vector<std::string> extra = {"--commands", files_ / "commands"};
    if (tls) extra.push_back("--tls");
    smtp_ = std::make_unique<testing::SmtpPeer>(spool_.path(), extra);
    ASSERT_TRUE(smtp_->Start()) << smtp_->error();
  }
  MailMessage Message() {
    MailMessage m;
    m.from = "compras@example.org";
    m.to = {"fornecedor@example.com", "vendas@example.com"};
    m.cc = {"compras@example.org"};
    m.subject = "PEDIDO DE COTAÇÃO P/ AQUISIÇÃO DE CAFÉ"_cp;
    m.body = "Prezados,\n\nSolicitação de orçamento.\rFim."_cp;
    return m;
  }
  // Decodes delivered message n into files_/out<n>.
  std::string Dump(int n) {
    std::string out = files_ / ("out" + std::to_string(n));
    EXPECT_EQ(RunPython("mail_dump.py",
                        {spool_ / (std::to_string(n) + ".eml"), "--out", out}),
              0);
    return out;
  }

  TempDir spool_;
  TempDir files_;
  std::unique_ptr<testing::SmtpPeer> smtp_;
};

TEST_F(MailMessageTest, HeadersBodyAndAttachmentArriveAsBuilt) {
  StartSmtp(false);
  std::string zip = std::string("PK\x03\x04", 4) + std::string(3000, '\x7f') +
                    "\r\n.\r\n" + std::string(200, '\0');
  WriteFileBytes(files_ / "EDITAL.ZIP", zip);
  WriteFileBytes(files_ / "OR\x80" "AMENTO.TXT", "x");  // "Ç" in code page 850
  MailMessage m = Message();
  // A line break smuggled into the subject must not open a header of its
  // own.
  m.subject += "\r\nBcc: intruso@example.net";
  m.attachments = {files_ / "EDITAL.ZIP", files_ / "OR\x80" "AMENTO.TXT"};
  m.priority = 1;
  m.read_receipt = true;
  Status st = SendMessage(smtp_->Account(), m);
  ASSERT_TRUE(st.ok()) << st.ToString();
  ASSERT_EQ(smtp_->Delivered(), 1);

  std::string raw = ReadFileBytes(spool_ / "1.eml");
  // Every line of the message ends in CR LF.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n') ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << i;
    if (raw[i] == '\r') ASSERT_TRUE(i + 1 < raw.size() && raw[i + 1] == '\n');
  }
  std::vector<std::string> headers = RawHeaders(raw);
  std::string subject;
  for (const auto& h : headers) {
    EXPECT_NE(h.rfind("Bcc:", 0), 0u) << h;
    if (h.rfind("Subject: ", 0) == 0) subject = h;
  }
  EXPECT_EQ(subject.rfind("Subject: =?ISO-8859-1?B?", 0), 0u) << subject;
  for (unsigned char c : raw.substr(0, raw.find("\r\n\r\n")))
    EXPECT_LT(c, 0x80);

  std::string out = Dump(1);
  std::string decoded = ReadFileBytes(out + "/headers.txt");
  EXPECT_NE(decoded.find("Subject: PEDIDO DE COTAÇÃO P/ AQUISIÇÃO DE CAFÉ  "
                         "Bcc: intruso@example.net\n"),
            std::string::npos)
      << decoded;
  EXPECT_NE(decoded.find("From: compras@example.org\n"), std::string::npos);
  EXPECT_NE(decoded.find("To: fornecedor@example.com, vendas@example.com\n"),
            std::string::npos);
  EXPECT_NE(decoded.find("Cc: compras@example.org\n"), std::string::npos);
  EXPECT_NE(decoded.find("X-Priority: 1"), std::string::npos);
  EXPECT_NE(decoded.find("Disposition-Notification-To: <compras@example.org>"),
            std::string::npos);
  EXPECT_EQ(ReadFileBytes(out + "/charset.txt"), "iso-8859-1");
  EXPECT_EQ(ReadFileBytes(out + "/body.txt"),
            "Prezados,\n\nSolicitação de orçamento.\nFim.");
  EXPECT_EQ(ReadFileBytes(out + "/attachments/EDITAL.ZIP"), zip);
  EXPECT_EQ(ReadFileBytes(out + "/attachments/OR_AMENTO.TXT"), "x");
  // Envelope: the copy goes to the sender too.
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\nfornecedor@example.com\nvendas@example.com\n"
            "compras@example.org\n");
}

TEST_F(MailMessageTest, MalformedAddressesNeverReachTheServer) {
  StartSmtp(false);
  const char* kBad[] = {"",
                        "semarroba.example.com",
                        "a@b",
                        "x@example.com\r\nRCPT TO:<y@example.com>",
                        "dois@@example.com",
                        "espaco no@example.com",
                        "<x@example.com>",
                        "x@example.com, y@example.com",
                        ".x@example.com",
                        "x.@example.com",
                        "x..y@example.com",
                        "x@-example.com",
                        "x@example-.com",
                        "x@example..com",
                        "x@example.com.",
                        "x@.example.com"};
  for (const char* bad : kBad) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IsMailAddress(bad));
    MailMessage m = Message();
    m.to = {bad};
    Status st = SendMessage(smtp_->Account(), m);
    EXPECT_EQ(st.code(), StatusCode::kInvalidArgument) << st.ToString();
    m = Message();
    m.from = bad;
    EXPECT_EQ(SendMessage(smtp_->Account(), m).code(),
              StatusCode::kInvalidArgument);
  }
  EXPECT_EQ(smtp_->Delivered(), 0);
  EXPECT_EQ(ReadFileBytes(files_ / "commands"), "");  // never connected
  for (const char* good : {"compras@example.org", "a.b+c@sub.example.com.br",
                           "Fornecedor_1@Example.COM"})
    EXPECT_TRUE(IsMailAddress(good)) << good;
  // A domain label holds 63 characters at most.
  EXPECT_TRUE(IsMailAddress("x@" + std::string(63, 'a') + ".com"));
  EXPECT_FALSE(IsMailAddress("x@" + std::string(64, 'a') + ".com"));
}

// Addresses at the edges of what is accepted: every digit in the local
// part, the longest address (254 characters: a 64-character local part and
// three full labels) goes out as typed, one character more is refused
// before any connection.
TEST_F(MailMessageTest, AddressesAtTheLimitsArriveAsTyped) {
  StartSmtp(false);
  const std::string longest = std::string(64, 'v') + "@" +
                              std::string(63, 'a') + "." +
                              std::string(63, 'b') + "." + std::string(61, 'c');
  ASSERT_EQ(longest.size(), 254u);
  struct Case {
    std::string address;
    bool sent;
  } const kCases[] = {
      {"loja0@example.com", true},
      {"0123456789@example.com", true},
      {"z9@example.com", true},
      {longest, true},
      {longest + "c", false},
  };
  int delivered = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(IsMailAddress(c.address), c.sent);
    MailMessage m = Message();
    m.to = {c.address};
    m.cc.clear();
    Status st = SendMessage(smtp_->Account(), m);
    if (!c.sent) {
      EXPECT_EQ(st.code(), StatusCode::kInvalidArgument) << st.ToString();
      continue;
    }
    ASSERT_TRUE(st.ok()) << st.ToString();
    ++delivered;
    ASSERT_EQ(smtp_->Delivered(), delivered);
    EXPECT_EQ(
        ReadFileBytes(spool_ / (std::to_string(delivered) + ".env")),
        "compras@example.org\n" + c.address + "\n");
  }
  EXPECT_EQ(smtp_->Delivered(), 4);
}

TEST_F(MailMessageTest, EveryRefusalIsAFailure) {
  StartSmtp(false);
  // Wrong password: the log-in is refused, nothing is delivered.
  Status st = SendMessage(smtp_->Account("errada"), Message());
  EXPECT_EQ(st.code(), StatusCode::kPermissionDenied) << st.ToString();
  EXPECT_EQ(st.ToString().find("errada"), std::string::npos);
  // One refused recipient among good ones refuses the message.
  MailMessage m = Message();
  m.to = {"fornecedor@example.com", "refused@example.com"};
  st = SendMessage(smtp_->Account(), m);
  EXPECT_EQ(st.code(), StatusCode::kPermissionDenied) << st.ToString();
  // An unreadable attachment: nothing sent.
  m = Message();
  m.attachments = {files_ / "NAOEXISTE.PDF"};
  EXPECT_EQ(SendMessage(smtp_->Account(), m).code(), StatusCode::kIoError);
  EXPECT_EQ(smtp_->Delivered(), 0);
}

TEST_F(MailMessageTest, StartTlsIsUsedWhenOffered) {
  StartSmtp(true);
  // Untrusted certificate: the session fails, which shows TLS was started
  // before the log-in (the server saw no AUTH).
  Status st = SendMessage(smtp_->Account(), Message());
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(ReadFileBytes(files_ / "commands"), "");
  // Trusting the test certificate: delivered over the encrypted session.
  MailAccount a = smtp_->Account();
  a.ca_file = PeerScript("test_tls.crt");
  st = SendMessage(a, Message());
  ASSERT_TRUE(st.ok()) << st.ToString();
  EXPECT_EQ(smtp_->Delivered(), 1);
  EXPECT_EQ(ReadFileBytes(files_ / "commands"), "AUTH compras\n");
}

// The TLS policy of the sending (net/tls_policy_test_util.h): a message
// goes out only over the session the policy allows.
TEST(MailTlsPolicyTest, RequiredTlsIsNeverSkippedAndOfferedTlsIsUsed) {
  for (const net::testing::TlsCase& c : net::testing::kTlsCases) {
    SCOPED_TRACE(net::testing::TlsCaseName(c));
    TempDir spool, files;
    std::vector<std::string> extra = {"--commands", files / "commands"};
    if (c.offer_tls) extra.push_back("--tls");
    testing::SmtpPeer smtp(spool.path(), extra);
    ASSERT_TRUE(smtp.Start()) << smtp.error();
    MailAccount account = smtp.Account();
    account.require_tls = c.require_tls;
    MailMessage m;
    m.from = "compras@example.org";
    m.to = {"fornecedor@example.com"};
    m.subject = "teste";
    m.body = "teste\r\n";
    Status s = SendMessage(account, m);
    net::testing::ExpectTlsPolicy(c, s, ReadFileBytes(files / "commands"),
                                  testing::kSmtpUser, testing::kSmtpPassword);
    EXPECT_EQ(smtp.Delivered(), net::testing::TlsCaseSucceeds(c) ? 1 : 0);
  }
}

TEST_F(MailMessageTest, RefusedPop3LogInFailsTheMessage) {
  StartSmtp(false);
  Peer pop3("pop3_server.py", {"--user", "compras", "--password", "pa55word",
                               "--log", files_ / "pop3.log"});
  ASSERT_TRUE(pop3.Start()) << pop3.error();
  MailAccount a = smtp_->Account("errada");
  a.pop3_server = "127.0.0.1";
  a.pop3_port = pop3.port();
  EXPECT_EQ(SendMessage(a, Message()).code(), StatusCode::kPermissionDenied);
  a = smtp_->Account();
  a.pop3_server = "127.0.0.1";
  a.pop3_port = pop3.port();
  ASSERT_TRUE(SendMessage(a, Message()).ok());
  EXPECT_EQ(ReadFileBytes(files_ / "pop3.log"), "compras\n");
  EXPECT_EQ(smtp_->Delivered(), 1);
}

TEST(MailTextTest, SubjectEncodingAndLineEnds) {
  EXPECT_EQ(EncodeSubject("PEDIDO 12"), "PEDIDO 12");
  EXPECT_EQ(EncodeSubject("A\r\nB"), "A  B");
  // "Ç" is 0xC7 in the Windows code page.
  EXPECT_EQ(EncodeSubject("Ç"_cp), "=?ISO-8859-1?B?xw==?=");
  std::string longer = EncodeSubject(std::string(100, '\x87'));  // "ç"
  std::istringstream in(longer);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == ' ') line.erase(0, 1);
    EXPECT_LE(line.size(), 75u) << line;  // one encoded word a line
  }
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(CrLfLines("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
}

TEST(MailTextTest, PortOfTheAccount) {
  struct Case {
    int configured, used;
  } const kCases[] = {{0, 25}, {-1, 25}, {1, 1}, {25, 25}, {465, 465},
                      {587, 587}};
  for (const Case& c : kCases)
    EXPECT_EQ(SmtpPort(c.configured), c.used) << c.configured;
}

TEST(MailTextTest, DateHeaderOfALocalTime) {
  struct Case {
    int wday, mday, mon, year, hour, min, sec;
    long gmtoff;
    const char* want;
  } cases[] = {
      {1, 14, 11, 126, 10, 0, 0, -3 * 3600,
       "Mon, 14 Dec 2026 10:00:00 -0300"},
      {0, 5, 0, 127, 23, 59, 60, 0, "Sun, 05 Jan 2027 23:59:60 +0000"},
      {6, 31, 6, 126, 0, 7, 9, 5 * 3600 + 1800,
       "Sat, 31 Jul 2026 00:07:09 +0530"},
      {3, 1, 2, 126, 9, 5, 0, -(9 * 3600 + 1800),
       "Wed, 01 Mar 2026 09:05:00 -0930"},
      {2, 17, 1, 126, 8, 30, 15, -3 * 3600, "Tue, 17 Feb 2026 08:30:15 -0300"},
      {4, 2, 3, 126, 11, 1, 2, -3 * 3600, "Thu, 02 Apr 2026 11:01:02 -0300"},
      {5, 29, 4, 126, 12, 0, 0, 0, "Fri, 29 May 2026 12:00:00 +0000"},
      {2, 30, 5, 126, 13, 45, 0, 3600, "Tue, 30 Jun 2026 13:45:00 +0100"},
      {2, 4, 7, 126, 14, 10, 59, -3 * 3600, "Tue, 04 Aug 2026 14:10:59 -0300"},
      {1, 7, 8, 126, 15, 20, 30, -3 * 3600, "Mon, 07 Sep 2026 15:20:30 -0300"},
      {1, 12, 9, 126, 16, 0, 1, -3 * 3600, "Mon, 12 Oct 2026 16:00:01 -0300"},
      {5, 20, 10, 126, 17, 59, 59, -2 * 3600,
       "Fri, 20 Nov 2026 17:59:59 -0200"},
  };
  for (const Case& c : cases) {
    std::tm tm{};
    tm.tm_wday = c.wday;
    tm.tm_mday = c.mday;
    tm.tm_mon = c.mon;
    tm.tm_year = c.year;
    tm.tm_hour = c.hour;
    tm.tm_min = c.min;
    tm.tm_sec = c.sec;
    tm.tm_gmtoff = c.gmtoff;
    EXPECT_EQ(MailDate(tm), c.want);
  }
}

}  // namespace
}  // namespace vendarim::mail
