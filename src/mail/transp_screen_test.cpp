// TRANSP driven headless over real tables: Esc in the period window, an
// export with findings, and a clean export mailed to the SMTP server of
// tests/peers.

#include "mail/transp_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "mail/portal_secret.h"
#include "runtime/public_state.h"
#include "runtime/vocabulary.h"
#include "peers/peer.h"
#include "schema/catalogue.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/browser_test_util.h"
#include "ui/screen_golden_test_util.h"

namespace vendarim::mail {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testpeers::Peer;
using testpeers::ReadFileBytes;
using testpeers::RunProgram;
using testpeers::RunPython;
using testpeers::TempDir;

// Field layout of a table as the schema catalogue gives it, so the test tables match what the
// screen reads; the table must be in the catalogue.
dbf::Structure StructureOf(const char* table) {
  dbf::Structure s;
  for (const auto& f : schema::FindTable(table)->fields)
    s.push_back({f.name, f.type, f.len, f.dec});
  return s;
}

// One record in structure order: named fields get their values, every other field keeps a default
// Value, and a name not in the structure is dropped silently.
std::vector<Value> Row(const char* table,
                       std::vector<std::pair<const char*, Value>> values) {
  dbf::Structure s = StructureOf(table);
  std::vector<Value> row(s.size());
  for (auto& [name, v] : values)
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i].name == name) row[i] = v;
  return row;
}

Value T(const std::string& s) { return Value::Text(s); }
Value N(double n) { return Value::Number(n); }
// Date value from year, month and day.
Value D(int y, int m, int d) {
  return Value::FromDate(base::Date::FromYmd(y, m, d));
}

// Every test writes its tables into dir_ and points XPATH at it, so the export lands in
// dir_/PORTAL; F10 appends the screen as UTF-8 text to shots_ whenever it is read as a key.
class TranspScreenTest : public ui::testing::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    auto& names = expr::Interpreter::Get().names();
    runtime::BuildVocabularyLists(names);
    // XANO gives the year both period fields start with, so Enter on each keeps 2026.
    names.SetPublic("XANO", T("2026"));
    names.SetPublic("XPATH", T(dir_));
    // One UNIDADE record with the organ codes, address and mailbox that the export and the mail
    // use.
    ui::testing::WriteTable(
        dir_, "UNIDADE", StructureOf("UNIDADE"),
        {Row("UNIDADE", {{"ORGAOSUP", T("52000")},
                         {"ORGAO", T("0000052121")},
                         {"TIPORGAO", T("2")},
                         {"UASG", T("160100")},
                         {"EMAILCGU", T("Portal@CGU.gov.br")},
                         {"ENDERECO", T("RUA A, 1")},
                         {"BAIRRO", T("CENTRO")},
                         {"CEP", T("70000123")}})});
    // CADASTRO gets a CNPJ tag; its company name is what reaches RAZAOSOC in the LI read-back.
    ui::testing::WriteTable(dir_, "CADASTRO", StructureOf("CADASTRO"),
                            {Row("CADASTRO", {{"CNPJ", T("11222333000181")},
                                              {"RAZAO", T("ALFA LTDA")}})},
                            {{"CNPJ", "CNPJ"}});
    // LOTES exists but is empty unless a test writes it again.
    ui::testing::WriteTable(dir_, "LOTES", StructureOf("LOTES"), {});
    term::TheKeyboard().SetKey(
        term::kKeyF10, [this](int) { shots_.push_back(backend_->DumpUtf8()); });
    // The password is stored only in protected form under the test key, so every mail goes through
    // RevealSecret; the port is set by each test once its peer runs.
    runtime::InstallationSettings s;
    s.password_key = "ABCDEFGH";
    s.portal_municipio = "9701";
    s.portal_uf = "DF";
    s.portal_smtp_server = "127.0.0.1";
    s.portal_smtp_user = "portal";
    s.portal_smtp_password_protected = *ProtectSecret("pa55word", "ABCDEFGH");
    s.portal_sender = "compras@example.org";
    s.portal_subject = "EXPORTAÇÃO"_cp;
    runtime::SetCurrentSettings(s);
  }
  // Settings and the F10 binding are process-wide, so both are reset for the next test.
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
    runtime::SetCurrentSettings(runtime::InstallationSettings{});
    BrowserTest::TearDown();
  }
  // One process and its winner; without a publication date the process carries an empty date,
  // which validation reports as a finding in PORTAL.LOG.
  void Processes(bool with_publication) {
    Value pub = with_publication ? D(2026, 2, 1) : Value::FromDate({});
    ui::testing::WriteTable(
        dir_, "PROCESSO", StructureOf("PROCESSO"),
        {Row("PROCESSO", {{"MODALIDADE", T("PREGÃO ELETRÔNICO"_cp)},
                          {"TIPO", T("MENOR PREÇO"_cp)},
                          {"NUMERO", N(5)},
                          {"COMPL", T(" ")},
                          {"ANO", T("2026")},
                          {"OBJETO", T("CAFÉ"_cp)},
                          {"SESSAO", D(2026, 3, 1)},
                          {"SESSAOHORA", T("09:00")},
                          {"PUBLICACAO", pub},
                          {"INICIO", D(2026, 1, 10)},
                          {"DRESULTADO", D(2026, 3, 20)},
                          {"TRESULTADO", N(1)}})});
    ui::testing::WriteTable(
        dir_, "EMPRESAS", StructureOf("EMPRESAS"),
        {Row("EMPRESAS", {{"MODALIDADE", T("PREGÃO ELETRÔNICO"_cp)},
                          {"NUMERO", N(5)},
                          {"ANO", T("2026")},
                          {"COMPL", T(" ")},
                          {"CNPJ", T("11222333000181")},
                          {"EMPRESA", T("ALFA")},
                          {"ITEMLOTE", N(1)},
                          {"CONTRATADO", N(99.9)}})});
  }
  // The export folder under the data folder.
  std::string Portal() { return dir_ + "/PORTAL"; }
  std::vector<std::string> shots_;
};

// Esc in the first get ends Transp before any file is written, so not even the PORTAL folder
// exists.
TEST_F(TranspScreenTest, EscInThePeriodWindowCancelsTheExport) {
  Processes(true);
  backend_->FeedKeys({term::kKeyEsc});
  Transp();
  struct stat st;
  EXPECT_NE(::stat(Portal().c_str(), &st), 0);
}

TEST_F(TranspScreenTest, FindingsGoToThePortalLogAndNoMailIsOffered) {
  Processes(false);
  // A bound key fires in a message box and also ends its wait.
  backend_->FeedKeys({term::kKeyEnter, term::kKeyEnter,  // period
                      term::kKeyF10,                     // files created
                      term::kKeyF10, term::kKeyEnter});  // the alert
  Transp();
  // The log is converted from code page 1252 through 850 to UTF-8 to compare with the source text.
  std::string log = base::Cp850ToUtf8(
      base::Cp1252ToCp850(ReadFileBytes(Portal() + "/PORTAL.LOG")));
  EXPECT_NE(log.find("MODALIDADE: 55, LICITAÇÃO: 5/2026, LC  - FALTA DATA DE "
                     "PUBLICAÇÃO DO EDITAL\r\n"),
            std::string::npos)
      << log;
  // Exactly two shots, the files-created box and the alert: findings end the run before the
  // "apparently valid" box.
  ASSERT_EQ(shots_.size(), 2u) << (shots_.empty() ? "" : shots_[0]);
  EXPECT_NE(shots_[0].find("SUCESSO! ARQUIVOS CRIADOS COM ÊXITO."),
            std::string::npos)
      << shots_[0];
  EXPECT_NE(shots_[0].find("LC00000521212202605041000.txt, 1.27Kb, 1 "
                           "registros;"),
            std::string::npos);
  EXPECT_NE(shots_[1].find("contêm vícios"), std::string::npos) << shots_[1];
  // No archive, since mailing was never offered.
  EXPECT_TRUE(ReadFileBytes(Portal() + "/Portal.zip").empty());
  // The read-back tables, read by another reader.
  std::string table = Portal() + "/LC00000521212202605041000.DBF";
  std::string out;
  // An independent DBF reader must read the read-back table and its single LC row.
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import dbfread,sys\n"
                        "for r in dbfread.DBF(sys.argv[1]):\n"
                        "  print(r['MODALIDADE'], r['NUMEROLIC'], "
                        "r['DABERTURA'], r['SITUACAO'].strip())",
                        table},
                       &out),
            0)
      << out;
  EXPECT_EQ(out, "55 52026 2026-03-01 REALIZADA\n");
  // A non-empty .CDX beside it shows the tag was built.
  EXPECT_FALSE(
      ReadFileBytes(Portal() + "/LC00000521212202605041000.CDX").empty());
  // LI's read-back table is made as well.
  EXPECT_FALSE(
      ReadFileBytes(Portal() + "/LI00000521212202605041000.DBF").empty());
}

// The peer accepts the settings' password; Enter ends the files-created box, F10 shoots and ends
// the valid box, 'S' picks the first button and F10 shoots the sent box.
TEST_F(TranspScreenTest, CleanExportIsMailedToThePortal) {
  TempDir spool;
  Peer smtp("smtp_server.py", {"--spool", spool.path(), "--user", "portal",
                               "--password", "pa55word"});
  ASSERT_TRUE(smtp.Start()) << smtp.error();
  runtime::InstallationSettings s = runtime::CurrentSettings();
  s.portal_smtp_port = smtp.port();
  runtime::SetCurrentSettings(s);
  Processes(true);
  backend_->FeedKeys({term::kKeyEnter, term::kKeyEnter,  // period
                      term::kKeyEnter,                   // files created
                      term::kKeyF10,                     // apparently valid
                      'S',                               // mail them
                      term::kKeyF10});                   // sent
  Transp();
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_NE(shots_[0].find("SUCESSO! ARQUIVOS CRIADOS ESTÃO APARENTEMENTE "
                           "VÁLIDOS!"),
            std::string::npos)
      << shots_[0];
  EXPECT_NE(shots_[1].find("ARQUIVOS ENVIADOS COM ÊXITO."), std::string::npos)
      << shots_[1];
  // The envelope recipient is the UNIDADE mailbox, lower-cased.
  EXPECT_EQ(ReadFileBytes(spool / "1.env"),
            "compras@example.org\nportal@cgu.gov.br\ncompras@example.org\n");
  TempDir out;
  ASSERT_EQ(RunPython("mail_dump.py", {spool / "1.eml", "--out", out.path()}),
            0);
  std::string listing;
  ASSERT_EQ(
      RunProgram({"unzip", "-Z1", out / "attachments/Portal.zip"}, &listing),
      0);
  // The attachment holds exactly the three export files; the read-back DBF and CDX files in the
  // same folder stay out.
  EXPECT_EQ(listing,
            "LC00000521212202605041000.txt\nLI00000521212202605041000.txt\n"
            "CONT000005212122026050410002.txt\n");
  // No findings, so no PORTAL.LOG is written.
  EXPECT_TRUE(ReadFileBytes(Portal() + "/PORTAL.LOG").empty());
}

// The peer expects another password, so the login is refused and the error box is the only shot.
TEST_F(TranspScreenTest, RefusedMailIsReportedAsAFailure) {
  TempDir spool;
  Peer smtp("smtp_server.py", {"--spool", spool.path(), "--user", "portal",
                               "--password", "outra"});
  ASSERT_TRUE(smtp.Start()) << smtp.error();
  runtime::InstallationSettings s = runtime::CurrentSettings();
  s.portal_smtp_port = smtp.port();
  runtime::SetCurrentSettings(s);
  Processes(true);
  // F10 shows and ends the failure's box; the screen then ends.
  backend_->FeedKeys({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
                      term::kKeyEnter, 'S', term::kKeyF10});
  Transp();
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_NE(shots_[0].find("Falha ao enviar o email."), std::string::npos)
      << shots_[0];
  EXPECT_EQ(shots_[0].find("ENVIADOS COM ÊXITO"), std::string::npos);
  // Nothing reached the spool, and the archive stays for another try.
  EXPECT_TRUE(ReadFileBytes(spool / "1.eml").empty());
  // The files and the archive stay.
  EXPECT_FALSE(ReadFileBytes(Portal() + "/Portal.zip").empty());
}

// An export of one realised process with every field the files carry set,
// its winner registered and its lot described: the whole screens of the
// run (text and colours) and every field of every record read back from
// the validation tables by another reader.
TEST_F(TranspScreenTest, EveryFieldOfTheTablesReachesTheFiles) {
  // Every field the export reads is set here, along with a winner and a described lot, so each
  // column of both read-back tables carries a value.
  ui::testing::WriteTable(
      dir_, "PROCESSO", StructureOf("PROCESSO"),
      {Row("PROCESSO", {{"MODALIDADE", T("TOMADA DE PREÇOS"_cp)},
                        {"TIPO", T("MELHOR PREÇO E TÉCNICA"_cp)},
                        {"NUMERO", N(7)},
                        {"COMPL", T(" ")},
                        {"ANO", T("2026")},
                        {"PROCESSO", T("23000.001")},
                        {"PROTOCOLO", T("P-9")},
                        {"OBJETO", T("REFORMA DO PRÉDIO"_cp)},
                        {"SESSAO", D(2026, 3, 2)},
                        {"SESSAOHORA", T("14:30")},
                        {"PUBLICACAO", D(2026, 2, 3)},
                        {"INICIO", D(2026, 1, 12)},
                        {"DRESULTADO", D(2026, 3, 21)},
                        {"RESPNOME", T("JOSÉ DA SILVA"_cp)},
                        {"TRESULTADO", N(1)}})});
  ui::testing::WriteTable(
      dir_, "EMPRESAS", StructureOf("EMPRESAS"),
      {Row("EMPRESAS", {{"MODALIDADE", T("TOMADA DE PREÇOS"_cp)},
                        {"NUMERO", N(7)},
                        {"ANO", T("2026")},
                        {"COMPL", T(" ")},
                        {"CNPJ", T("11222333000181")},
                        {"EMPRESA", T("ALFA")},
                        {"ITEMLOTE", N(2)},
                        {"CONTRATADO", N(1234.56)}})});
  ui::testing::WriteTable(
      dir_, "LOTES", StructureOf("LOTES"),
      {Row("LOTES", {{"MODALIDADE", T("TOMADA DE PREÇOS"_cp)},
                     {"NUMERO", N(7)},
                     {"ANO", T("2026")},
                     {"COMPL", T(" ")},
                     {"ITEMLOTE", N(2)},
                     {"DESCRICAO", T("PINTURA EXTERNA")},
                     {"QUANTIDADE", N(12)}})});
  // F9 captures a full picture, text and colours, at each wait it is pressed in.
  std::vector<std::string> pictures;
  term::TheKeyboard().SetKey(term::kKeyF9, [&](int) {
    pictures.push_back(ui::testing::ScreenPictureOf(*backend_));
  });
  backend_->FeedKeys({term::kKeyF9, term::kKeyEnter,  // first year
                      term::kKeyF9, term::kKeyEnter,  // last year
                      term::kKeyF9,                   // files created
                      term::kKeyF9,                   // apparently valid
                      term::kKeyF9, 'N'});            // not mailed
  Transp();
  // Cleared right after the run because the lambda refers to pictures, a local.
  term::TheKeyboard().SetKey(term::kKeyF9, nullptr);
  std::string all;
  // Pictures are joined with ---- lines and compared to the golden file as one text.
  for (const auto& p : pictures) all += p + "----\n";
  ui::testing::ExpectScreenGolden(
      std::string(VENDARIM_SOURCE_DIR) + "/src/mail/testdata/screens/transp.screen.txt",
      all);
  std::string out;
  // dbfread decodes text as code page 850, the encoding MakeReadBack stores; values are
  // right-trimmed so the padding of fixed-width fields doesn't show.
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import dbfread,sys\n"
                        "for t in sys.argv[1:]:\n"
                        "  for r in dbfread.DBF(t, encoding='cp850'):\n"
                        "    print('|'.join(f'{k}={str(v).rstrip()}' "
                        "for k, v in r.items()))",
                        Portal() + "/LC00000521212202605041000.DBF",
                        Portal() + "/LI00000521212202605041000.DBF"},
                       &out),
            0)
      << out;
  // One line per record, LC then LI, with the field names of MakeReadBackLc and MakeReadBackLi in
  // their order.
  EXPECT_EQ(out,
            "CORGS=52000|CORG=52121|TORG=2|UASG=160100|MODALIDADE=22|"
            "NUMEROLIC=72026|NUMEROPROC=23000.001-P-9|OBJETO=REFORMA DO PRÉDIO|"
            "DABERTURA=2026-03-02|HABERTURA=1430|"
            "LOCAL=RUA A, 1 - CENTRO. CEP 70.000-123.|MUNICIPIO=9701|UF=DF|"
            "DPUBEDITAL=2026-02-03|SITUACAO=REALIZADA|RESPONSA=JOSÉ DA SILVA|"
            "DATAREG=2026-05-04|HORAREG=1000\n"
            "CORG=52121|TORG=2|UASG=160100|MODALIDADE=22|NUMEROLIC=72026|"
            "NUMEROITEM=2|DESCRICAO=PINTURA EXTERNA|QUANTIDADE=12|"
            "VALORITEM=123456|CNPJ_CPF=11222333000181|RAZAOSOC=ALFA LTDA|"
            "DATAREG=2026-05-04|HORAREG=1000\n");
}

// The screen of a clean export mailed to the portal, whole (text and
// colours), at the box that reports the sending.
TEST_F(TranspScreenTest, MailedExportScreen) {
  // Same setup as the clean export; only the picture at the sent box is kept.
  TempDir spool;
  Peer smtp("smtp_server.py", {"--spool", spool.path(), "--user", "portal",
                               "--password", "pa55word"});
  ASSERT_TRUE(smtp.Start()) << smtp.error();
  runtime::InstallationSettings s = runtime::CurrentSettings();
  s.portal_smtp_port = smtp.port();
  runtime::SetCurrentSettings(s);
  Processes(true);
  std::string picture;
  // Each F9 overwrites picture, so only the capture at the last box, the sent one, is compared.
  term::TheKeyboard().SetKey(term::kKeyF9, [&](int) {
    picture = ui::testing::ScreenPictureOf(*backend_);
  });
  backend_->FeedKeys({term::kKeyEnter, term::kKeyEnter,  // period
                      term::kKeyEnter, term::kKeyEnter,  // the two boxes
                      'S',                               // mail them
                      term::kKeyF9});                    // sent
  Transp();
  // Unbound before picture, captured by reference, goes out of scope.
  term::TheKeyboard().SetKey(term::kKeyF9, nullptr);
  ui::testing::ExpectScreenGolden(std::string(VENDARIM_SOURCE_DIR) +
                                      "/src/mail/testdata/screens/"
                                      "transp_mailed.screen.txt",
                                  picture);
}

// An archive that cannot be made (a folder holds its name) is a failure
// of the mailing: the error box, and nothing reaches the server.
TEST_F(TranspScreenTest, ArchiveThatCannotBeMadeIsAFailure) {
  // A peer is running, so an empty spool shows the failure came from packing and not from the
  // server.
  TempDir spool;
  Peer smtp("smtp_server.py", {"--spool", spool.path(), "--user", "portal",
                               "--password", "pa55word"});
  ASSERT_TRUE(smtp.Start()) << smtp.error();
  runtime::InstallationSettings s = runtime::CurrentSettings();
  s.portal_smtp_port = smtp.port();
  runtime::SetCurrentSettings(s);
  Processes(true);
  // A non-empty directory holds the archive's name, so Portal.zip can't be put in its place.
  std::filesystem::create_directories(Portal() + "/Portal.zip/held");
  backend_->FeedKeys({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
                      term::kKeyEnter, 'S', term::kKeyF10});
  Transp();
  // One shot: Mail's error box.
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_NE(shots_[0].find("Falha ao enviar o email."), std::string::npos)
      << shots_[0];
  EXPECT_TRUE(ReadFileBytes(spool / "1.eml").empty());
}

}  // namespace
}  // namespace vendarim::mail
