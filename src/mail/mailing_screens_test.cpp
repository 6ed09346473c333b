// The mailing screens driven headless with scripted keys over real tables,
// sending to the SMTP server of tests/peers; and MEDIT's status line.

#include "mail/mailing_screens.h"

#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <regex>
#include <filesystem>
#include <sstream>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "mail/smtp_peer_test_util.h"
#include "runtime/record_test_util.h"
#include "runtime/vocabulary.h"
#include "peers/peer.h"
#include "schema/catalogue.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/browser_test_util.h"
#include "ui/screen_golden_test_util.h"
#include "ui/tables.h"

namespace vendarim::mail {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testpeers::ReadFileBytes;
using testpeers::RunProgram;
using testpeers::RunPython;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

dbf::Structure StructureOf(const char* table) {
  dbf::Structure s;
  for (const auto& f : schema::FindTable(table)->fields)
    s.push_back({f.name, f.type, f.len, f.dec});
  return s;
}

// A row of `table` from field names and values.
std::vector<Value> Row(const char* table,
                       std::vector<std::pair<const char*, Value>> values) {
  dbf::Structure s = StructureOf(table);
  std::vector<Value> row(s.size());
  for (auto& [name, v] : values) {
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i].name == name) row[i] = v;
  }
  return row;
}

Value T(const std::string& s) { return Value::Text(s); }
Value N(double n) { return Value::Number(n); }
// A company's speciality row: its group and subgroup.
std::vector<Value> Speciality(const char* cnpj, int group, int subgroup) {
  return Row("ESPECIAL", {{"CNPJ", T(cnpj)},
                          {"GRUPO", N(group)},
                          {"SUBGRUPO", N(subgroup)}});
}

// A supplier of the register, its trade name the same as its name.
std::vector<Value> Supplier(const char* cnpj, const char* razao, const char* e1,
                            const char* e2 = "") {
  return Row("CADASTRO", {{"CNPJ", T(cnpj)},
                          {"RAZAO", T(razao)},
                          {"FANTASIA", T(razao)},
                          {"EMAIL1", T(e1)},
                          {"EMAIL2", T(e2)}});
}

// The process DISPENSA 001/2026 with its group and subgroup.
std::vector<Value> DispensaProcess(int group, int subgroup) {
  return Row("PROCESSO", {{"MODALIDADE", T("DISPENSA")},
                          {"TIPO", T("MENOR PREÇO"_cp)},
                          {"NUMERO", N(1)},
                          {"COMPL", T(" ")},
                          {"ANO", T("2026")},
                          {"OBJETO", T("CAFÉ E AÇÚCAR"_cp)},
                          {"PI", T("PI0001")},
                          {"ND", T("339030")},
                          {"FULCRO", T("ART. 75, II")},
                          {"GRUPO", N(group)},
                          {"SUBGRUPO", N(subgroup)}});
}

class MailingScreensTest : public ui::testing::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ASSERT_TRUE(smtp_.Start()) << smtp_.error();
    auto& names = expr::Interpreter::Get().names();
    runtime::BuildVocabularyLists(names);
    names.SetPublic("XANO", T("2026"));
    names.SetPublic("XPATH", T(dir_));
    Login("001");
    RegisterMailing(expr::Interpreter::Get().registry());
    ui::testing::WriteRights(dir_, {{"001", "SUPERVISOR", "001"}},
                             {{"001", true, true, true, true, true}});
    ui::testing::WriteTable(
        dir_, "USUARIOS", StructureOf("USUARIOS"),
        {Row("USUARIOS", {{"CODIGO", T("001")},
                          {"USUARIO", T("SUPERVISOR")},
                          {"NOME", T("ANA COMPRADORA")},
                          {"GRUPO", T("001")},
                          {"CARGO", T("PREGOEIRA")},
                          {"LOTACAO", T("CPL")},
                          {"EMAIL", T("Compras@Example.org")},
                          {"TELEFONE", T("6133330000")},
                          {"ATIVO", Value::Logical(true)}})},
        {{"CODIGO", "CODIGO"}});
    ui::testing::WriteTable(dir_, "UNIDADE", StructureOf("UNIDADE"),
                            {Row("UNIDADE", {{"NOME", T("PREFEITURA DE TESTE")},
                                             {"SMTP", T("127.0.0.1")},
                                             {"PORTA", N(smtp_.port())},
                                             {"CNPJ", T("00394460005887")}})});
    WriteProcess(1, 2);
    ui::testing::WriteTable(
        dir_, "CADASTRO", StructureOf("CADASTRO"),
        {Supplier("11222333000181", "ALFA LTDA", "vendas@alfa.com.br", ""),
         Supplier("22333444000190", "BETA SA", "beta@beta.com.br",
                 "refused@beta.com.br"),
         Supplier("33444555000102", "GAMA ME", "gama@gama.com.br",
                 "Contato@Gama.com.br"),
         Supplier("44555666000103", "DELTA EPP", "", "")},
        {{"CNPJ", "CNPJ"}});
    ui::testing::WriteTable(
        dir_, "ESPECIAL", StructureOf("ESPECIAL"),
        {Speciality("33444555000102", 1, 2), Speciality("11222333000181", 1, 2),
         Speciality("22333444000190", 1, 2), Speciality("44555666000103", 1, 2),
         Speciality("33444555000102", 1, 2),
         Speciality("55666777000104", 3, 3)},
        {{"CNPJ", "CNPJ+STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)"}});
    ui::testing::WriteTable(dir_, "GRUPOS", StructureOf("GRUPOS"), {},
                            {{"GRUPO", "STRZERO(GRUPO,2)"}});
    ui::testing::WriteTable(
        dir_, "SUBGRUPO", StructureOf("SUBGRUPO"), {},
        {{"SUBGRUPO", "STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)"}});
    ui::testing::WriteTable(
        dir_, "CADLIC", StructureOf("CADLIC"),
        {Row("CADLIC", {{"MODALIDADE", T("DISPENSA")},
                        {"NUMERO", N(1)},
                        {"ANO", T("2026")},
                        {"COMPL", T(" ")},
                        {"CNPJ", T("33444555000102")}}),
         Row("CADLIC", {{"MODALIDADE", T("DISPENSA")},
                        {"NUMERO", N(1)},
                        {"ANO", T("2026")},
                        {"COMPL", T(" ")},
                        {"CNPJ", T("11222333000181")}}),
         // Interested twice.
         Row("CADLIC", {{"MODALIDADE", T("DISPENSA")},
                        {"NUMERO", N(1)},
                        {"ANO", T("2026")},
                        {"COMPL", T(" ")},
                        {"CNPJ", T("33444555000102")}})},
        {{"PROLIC", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL"}});
    WriteFileBytes(dir_ + "/edital.pdf", "%PDF-1.4 edital\n");
    term::TheKeyboard().SetKey(
        term::kKeyF10, [this](int) { shots_.push_back(backend_->DumpUtf8()); });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
    BrowserTest::TearDown();
  }
  void WriteProcess(int group, int subgroup) {
    ui::testing::WriteTable(dir_, "PROCESSO", StructureOf("PROCESSO"),
                            {DispensaProcess(group, subgroup)},
                            {{"PROC", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL"}});
  }
  // The process prompt for DISPENSA 001/2026.
  std::vector<int> ProcessKeys() {
    return {term::kKeyEnter, '0', '0', '1', term::kKeyEnter, term::kKeyEnter};
  }
  void Feed(const std::vector<int>& keys) { backend_->FeedKeys(keys); }
  void Type(const std::string& text) { backend_->FeedText(text); }
  // The sender form of COTACAO and EMAILIC as offered, the right password,
  // the subject as offered and no attachment.
  void SenderKeys() {
    Feed({term::kKeyEnter, term::kKeyEnter});
    Type("pa55word");
    Feed({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter});
  }
  // EMAILIC from the process prompt: the body as offered, sent.
  void EmailicKeys() {
    Feed({'D'});  // the list starts on CONVITE
    Feed(ProcessKeys());
    SenderKeys();
    Feed({term::kKeyAltS, 'S', term::kKeyF10, term::kKeyEsc});
  }
  // Esc at the process prompt leaves the screen.
  void Finish() { Feed({term::kKeyEsc}); }

  TempDir spool_;
  testing::SmtpPeer smtp_{spool_.path()};
  std::vector<std::string> shots_;
};

TEST_F(MailingScreensTest, CotacaoSendsOnePerSupplierAndLogsTheRest) {
  Feed(ProcessKeys());
  Feed({term::kKeyEnter, term::kKeyEnter});  // sender and user as offered
  Type("pa55word");
  Feed({term::kKeyEnter, term::kKeyEnter});  // password, subject
  Type(dir_ + "/edital.pdf");
  Feed({term::kKeyEnter, 'S'});           // attachment, pack it
  Feed({term::kKeyF10, term::kKeyAltS});  // status line, then save
  Feed({term::kKeyF10, term::kKeyEsc});   // the supplier list
  Feed({'S'});                            // confirm
  Feed({term::kKeyF10, term::kKeyEsc});   // the failure log
  Finish();
  Cotacao();

  ASSERT_EQ(smtp_.Delivered(), 2);
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\nvendas@alfa.com.br\ncompras@example.org\n");
  EXPECT_EQ(ReadFileBytes(spool_ / "2.env"),
            "compras@example.org\ngama@gama.com.br\ncontato@gama.com.br\n"
            "compras@example.org\n");
  TempDir out;
  ASSERT_EQ(RunPython("mail_dump.py", {spool_ / "1.eml", "--out", out.path()}),
            0);
  EXPECT_NE(ReadFileBytes(out / "headers.txt")
                .find("Subject: CONTRATAÇÃO DE: CAFÉ E AÇÚCAR\n"),
            std::string::npos);
  std::string body = ReadFileBytes(out / "body.txt");
  // The company header (no contact: its line stays empty), then the body
  // as the editor wrapped it: each wrap point a blank before the line end.
  EXPECT_EQ(body.rfind("11.222.333/0001-81 ALFA LTDA\n\n\nPrezados,\n\n"
                       "Estamos solicitando cotação do objeto epigrafado no "
                       "assunto deste email cujas \nespecificações",
                       0),
            0u)
      << body;
  EXPECT_NE(body.find("O recurso orçamentário está previsto no Plano Interno  "
                      "PI0001 e Natureza de \nDespesa  339030, contido no "
                      "processo de DISPENSA 001/2026 e fundamentado no \nART. "
                      "75, II.\n"),
            std::string::npos)
      << body;
  std::string listing;
  ASSERT_EQ(
      RunProgram({"unzip", "-Z1", out / "attachments/edital.ZIP"}, &listing),
      0);
  EXPECT_EQ(listing, "edital.pdf\n");

  // The log: the company without e-mail and the refused one.
  EXPECT_EQ(base::Cp850ToUtf8(
                base::Cp1252ToCp850(ReadFileBytes(dir_ + "/COTACAO.LOG"))),
            "COTAÇÃO P/ DISPENSA 001/2026 - CAFÉ E AÇÚCAR\r\n"
            "FALHA NO ENVIO DE EMAIL P/ AS SEGUINTES EMPRESAS:\r\n\r\n"
            "44.555.666/0001-03 não tem email cadastrado.\r\n"
            "22.333.444/0001-90 BETA SA\r\n");
  ASSERT_EQ(shots_.size(), 3u);
  EXPECT_NE(shots_[0].find("Alt+W = Termina edição com mudanças. Esc = "
                           "Termina sem mudanças."),
            std::string::npos)
      << shots_[0];
  EXPECT_NE(shots_[1].find("LISTA DE FORNECEDORES ENCONTRADOS"),
            std::string::npos)
      << shots_[1];
  EXPECT_NE(shots_[1].find("ALFA LTDA"), std::string::npos) << shots_[1];
  EXPECT_EQ(shots_[1].find("DELTA EPP"), std::string::npos) << shots_[1];
  EXPECT_NE(shots_[2].find("FALHAS NO ENVIO DE EMAIL"), std::string::npos);
  EXPECT_NE(shots_[2].find("22.333.444/0001-90 BETA SA"), std::string::npos)
      << shots_[2];
  // The packed attachment and the suppliers' work table went with the run,
  // and the work table was made inside the temporary folder, never beside it.
  EXPECT_EQ(RunProgram({"sh", "-c", "ls " + dir_ + "/ZIP* 2>/dev/null"}), 2);
  std::string beside = dir_;  // the folder's name run into the table's
  for (size_t i = beside.rfind('/') + 1; i < beside.size(); ++i)
    beside[i] = static_cast<char>(std::toupper(beside[i]));
  EXPECT_EQ(RunProgram({"sh", "-c", "ls " + beside + "TEMP* 2>/dev/null"}), 2);
  EXPECT_EQ(RunProgram({"sh", "-c", "ls " + dir_ + "/TEMP* 2>/dev/null"}), 2);
}

// The suppliers of the process's group and subgroup only: a company of
// another subgroup of the same group, and one of the same subgroup number in
// another group, get nothing.
TEST_F(MailingScreensTest, CotacaoMailsOnlyTheProcesssGroupAndSubgroup) {
  ui::testing::WriteTable(
      dir_, "CADASTRO", StructureOf("CADASTRO"),
      {Supplier("11222333000181", "ALFA LTDA", "vendas@alfa.com.br"),
       Supplier("66777888000105", "EPSILON LTDA", "epsilon@epsilon.com.br"),
       Supplier("77888999000106", "ZETA LTDA", "zeta@zeta.com.br")},
      {{"CNPJ", "CNPJ"}});
  ui::testing::WriteTable(
      dir_, "ESPECIAL", StructureOf("ESPECIAL"),
      {Speciality("66777888000105", 1, 3), Speciality("11222333000181", 1, 2),
       Speciality("77888999000106", 4, 2)},
      {{"CNPJ", "CNPJ+STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)"}});
  Feed(ProcessKeys());
  SenderKeys();
  Feed({term::kKeyAltS});                 // the body as offered
  Feed({term::kKeyF10, term::kKeyEsc});   // the supplier list
  Feed({'S', term::kKeyF10, term::kKeyEsc});  // confirm; the result
  // The result box took F10 as its key: the Esc after it left the prompt.
  Cotacao();
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_NE(shots_[0].find("ALFA LTDA"), std::string::npos) << shots_[0];
  EXPECT_EQ(shots_[0].find("EPSILON LTDA"), std::string::npos) << shots_[0];
  EXPECT_EQ(shots_[0].find("ZETA LTDA"), std::string::npos) << shots_[0];
  EXPECT_NE(shots_[1].find("TODOS OS EMAILS FORAM ENVIADOS COM SUCESSO."),
            std::string::npos)
      << shots_[1];
  ASSERT_EQ(smtp_.Delivered(), 1);
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\nvendas@alfa.com.br\ncompras@example.org\n");
}

TEST_F(MailingScreensTest, WrongPasswordSendsNothingAndReportsEveryCompany) {
  Feed(ProcessKeys());
  Feed({term::kKeyEnter, term::kKeyEnter});
  Type("errada");
  Feed({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter});  // no file
  Feed({term::kKeyAltS, term::kKeyEsc, 'S', term::kKeyF10, term::kKeyEsc});
  Finish();
  Cotacao();
  EXPECT_EQ(smtp_.Delivered(), 0);
  std::string log = ReadFileBytes(dir_ + "/COTACAO.LOG");
  for (const char* want :
       {"11.222.333/0001-81 ALFA LTDA", "22.333.444/0001-90 BETA SA",
        "33.444.555/0001-02 GAMA ME"})
    EXPECT_NE(log.find(want), std::string::npos) << want << log;
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(shots_[0].find("TODOS OS EMAILS"), std::string::npos);
}

TEST_F(MailingScreensTest, EmailicSendsOnceToACompanyInterestedTwice) {
  EmailicKeys();
  // The result box took F10 as its key: the Esc after it left the prompt.
  Emailic();
  ASSERT_EQ(smtp_.Delivered(), 2) << (shots_.empty() ? "" : shots_[0]);
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\nvendas@alfa.com.br\ncompras@example.org\n");
  EXPECT_EQ(ReadFileBytes(spool_ / "2.env"),
            "compras@example.org\ngama@gama.com.br\ncontato@gama.com.br\n"
            "compras@example.org\n");
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_NE(shots_[0].find("TODOS OS EMAILS FORAM ENVIADOS COM SUCESSO."),
            std::string::npos)
      << shots_[0];
  EXPECT_TRUE(ReadFileBytes(dir_ + "/EMAILIC.LOG").empty());
}

// The interested companies of the process only: those of another number
// or another year of the modality get nothing.
TEST_F(MailingScreensTest, EmailicMailsOnlyTheProcesssInterestedCompanies) {
  auto interested = [](const char* cnpj, int number, const char* year) {
    return Row("CADLIC", {{"MODALIDADE", T("DISPENSA")},
                          {"NUMERO", N(number)},
                          {"ANO", T(year)},
                          {"COMPL", T(" ")},
                          {"CNPJ", T(cnpj)}});
  };
  ui::testing::WriteTable(
      dir_, "CADLIC", StructureOf("CADLIC"),
      {interested("33444555000102", 2, "2026"),
       interested("11222333000181", 1, "2026"),
       interested("22333444000190", 1, "2025")},
      {{"PROLIC", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL"}});
  EmailicKeys();
  // The result box took F10 as its key: the Esc after it left the prompt.
  Emailic();
  ASSERT_EQ(smtp_.Delivered(), 1);
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\nvendas@alfa.com.br\ncompras@example.org\n");
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_NE(shots_[0].find("TODOS OS EMAILS FORAM ENVIADOS COM SUCESSO."),
            std::string::npos)
      << shots_[0];
}

// The addresses as the register holds them: blank-padded to the field,
// typed in capitals, one company with two, one with none (50 blanks).
TEST_F(MailingScreensTest, EmailicTakesAddressesAsTheRegisterStoresThem) {
  auto company = [](const char* cnpj, const char* razao, const char* e1,
                    const char* e2) {
    return Row("CADASTRO", {{"CNPJ", T(cnpj)},
                            {"RAZAO", T(razao)},
                            {"EMAIL1", T(e1)},
                            {"EMAIL2", T(e2)}});
  };
  ui::testing::WriteTable(
      dir_, "CADASTRO", StructureOf("CADASTRO"),
      {company("11222333000181", "ALFA LTDA", "  Vendas@ALFA.Com.BR",
               "OUTRO@alfa.com.br"),
       company("44555666000103", "DELTA EPP", "", "")},
      {{"CNPJ", "CNPJ"}});
  auto interested = [](const char* cnpj) {
    return Row("CADLIC", {{"MODALIDADE", T("DISPENSA")},
                          {"NUMERO", N(1)},
                          {"ANO", T("2026")},
                          {"COMPL", T(" ")},
                          {"CNPJ", T(cnpj)}});
  };
  ui::testing::WriteTable(
      dir_, "CADLIC", StructureOf("CADLIC"),
      {interested("44555666000103"), interested("11222333000181")},
      {{"PROLIC", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL"}});
  EmailicKeys();
  Finish();
  Emailic();
  ASSERT_EQ(smtp_.Delivered(), 1);
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\nvendas@alfa.com.br\noutro@alfa.com.br\n"
            "compras@example.org\n");
  EXPECT_EQ(base::Cp850ToUtf8(
                base::Cp1252ToCp850(ReadFileBytes(dir_ + "/EMAILIC.LOG"))),
            "INTERESSADOS DO(A) DISPENSA 001/2026 - CAFÉ E AÇÚCAR\r\n"
            "FALHA NO ENVIO DE EMAIL P/ AS SEGUINTES EMPRESAS:\r\n\r\n"
            "44.555.666/0001-03 não tem email cadastrado.\r\n");
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_NE(shots_[0].find("FALHAS NO ENVIO DE EMAIL"), std::string::npos)
      << shots_[0];
}

TEST_F(MailingScreensTest, OrcamentoClassifiesTheProcessAndSends) {
  ui::testing::WriteTable(
      dir_, "PROCESSO", StructureOf("PROCESSO"),
      {Row("PROCESSO", {{"MODALIDADE", T("DISPENSA")},
                        {"TIPO", T("MENOR PREÇO"_cp)},
                        {"NUMERO", N(1)},
                        {"COMPL", T(" ")},
                        {"ANO", T("2026")},
                        {"OBJETO", T("CAFÉ E AÇÚCAR"_cp)}})},
      {{"PROC", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL"}});
  ui::testing::WriteTable(dir_, "GRUPOS", StructureOf("GRUPOS"),
                          {Row("GRUPOS", {{"GRUPO", N(1)},
                                          {"NOMEGRP", T("ALIMENTOS")}})},
                          {{"GRUPO", "STRZERO(GRUPO,2)"}});
  ui::testing::WriteTable(
      dir_, "SUBGRUPO", StructureOf("SUBGRUPO"),
      {Row("SUBGRUPO", {{"GRUPO", N(1)},
                        {"SUBGRUPO", N(2)},
                        {"NOMESGRP", T("CAFÉ"_cp)}})},
      {{"SUBGRUPO", "STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)"}});
  Feed(ProcessKeys());
  Type("0102");  // group and subgroup
  Feed({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, term::kKeyEnter});
  Type("pa55word");
  Feed({term::kKeyEnter, term::kKeyF10, term::kKeyEnter, term::kKeyEnter});
  Feed({term::kKeyAltS, term::kKeyEsc, 'S', term::kKeyEsc});
  Finish();
  Orcamento();
  EXPECT_EQ(term::TheScreen().Rows(), 25);
  ASSERT_EQ(smtp_.Delivered(), 2);
  ASSERT_FALSE(shots_.empty());
  EXPECT_NE(shots_[0].find("SOLICITAÇÃO DE ORÇAMENTO POR EMAIL"),
            std::string::npos)
      << shots_[0];
  EXPECT_NE(shots_[0].find("EMAIL, SERVIDOR E DADOS DE LOGIN DO REMETENTE"),
            std::string::npos);
  std::string log = base::Cp850ToUtf8(
      base::Cp1252ToCp850(ReadFileBytes(dir_ + "/ORCAMENT.LOG")));
  EXPECT_EQ(log.rfind("SOLICITAÇÃO DE ORÇAMENTO\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("22.333.444/0001-90 BETA SA\r\n"), std::string::npos);
  // The classification was written into the process.
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import dbfread,sys\n"
                        "r=list(dbfread.DBF(sys.argv[1]))[0]\n"
                        "print(r['GRUPO'], r['SUBGRUPO'])",
                        dir_ + "/PROCESSO.DBF"},
                       &out),
            0);
  EXPECT_EQ(out, "1 2\n");
  TempDir dump;
  ASSERT_EQ(RunPython("mail_dump.py", {spool_ / "1.eml", "--out", dump.path()}),
            0);
  EXPECT_NE(ReadFileBytes(dump / "headers.txt")
                .find("Subject: PEDIDO DE COTAÇÃO P/ CAFÉ E AÇÚCAR\n"),
            std::string::npos);
  std::string body = ReadFileBytes(dump / "body.txt");
  EXPECT_NE(body.find("o critério é 'MENOR PREÇO'."), std::string::npos)
      << body;
  EXPECT_NE(body.find("CNPJ: 00.394.460/0058-87   IE: "), std::string::npos);
}

// A group or speciality picked from its search list is the one stored.
// The process has no group; group 02 SERVICOS GERAIS has the specialities
// 1 LIMPEZA and 4 JARDINAGEM. The process is stored with the pair picked,
// and nothing else of it changes but the stamp of this workstation.
struct PickCase {
  std::string name;
  std::vector<int> keys;  // at "Grupo........:" and "Especialidade:"
  std::vector<std::string> alerts;
  int group, subgroup;
};

class OrcamentoPickTest : public MailingScreensTest,
                          public ::testing::WithParamInterface<PickCase> {};

TEST_P(OrcamentoPickTest, StoresWhatWasPicked) {
  const PickCase& c = GetParam();
  WriteProcess(0, 0);
  ui::testing::WriteTable(
      dir_, "GRUPOS", StructureOf("GRUPOS"),
      {Row("GRUPOS", {{"GRUPO", N(1)}, {"NOMEGRP", T("MATERIAL DE EXPEDIENTE")}}),
       Row("GRUPOS", {{"GRUPO", N(2)}, {"NOMEGRP", T("SERVICOS GERAIS")}})},
      {{"GRUPO", "STRZERO(GRUPO,2)"}});
  ui::testing::WriteTable(
      dir_, "SUBGRUPO", StructureOf("SUBGRUPO"),
      {Row("SUBGRUPO",
           {{"GRUPO", N(2)}, {"SUBGRUPO", N(1)}, {"NOMESGRP", T("LIMPEZA")}}),
       Row("SUBGRUPO", {{"GRUPO", N(2)},
                        {"SUBGRUPO", N(4)},
                        {"NOMESGRP", T("JARDINAGEM")}})},
      {{"SUBGRUPO", "STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)"}});
  const auto before = runtime::testing::LiveRecords(dir_, "PROCESSO");
  ASSERT_EQ(before.size(), 1u);
  std::vector<std::string> alerts;
  backend_->WatchWaits([&](double seconds) {
    std::string screen = backend_->DumpUtf8();
    for (const char* text :
         {"Grupo não existente!", "Especialidade não existente!", "Pesquisa?",
          "Não há subgrupos cadastrados!"}) {
      if (seconds < 0 && screen.find(text) != std::string::npos)
        alerts.push_back(text);
    }
  });
  Feed(ProcessKeys());
  Feed(c.keys);
  // Esc through the sender forms leaves the screen.
  Feed({term::kKeyEsc, term::kKeyEsc, term::kKeyEsc});
  Orcamento();
  backend_->WatchWaits(nullptr);
  EXPECT_EQ(alerts, c.alerts);
  ASSERT_EQ(shots_.size(), 1u);
  // At "Especialidade:" the group field holds the group, its name beside.
  EXPECT_NE(shots_[0].find("Grupo........:  2 SERVICOS GERAIS"),
            std::string::npos)
      << shots_[0];
  const auto after = runtime::testing::LiveRecords(dir_, "PROCESSO");
  ASSERT_EQ(after.size(), 1u);
  runtime::testing::ExpectedRecord want;
  for (size_t i = 0; i < before[0].fields.size(); ++i)
    want.emplace_back(before[0].fields[i].name, before[0].values[i]);
  want = runtime::testing::Joined(
      want, runtime::testing::Joined(
                runtime::testing::AuditStamp("001", base::Clock::Today()),
                {{"GRUPO", c.group}, {"SUBGRUPO", c.subgroup}}));
  EXPECT_TRUE(runtime::testing::RecordIs(after[0], want));
}

INSTANTIATE_TEST_SUITE_P(
    Orcamento, OrcamentoPickTest,
    ::testing::Values(
        // 5 (no such group), Ok, Sim at "Pesquisa?", the second group of the
        // list; then speciality 1.
        PickCase{"GroupFromTheList",
                 {'5', term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
                  term::kKeyDown, term::kKeyEnter, term::kKeyF10, '1',
                  term::kKeyEnter},
                 {"Grupo não existente!", "Pesquisa?"},
                 2,
                 1},
        // Group 2; speciality 3 (none), Ok, Sim, the second of the list.
        PickCase{"SpecialityFromTheList",
                 {'2', term::kKeyEnter, term::kKeyF10, '3', term::kKeyEnter,
                  term::kKeyEnter, term::kKeyEnter, term::kKeyDown,
                  term::kKeyEnter},
                 {"Especialidade não existente!", "Pesquisa?"},
                 2,
                 4}),
    [](const auto& info) { return info.param.name; });

TEST_F(MailingScreensTest, MeditStatusLineAndKeys) {
  term::testing::ExpectEveryKeyRead();
  tui::TheSettings().insert = true;
  EXPECT_EQ(Medit(tui::MemoMode::kInit, 1, 0), tui::kMemoDefault);
  EXPECT_FALSE(tui::TheSettings().insert);
  Medit(tui::MemoMode::kIdle, 3, 7);
  EXPECT_EQ(base::Cp850ToUtf8(backend_->Text(24, 0, 52)),
            "  [Alt]+S Salva. [Esc] Sai. [Lin: 3 Col: 7]══[Sbr]  ");
  EXPECT_EQ(backend_->ColourAt(24, 2), "W/BG");
  // A typed character marks the text as changed.
  backend_->FeedText("x");
  term::TheKeyboard().Inkey();
  Medit(tui::MemoMode::kIdle, 3, 8);
  EXPECT_EQ(base::Cp850ToUtf8(backend_->Text(24, 45, 15)), "[Sbr]══[Mudou] ");
  // Alt+S saves (answered with Alt+W); Esc clears the flag.
  backend_->FeedKeys({term::kKeyAltS});
  term::TheKeyboard().Inkey();
  EXPECT_EQ(Medit(tui::MemoMode::kKeyChanged, 3, 8), term::kKeyAltW);
  backend_->FeedKeys({term::kKeyEsc});
  term::TheKeyboard().Inkey();
  EXPECT_EQ(Medit(tui::MemoMode::kKeyChanged, 3, 8), tui::kMemoDefault);
  Medit(tui::MemoMode::kIdle, 3, 8);
  EXPECT_EQ(backend_->Text(24, 49, 10).find("Mudou"), std::string::npos);
}

// MEDIT as the clerk meets it: the status line of the body's editor in
// COTACAO, redrawn whenever the editor waits for the next key. The editor's
// keys come one second apart on a fixed clock, so it waits before each.
TEST_F(MailingScreensTest, EditorStatusLineFollowsTheTyping) {
  base::Clock::SetFixed(base::Date::FromYmd(2026, 12, 14), 36000);
  double at = 36000;
  auto typed = [&](std::vector<int> keys) {
    for (int k : keys) backend_->FeedKeyAt(at += 1, k);
  };
  tui::TheSettings().insert = true;  // MEDIT starts the editor overwriting
  Feed(ProcessKeys());
  SenderKeys();
  typed({'x', term::kKeyEsc});  // Esc leaves without changes
  Feed({term::kKeyEsc, 'N', term::kKeyEsc});  // list, no sending, the log
  Feed(ProcessKeys());
  SenderKeys();
  typed({term::kKeyF10, 'x', term::kKeyF10, term::kKeyIns, term::kKeyF10,
         term::kKeyAltS});
  Feed({term::kKeyEsc, 'S', term::kKeyEsc});  // list, send, the log
  Finish();
  Cotacao();
  base::Clock::UseSystem();
  ASSERT_EQ(shots_.size(), 3u);
  auto status = [this](size_t shot) {
    const std::string& s = shots_[shot];
    return s.substr(s.rfind('\n') + 1);
  };
  // Overwriting from the start; the change flag cleared by the first
  // pass's Esc, set by a typed character.
  EXPECT_EQ(status(0), "  [Alt]+S Salva. [Esc] Sai. [Lin: 1 Col: 0]══[Sbr]");
  EXPECT_EQ(status(1),
            "  [Alt]+S Salva. [Esc] Sai. [Lin: 1 Col: 1]══[Sbr]══[Mudou]");
  EXPECT_EQ(status(2),
            "  [Alt]+S Salva. [Esc] Sai. [Lin: 1 Col: 1]══[Ins]══[Mudou]");
  // Alt+S kept the typed text: the "x" took the place of the "P".
  ASSERT_EQ(smtp_.Delivered(), 2);
  TempDir out;
  ASSERT_EQ(RunPython("mail_dump.py", {spool_ / "1.eml", "--out", out.path()}),
            0);
  std::string body = ReadFileBytes(out / "body.txt");
  EXPECT_EQ(body.rfind("11.222.333/0001-81 ALFA LTDA\n\n\nxrezados,\n", 0),
            0u)
      << body;
}

// Whole screens of the mailings step by step (text and colours, F9 takes
// each) and the whole first message each one sends, against the goldens in
// testdata/screens.
class MailingGoldenTest : public MailingScreensTest {
 protected:
  void SetUp() override {
    MailingScreensTest::SetUp();
    // The institution with its unit and nickname, for the signatures.
    ui::testing::WriteTable(dir_, "UNIDADE", StructureOf("UNIDADE"),
                            {Row("UNIDADE", {{"NOME", T("PREFEITURA DE TESTE")},
                                             {"FILIAL", T("SECRETARIA DE COMPRAS")},
                                             {"APELIDO", T("SECOM")},
                                             {"IE", T("123456")},
                                             {"SMTP", T("127.0.0.1")},
                                             {"PORTA", N(smtp_.port())},
                                             {"CNPJ", T("00394460005887")}})});
    term::TheKeyboard().SetKey(term::kKeyF9, [this](int) {
      std::vector<std::string> rows, colours;
      for (int r = 0; r < backend_->rows(); ++r) {
        rows.push_back(backend_->Text(r));
        for (int c = 0; c < backend_->cols(); ++c)
          colours.push_back(backend_->ColourAt(r, c));
      }
      // The SMTP server's port, changing from run to run, in ORCAMENTO's
      // port field (row 15, columns 74 to 78), whatever covers it.
      if (rows.size() > 15 && rows[15].size() >= 79)
        for (int c = 74; c <= 78; ++c)
          if (std::isdigit(static_cast<unsigned char>(rows[15][c])))
            rows[15][c] = 'P';
      pictures_.push_back(
          ui::testing::ScreenPicture(rows, colours, backend_->cols()));
    });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF9, nullptr);
    MailingScreensTest::TearDown();
  }
  static std::string Golden(const std::string& name) {
    return std::string(VENDARIM_SOURCE_DIR) + "/src/mail/testdata/screens/" +
           name;
  }
  void ExpectScreens(const std::string& name) {
    std::string all;
    for (const auto& p : pictures_) all += p + "----\n";
    ui::testing::ExpectScreenGolden(Golden(name + ".screen.txt"), all);
  }
  // The first message as it reached the server: envelope, headers that do
  // not change from run to run, and the body.
  void ExpectFirstMessage(const std::string& name) {
    TempDir out;
    ASSERT_EQ(
        RunPython("mail_dump.py", {spool_ / "1.eml", "--out", out.path()}), 0);
    std::string headers = ReadFileBytes(out / "headers.txt");
    std::string kept;
    for (size_t at = 0; at < headers.size();) {
      size_t end = headers.find('\n', at);
      if (end == std::string::npos) end = headers.size();
      std::string line = headers.substr(at, end - at);
      // The part boundary is new for every message.
      for (const char* h : {"Subject:", "From:", "To:", "Cc:", "X-Priority:",
                            "Disposition-Notification-To:", "Content-Type:"})
        if (line.rfind(h, 0) == 0) kept += line.substr(0, line.find(';')) + "\n";
      at = end + 1;
    }
    ui::testing::ExpectScreenGolden(
        Golden(name + ".message.txt"),
        ReadFileBytes(spool_ / "1.env") + "----\n" + kept + "----\n" +
            ReadFileBytes(out / "body.txt"));
  }
  std::vector<std::string> pictures_;
};

TEST_F(MailingGoldenTest, CotacaoScreensAndMessage) {
  Feed({term::kKeyF9});
  Feed(ProcessKeys());
  Feed({term::kKeyF9, term::kKeyEnter, term::kKeyF9, term::kKeyEnter,
        term::kKeyF9});
  Type("pa55word");
  Feed({term::kKeyEnter, term::kKeyF9, term::kKeyEnter, term::kKeyF9});
  Feed({term::kKeyEnter});                     // no attachment
  Feed({term::kKeyF9, term::kKeyAltS});        // the body
  Feed({term::kKeyF9, term::kKeyEsc});         // the supplier list
  Feed({term::kKeyF9, 'S'});                   // confirm
  Feed({term::kKeyF9, term::kKeyEsc});         // the failure log
  Feed({term::kKeyF9});                        // the prompt again
  Finish();
  Cotacao();
  ASSERT_EQ(smtp_.Delivered(), 2);
  ExpectScreens("cotacao");
  ExpectFirstMessage("cotacao");
}

// A process without its group or its subgroup: the message is prepared
// (form and body) before the refusal, nothing is sent, no log is written
// and the prompt comes back.
TEST_F(MailingGoldenTest, CotacaoRefusesAnUnclassifiedProcessAfterTheBody) {
  struct Case {
    int group, subgroup;
  } const kCases[] = {{0, 2}, {1, 0}, {0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.subgroup));
    pictures_.clear();
    // The tables the last case left open are read anew.
    ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
    WriteProcess(c.group, c.subgroup);
    Feed(ProcessKeys());
    SenderKeys();
    Feed({term::kKeyF9, term::kKeyAltS});   // the body
    Feed({term::kKeyF9, term::kKeyEnter});  // the refusal
    Feed({term::kKeyF9});                   // the prompt again
    Finish();
    Cotacao();
    EXPECT_EQ(smtp_.Delivered(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/COTACAO.LOG"));
    ExpectScreens("cotacao_unclassified");
  }
}

// Rows deleted from the supplier list are not mailed; the message row
// still counts every speciality row of the process.
TEST_F(MailingGoldenTest, CotacaoMailsTheListAsCut) {
  ui::testing::WriteTable(
      dir_, "CADASTRO", StructureOf("CADASTRO"),
      {Supplier("11222333000181", "ALFA LTDA", "vendas@alfa.com.br"),
       Supplier("33444555000102", "GAMA ME", "gama@gama.com.br"),
       Supplier("77888999000106", "ZETA LTDA", "zeta@zeta.com.br")},
      {{"CNPJ", "CNPJ"}});
  ui::testing::WriteTable(
      dir_, "ESPECIAL", StructureOf("ESPECIAL"),
      {Speciality("77888999000106", 1, 2), Speciality("33444555000102", 1, 2),
       Speciality("11222333000181", 1, 2)},
      {{"CNPJ", "CNPJ+STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)"}});
  Feed(ProcessKeys());
  SenderKeys();
  Feed({term::kKeyAltS});                                   // the body
  Feed({term::kKeyF9, term::kKeyDown, term::kKeyDel});      // GAMA ME
  Feed({term::kKeyF9, term::kKeyEnter});                    // "Sim"
  Feed({term::kKeyF9, term::kKeyEsc, 'S'});                 // the list; send
  Feed({term::kKeyF9});                                     // the result
  Finish();
  Cotacao();
  ExpectScreens("cotacao_cut");
  ASSERT_EQ(smtp_.Delivered(), 2);
  EXPECT_EQ(ReadFileBytes(spool_ / "1.env"),
            "compras@example.org\nvendas@alfa.com.br\ncompras@example.org\n");
  EXPECT_EQ(ReadFileBytes(spool_ / "2.env"),
            "compras@example.org\nzeta@zeta.com.br\ncompras@example.org\n");
}

// EMAILIC with an attachment named without its folder (the data folder is
// the current one): packed on request and sent to every interested company.
TEST_F(MailingGoldenTest, EmailicScreensAndMessage) {
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  Feed({term::kKeyF9, 'D'});  // the list starts on CONVITE
  Feed(ProcessKeys());
  Feed({term::kKeyF9, term::kKeyEnter, term::kKeyEnter});
  Type("pa55word");
  Feed({term::kKeyEnter, term::kKeyF9, term::kKeyEnter});
  Type("edital.pdf");
  Feed({term::kKeyEnter, term::kKeyF9, 'S'});  // pack it
  Feed({term::kKeyF9, term::kKeyAltS});        // the body
  Feed({term::kKeyF9, 'S'});                   // send
  Feed({term::kKeyF9});                        // the result
  Finish();
  Emailic();
  std::filesystem::current_path(cwd);
  ASSERT_EQ(smtp_.Delivered(), 2);
  ExpectScreens("emailic");
  ExpectFirstMessage("emailic");
  TempDir out;
  ASSERT_EQ(RunPython("mail_dump.py", {spool_ / "1.eml", "--out", out.path()}),
            0);
  std::string listing;
  ASSERT_EQ(
      RunProgram({"unzip", "-Z1", out / "attachments/edital.ZIP"}, &listing),
      0);
  EXPECT_EQ(listing, "edital.pdf\n");
}

// ORCAMENTO on a process without classification: group and subgroup typed,
// the server and port of the form, the list, the failures' log.
TEST_F(MailingGoldenTest, OrcamentoScreensAndMessage) {
  ui::testing::WriteTable(
      dir_, "PROCESSO", StructureOf("PROCESSO"),
      {Row("PROCESSO", {{"MODALIDADE", T("DISPENSA")},
                        {"TIPO", T("MENOR PREÇO"_cp)},
                        {"NUMERO", N(1)},
                        {"COMPL", T(" ")},
                        {"ANO", T("2026")},
                        {"OBJETO", T("CAFÉ E AÇÚCAR"_cp)},
                        {"PI", T("PI0001")},
                        {"PIPPS", T("PI0002")},
                        {"NDPPS", T("449052")}})},
      {{"PROC", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL"}});
  ui::testing::WriteTable(dir_, "GRUPOS", StructureOf("GRUPOS"),
                          {Row("GRUPOS", {{"GRUPO", N(1)},
                                          {"NOMEGRP", T("ALIMENTOS")}})},
                          {{"GRUPO", "STRZERO(GRUPO,2)"}});
  ui::testing::WriteTable(
      dir_, "SUBGRUPO", StructureOf("SUBGRUPO"),
      {Row("SUBGRUPO", {{"GRUPO", N(1)},
                        {"SUBGRUPO", N(2)},
                        {"NOMESGRP", T("CAFÉ"_cp)}})},
      {{"SUBGRUPO", "STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)"}});
  Feed({term::kKeyF9});
  Feed(ProcessKeys());
  Feed({term::kKeyF9});
  Type("0102");  // group and subgroup
  Feed({term::kKeyEnter, term::kKeyF9, term::kKeyEnter, term::kKeyF9,
        term::kKeyEnter, term::kKeyF9, term::kKeyEnter, term::kKeyF9});
  Type("pa55word");
  Feed({term::kKeyEnter, term::kKeyF9, term::kKeyEnter, term::kKeyF9,
        term::kKeyEnter});
  Feed({term::kKeyF9, term::kKeyAltS});  // the body
  Feed({term::kKeyF9, term::kKeyEsc});   // the list
  Feed({term::kKeyF9, 'S'});             // send
  Feed({term::kKeyF9, term::kKeyEsc});   // the failures
  Feed({term::kKeyF9});                  // the prompt again
  Finish();
  Orcamento();
  ASSERT_EQ(smtp_.Delivered(), 2);
  ExpectScreens("orcamento");
  ExpectFirstMessage("orcamento");
}

// The menu reaches the three screens and the editor's status routine by
// their names: each screen opens under its title (Esc at the process
// prompt leaves it), MEDIT answers as the editor's routine.
TEST_F(MailingGoldenTest, ScreensAndMeditAreCalledByName) {
  const auto& registry = expr::Interpreter::Get().registry();
  struct Case {
    const char* name;
    const char* title;
    int row;
  } const kCases[] = {{"COTACAO", "ENVIO DE EDITAL POR EMAIL", 1},
                      {"ORCAMENTO", "SOLICITAÇÃO DE ORÇAMENTO POR EMAIL", 1},
                      {"EMAILIC", "EMAIL AOS INTERESSADOS DO CERTAME", 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    pictures_.clear();
    Feed({term::kKeyF9, term::kKeyEsc});
    std::vector<Value> none;
    ASSERT_TRUE(registry.Call(c.name, none).ok());
    ASSERT_EQ(pictures_.size(), 1u);
    std::istringstream rows(pictures_[0]);
    std::string line;
    for (int r = 0; r <= c.row; ++r) std::getline(rows, line);
    EXPECT_NE(line.find(c.title), std::string::npos) << line;
  }
  tui::TheSettings().insert = true;
  // Mode 3, the editor's start: insert mode off.
  std::vector<Value> args = {Value::Number(3), Value::Number(1),
                             Value::Number(0)};
  auto r = registry.Call("MEDIT", args);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->number(), tui::kMemoDefault);
  EXPECT_FALSE(tui::TheSettings().insert);
}

// While the supplier list is on the screen its work table is a table of
// the temporary folder named TEMP and a number; it is gone with the run.
TEST_F(MailingGoldenTest, SupplierListIsATemporaryTable) {
  const std::string temp = ui::TheWorkAreas().temp_dir();
  ASSERT_FALSE(temp.empty());
  auto tables = [&temp] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(temp))
      if (e.path().extension() == ".DBF")
        names.push_back(e.path().filename().string());
    return names;
  };
  std::vector<std::string> during;
  term::TheKeyboard().SetKey(term::kKeyF8, [&](int) { during = tables(); });
  std::vector<std::string> before = tables();
  Feed(ProcessKeys());
  SenderKeys();
  Feed({term::kKeyAltS, term::kKeyF8, term::kKeyEsc, 'N', term::kKeyEsc});
  Finish();
  Cotacao();
  term::TheKeyboard().SetKey(term::kKeyF8, nullptr);
  ASSERT_EQ(during.size(), before.size() + 1);
  std::string made;
  for (const auto& n : during)
    if (std::find(before.begin(), before.end(), n) == before.end()) made = n;
  EXPECT_TRUE(std::regex_match(made, std::regex("TEMP[0-9]{1,4}\\.DBF")))
      << made;
  EXPECT_EQ(tables(), before);
}

// The addresses mailed are the list's, as the clerk confirmed them: an
// address another station changes in the register while the list is on
// the screen does not take their place.
TEST_F(MailingGoldenTest, TheConfirmedListIsTheOneMailed) {
  term::TheKeyboard().SetKey(term::kKeyF8, [this](int) {
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    const int current = areas.selected();
    areas.SelectNumber(areas.FreeArea());
    ASSERT_TRUE(areas.Use(dir_ + "/CADASTRO.DBF", "OTHER").ok());
    dbf::WorkArea* other = areas.Find("OTHER");
    ASSERT_TRUE(other->GoTo(3).ok());  // GAMA ME
    ASSERT_TRUE(other->Lock(true).ok());
    ASSERT_TRUE(
        other->PutField("EMAIL1", Value::Text("outro@gama.com.br")).ok());
    ASSERT_TRUE(
        other->PutField("EMAIL2", Value::Text("novo@gama.com.br")).ok());
    ASSERT_TRUE(other->Commit().ok());
    ASSERT_TRUE(other->Unlock().ok());
    ASSERT_TRUE(areas.Close("OTHER").ok());
    areas.SelectNumber(current);
  });
  Feed(ProcessKeys());
  SenderKeys();
  Feed({term::kKeyAltS, term::kKeyF8, term::kKeyEsc, 'S', term::kKeyEsc});
  Finish();
  Cotacao();
  term::TheKeyboard().SetKey(term::kKeyF8, nullptr);
  ASSERT_EQ(smtp_.Delivered(), 2);
  EXPECT_EQ(ReadFileBytes(spool_ / "2.env"),
            "compras@example.org\ngama@gama.com.br\ncontato@gama.com.br\n"
            "compras@example.org\n");
}

TEST(MailingBodyTest, OnlyTheEditorsWrapPointsBecomeBlanks) {
  const std::string i_grave(1, static_cast<char>(141));  // "ì"
  tui::MemoResult r;
  r.text = "aqu" + i_grave + "\r\nsoft" + i_grave + "\nnext";
  r.soft_returns = {10};
  EXPECT_EQ(BodyOf(r), "aqu" + i_grave + "\r\nsoft \nnext");
}

}  // namespace
}  // namespace vendarim::mail
