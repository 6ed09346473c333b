// The mail of the export to the portal against the real SMTP server of
// tests/peers, and the protected form of its password.

#include "mail/transp_mail.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "mail/portal_secret.h"
#include "peers/peer.h"

namespace vendarim::mail {
namespace {

using namespace vendarim::literals;
using testpeers::Peer;
using testpeers::ReadFileBytes;
using testpeers::RunProgram;
using testpeers::RunPython;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

// Each test starts its own SMTP peer and writes a fresh export into dir_ under a fixed clock, so
// file names and body dates stay the same from run to run.
class TranspMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(smtp_.Start()) << smtp_.error();
    // The clock stays fixed until TearDown restores the system one; the export's names and the
    // mail body depend on it.
    base::Clock::SetFixed(base::Date::FromYmd(2026, 12, 14), 36000);
    PortalData d;
    d.unit.orgao = "0000052121";
    d.unit.tiporgao = "2";
    d.results = {"REALIZADA"};
    PortalProcess p;
    p.modalidade = "PREGÃO ELETRÔNICO"_cp;
    p.tipo = "MENOR PREÇO"_cp;
    p.numero = 1;
    p.complement = " ";
    p.ano = "2026";
    p.objeto = "CAFÉ"_cp;
    p.tresultado = 1;
    p.inicio = base::Date::FromYmd(2026, 1, 5);
    p.dresultado = base::Date::FromYmd(2026, 3, 9);
    d.processes = {p};
    // First and last year are both 2026; the returned PortalExport is what the tests pack and
    // mail.
    auto r = WritePortalFiles(d, "2026", "2026", dir_.path());
    ASSERT_TRUE(r.ok()) << r.status().ToString();
    files_ = *r;
  }
  void TearDown() override { base::Clock::UseSystem(); }
  // The default password matches the one the peer is started with, so only a different argument
  // fails the login.
  PortalMailSettings Settings(std::string password = "pa55word") {
    PortalMailSettings s;
    s.account.server = "127.0.0.1";
    s.account.port = smtp_.port();
    s.account.user = "portal";
    s.account.password = std::move(password);
    s.sender = "compras@example.org";
    s.subject = "EXPORTAÇÃO P/ O PORTAL"_cp;
    s.signature[0] = "JOSÉ DA SILVA"_cp;
    s.signature[1] = "SETOR DE LICITAÇÕES"_cp;
    s.signature[2] = "(61) 3333-0000";
    return s;
  }

  TempDir spool_;
  TempDir dir_;
  PortalExport files_;
  // Declared after spool_ because members are built in declaration order and its arguments use
  // spool_'s path.
  Peer smtp_{
      "smtp_server.py",
      {"--spool", spool_.path(), "--user", "portal", "--password", "pa55word"}};
};

TEST_F(TranspMailTest, ArchiveOfTheThreeFilesReachesThePortalMailbox) {
  // A stale archive already in place must be replaced by one holding just the three files.
  WriteFileBytes(dir_ / "Portal.zip", "older");
  long long bytes = 0;
  auto zip = PackPortalFiles(dir_.path(), files_, &bytes);
  ASSERT_TRUE(zip.ok()) << zip.status().ToString();
  EXPECT_GT(bytes, 0);
  // Spaces and capitals in the recipient check the trimming and lower-casing that the envelope
  // then shows.
  Status st = SendPortalMail(Settings(), "  CGU@Example.GOV.br ", *zip, files_);
  ASSERT_TRUE(st.ok()) << st.ToString();
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\ncgu@example.gov.br\ncompras@example.org\n");
  TempDir out;
  ASSERT_EQ(RunPython("mail_dump.py", {spool_ / "1.eml", "--out", out.path()}),
            0);
  // The subject, held in code page 850, must read back as the same text once the dump decodes the
  // header.
  EXPECT_NE(ReadFileBytes(out / "headers.txt")
                .find("Subject: EXPORTAÇÃO P/ O PORTAL\n"),
            std::string::npos);
  EXPECT_EQ(
      ReadFileBytes(out / "body.txt"),
      "Prezados,\n\nEstamos encaminhando as informações da ULP-RIA/NORVEL "
      "para o Portal da Transparência referente ao período de 05/01/26 à "
      "09/03/26.\n"
      "LC00000521212202612141000.txt, 1.27Kb, 1 registros;\n"
      "LI00000521212202612141000.txt, 0.00Kb, 0 registros;\n"
      "CONT000005212122026121410002.txt, 0.13Kb, 2 registros;\n"
      "Atenciosamente,\n\nJOSÉ DA SILVA\nSETOR DE LICITAÇÕES\n"
      "(61) 3333-0000");
  std::string listing;
  ASSERT_EQ(
      RunProgram({"unzip", "-Z1", out / "attachments/Portal.zip"}, &listing),
      0);
  EXPECT_EQ(listing,
            "LC00000521212202612141000.txt\nLI00000521212202612141000.txt\n"
            "CONT000005212122026121410002.txt\n");
}

// The archive is packed first, so only the login fails.
TEST_F(TranspMailTest, WrongPasswordIsAFailureAndNothingIsDelivered) {
  auto zip = PackPortalFiles(dir_.path(), files_, nullptr);
  ASSERT_TRUE(zip.ok());
  Status st =
      SendPortalMail(Settings("errada"), "cgu@example.gov.br", *zip, files_);
  EXPECT_FALSE(st.ok());
  // The status text must not carry the password.
  EXPECT_EQ(st.ToString().find("errada"), std::string::npos);
  // The spool stays empty because nothing was accepted.
  EXPECT_TRUE(ReadFileBytes(spool_ / "1.eml").empty());
  // The files and the archive stay for another try.
  EXPECT_FALSE(ReadFileBytes(*zip).empty());
}

// Protected forms start with "v1:" and differ on each call; RevealSecret needs the same key,
// returns kCorrupt without the secret for another one, and takes text without the prefix as a
// clear password, flagging it so the caller can protect it.
TEST(PortalSecretTest, ProtectedFormHidesThePasswordAndNeedsTheKey) {
  auto p = ProtectSecret("s3gredo-do-portal", "ABCDEFGH");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->rfind("v1:", 0), 0u);
  EXPECT_EQ(p->find("s3gredo"), std::string::npos);
  auto again = ProtectSecret("s3gredo-do-portal", "ABCDEFGH");
  EXPECT_NE(*p, *again);  // fresh nonce each time
  bool clear = true;
  auto r = RevealSecret(*p, "ABCDEFGH", &clear);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "s3gredo-do-portal");
  EXPECT_FALSE(clear);
  auto wrong = RevealSecret(*p, "HGFEDCBA");
  EXPECT_EQ(wrong.status().code(), StatusCode::kCorrupt);
  EXPECT_EQ(wrong.status().ToString().find("s3gredo"), std::string::npos);
  r = RevealSecret("digitada", "ABCDEFGH", &clear);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "digitada");
  EXPECT_TRUE(clear);
}

}  // namespace
}  // namespace vendarim::mail
