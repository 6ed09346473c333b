// A mailing run against the real SMTP server of tests/peers: one message
// per company, refusals in the failure list, the packed attachment, the
// log.

#include "mail/mailing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/cp850.h"
#include "mail/smtp_peer_test_util.h"
#include "peers/peer.h"
#include "schema/catalogue.h"

namespace vendarim::mail {
namespace {

using namespace vendarim::literals;
using testpeers::ReadFileBytes;
using testpeers::RunProgram;
using testpeers::RunPython;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

// `value` as CADASTRO stores it in `field`: blank-padded to the width.
std::string Stored(const char* field, const std::string& value) {
  std::string out = value;
  out.resize(static_cast<size_t>(schema::FindTable("CADASTRO")->field(field)->len),
             ' ');
  return out;
}

// A company as the screens read it from CADASTRO: every field as stored.
Company Make(const char* cnpj, const char* name, const char* e1,
             const char* e2) {
  Company c;
  c.cnpj = Stored("CNPJ", cnpj);
  c.razao = Stored("RAZAO", name);
  c.name = c.razao;
  c.contato = Stored("CONTATO", "JOAO");
  c.celular = Stored("CELULAR", "99999-0000");
  c.telefone = Stored("TELEFONE", "3333-0000");
  c.fax = Stored("FAX", "");
  c.email1 = Stored("EMAIL1", e1);
  c.email2 = Stored("EMAIL2", e2);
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
        Make("11222333000181", "ALFA LTDA", "  Vendas@Alfa.COM.br",
             "OUTRO@alfa.com.br"),
        Make("22333444000190", "BETA SA", "beta@beta.com.br",
             "refused@beta.com.br"),
        Make("33444555000102", "GAMA ME", "gama@gama.com.br", ""),
        // Listed again (a second speciality): one message only.
        Make("33444555000102", "GAMA ME", "gama@gama.com.br", ""),
        Make("44555666000103", "DELTA EPP", "", ""),
        // Only a second address: the company has no e-mail.
        Make("55666777000104", "EPSILON ME", "", "epsilon@epsilon.com.br"),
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
  // Called before each message handed to the server, numbered by company.
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(r.failures,
            (std::vector<std::string>{
                "22.333.444/0001-90 BETA SA",
                "44.555.666/0001-03 não tem email cadastrado."_cp,
                "55.666.777/0001-04 não tem email cadastrado."_cp}));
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
                "44.555.666/0001-03 não tem email cadastrado."_cp,
                "55.666.777/0001-04 não tem email cadastrado."_cp}));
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

// The archive lies in a new folder inside the temporary one, whether that
// one is named with a closing slash or without, under the attachment's
// name with ZIP for its last three characters.
TEST(MailingPackTest, ArchiveLiesInAFolderOfItsOwnInsideTheTemporaryOne) {
  TempDir dir;
  WriteFileBytes(dir / "TR.PDF", "termo");
  for (const std::string& temp : {dir.path(), dir.path() + "/"}) {
    SCOPED_TRACE(temp);
    auto packed = PackAttachment(dir / "TR.PDF", temp);
    ASSERT_TRUE(packed.ok());
    const std::string inside = dir.path() + "/ZIP";
    EXPECT_EQ(packed->rfind(inside, 0), 0u) << *packed;
    EXPECT_EQ(packed->substr(packed->rfind('/')), "/TR.ZIP");
    EXPECT_EQ(packed->find('/', inside.size()), packed->rfind('/')) << *packed;
    RemovePacked(*packed);
  }
  // Nothing is left but the attachment.
  std::string listing;
  ASSERT_EQ(RunProgram({"ls", dir.path()}, &listing), 0);
  EXPECT_EQ(listing, "TR.PDF\n");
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
