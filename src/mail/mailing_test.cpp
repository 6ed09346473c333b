// A mailing run against the real SMTP server of tests/peers: one message
// per company, refusals in the failure list, the packed attachment, the
// log.

#include "mail/mailing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/cp850.h"
#include "mail/smtp_peer_test_util.h"
#include "peers/peer.h"

namespace vendarim::mail {
namespace {

using namespace vendarim::literals;
using testpeers::ReadFileBytes;
using testpeers::RunProgram;
using testpeers::RunPython;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

Company Make(const char* cnpj, const char* name, const char* e1,
             const char* e2) {
  Company c;
  c.cnpj = cnpj;
  c.name = name;
  c.razao = std::string(name) + "   ";
  c.contato = "JOAO ";
  c.celular = "99999-0000";
  c.telefone = "3333-0000";
  c.email1 = e1;
  c.email2 = e2;
  return c;
}

class MailingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(smtp_.Start()) << smtp_.error(); }
  MailMessage Base() {
    MailMessage m;
    m.from = "compras@example.org";
    m.subject = "PEDIDO DE COTAÇÃO P/ CAFÉ"_cp;
    m.body = "Prezados,\r\n\r\nSolicitação.\r\n"_cp;
    m.priority = 1;
    m.read_receipt = true;
    return m;
  }
  std::vector<Company> Companies() {
    return {
        Make("11222333000181", "ALFA LTDA", "  Vendas@Alfa.COM.br ",
             "outro@alfa.com.br"),
        Make("22333444000190", "BETA SA", "beta@beta.com.br",
             "refused@beta.com.br"),
        Make("33444555000102", "GAMA ME", "gama@gama.com.br", ""),
        // Listed again (a second speciality): one message only.
        Make("33444555000102", "GAMA ME", "gama@gama.com.br", ""),
        Make("44555666000103", "DELTA EPP", "", ""),
    };
  }

  TempDir spool_;
  TempDir files_;
  testing::SmtpPeer smtp_{spool_.path()};
};

TEST_F(MailingTest, OneMessagePerCompanyAndEveryRefusalListed) {
  WriteFileBytes(files_ / "edital.pdf", "%PDF-1.4 edital\n");
  ASSERT_TRUE(OffersPacking(files_ / "edital.pdf"));
  auto packed = PackAttachment(files_ / "edital.pdf", files_.path());
  ASSERT_TRUE(packed.ok()) << packed.status().ToString();
  EXPECT_EQ(packed->substr(packed->find_last_of('/') + 1), "edital.ZIP");

  MailMessage base = Base();
  base.attachments = {*packed};
  std::vector<int> progress;
  MailingOutcome r =
      SendToCompanies(MailingKind::kCotacao, smtp_.Account(), base, Companies(),
                      [&](int n) { progress.push_back(n); });
  EXPECT_EQ(r.sent, 2);
  EXPECT_EQ(r.failures,
            (std::vector<std::string>{"22.333.444/0001-90 BETA SA",
                                      "44.555.666/0001-03 não tem email "
                                      "cadastrado."_cp}));
  ASSERT_EQ(smtp_.Delivered(), 2);
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\nvendas@alfa.com.br\noutro@alfa.com.br\n"
            "compras@example.org\n");
  EXPECT_EQ(ReadFileBytes(spool_ / "2.env"),
            "compras@example.org\ngama@gama.com.br\ncompras@example.org\n");

  TempDir out;
  ASSERT_EQ(RunPython("mail_dump.py", {spool_ / "1.eml", "--out", out.path()}),
            0);
  std::string headers = ReadFileBytes(out / "headers.txt");
  for (const char* want :
       {"Subject: PEDIDO DE COTAÇÃO P/ CAFÉ\n",
        "To: vendas@alfa.com.br, outro@alfa.com.br\n",
        "Cc: compras@example.org\n", "X-Priority: 1 (Highest)\n",
        "Disposition-Notification-To: <compras@example.org>\n"}) {
    EXPECT_NE(headers.find(want), std::string::npos) << want << headers;
  }
  EXPECT_EQ(ReadFileBytes(out / "body.txt"),
            "11.222.333/0001-81 ALFA LTDA\nAtt.: JOAO99999-0000 3333-0000 "
            "\n\nPrezados,\n\nSolicitação.\n");
  // The attachment is the zip of the document, read back by Info-ZIP.
  std::string listing;
  ASSERT_EQ(
      RunProgram({"unzip", "-p", out / "attachments/edital.ZIP", "edital.pdf"},
                 &listing),
      0);
  EXPECT_EQ(listing, "%PDF-1.4 edital\n");
  RemovePacked(*packed);
  struct stat st;
  EXPECT_NE(stat(packed->c_str(), &st), 0);
}

TEST_F(MailingTest, WrongPasswordSendsNothingAndListsEveryCompany) {
  MailingOutcome r = SendToCompanies(
      MailingKind::kEmailic, smtp_.Account("errada"), Base(), Companies());
  EXPECT_EQ(r.sent, 0);
  EXPECT_EQ(r.failures,
            (std::vector<std::string>{
                "Email para 11.222.333/0001-81 falhou.",
                "Email para 22.333.444/0001-90 falhou.",
                "Email para 33.444.555/0001-02 falhou.",
                "44.555.666/0001-03 não tem email cadastrado."_cp}));
  EXPECT_EQ(smtp_.Delivered(), 0);
}

TEST(MailingPackTest, ZipNamesAreRecognisedInAnyCaseAndNothingIsOverwritten) {
  EXPECT_FALSE(OffersPacking("/x/EDITAL.ZIP"));
  EXPECT_FALSE(OffersPacking("/x/edital.zip"));
  EXPECT_FALSE(OffersPacking("/x/edital.Zip"));
  EXPECT_TRUE(OffersPacking("/x/edital.pdf"));
  // A file whose packed name already exists beside it, in the same folder
  // as the temporary one: neither is touched.
  TempDir dir;
  WriteFileBytes(dir / "TR.PDF", "termo");
  WriteFileBytes(dir / "TR.ZIP", "older archive");
  auto packed = PackAttachment(dir / "TR.PDF", dir.path());
  ASSERT_TRUE(packed.ok());
  EXPECT_NE(*packed, dir / "TR.ZIP");
  EXPECT_EQ(ReadFileBytes(dir / "TR.ZIP"), "older archive");
  EXPECT_EQ(ReadFileBytes(dir / "TR.PDF"), "termo");
  RemovePacked(*packed);
}

TEST(MailingLogTest, LogIsReplacedInTheWindowsCodePageWithCrLf) {
  TempDir dir;
  WriteFileBytes(dir / "COTACAO.LOG", "older run\r\nwith more lines\r\n");
  ASSERT_TRUE(WriteFailureLog(dir / "COTACAO.LOG", "COTAÇÃO P/ X"_cp,
                              {"A não tem email cadastrado."_cp})
                  .ok());
  EXPECT_EQ(ReadFileBytes(dir / "COTACAO.LOG"),
            "COTA\xC7\xC3O P/ X\r\nFALHA NO ENVIO DE EMAIL P/ AS SEGUINTES "
            "EMPRESAS:\r\n\r\nA n\xE3o tem email cadastrado.\r\n");
}

}  // namespace
}  // namespace vendarim::mail
