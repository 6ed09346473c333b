// CADEMP driven through the headless screen on real tables, with the web
// fill served by a replies server on 127.0.0.1.

#include "companies/cademp.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "companies/ceis.h"
#include "companies/groups.h"
#include "companies/web_test_util.h"
#include "companies/webservice.h"
#include "processes/cadlic.h"
#include "runtime/record_test_util.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "tui/read.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"

namespace vendarim::companies {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testing::CompanyReply;

constexpr char kCnpj[] = "11222333000181";

class CadempTest : public testing::WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    RegisterCademp(expr::Interpreter::Get().registry());
    RegisterGroups(expr::Interpreter::Get().registry());
    tui::RegisterReadRoutines(expr::Interpreter::Get().registry());
    RegisterCompanyWebService(expr::Interpreter::Get().registry());
  }
  // Runs CADEMP with the keys, which type everything up to leaving.
  void Run(const std::string &cnpj,
           const std::vector<std::variant<std::string, int>> &keys) {
    for (const auto &k : keys) {
      if (std::holds_alternative<std::string>(k)) {
        Keys(std::get<std::string>(k));
      } else {
        Keys({std::get<int>(k)});
      }
    }
    Cademp(cnpj);
    term::testing::ExpectEveryKeyRead();
  }
  void SetCnpjAll(bool on) {
    ASSERT_TRUE(ui::AbreDbf("UNIDADE", "UG"));
    ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("UG").ok());
    dbf::WorkArea *ug = ui::TheWorkAreas().Find("UG");
    ASSERT_TRUE(ug->GoTop().ok());
    ASSERT_FALSE(ug->Eof());
    ASSERT_TRUE(ui::LockReg());
    ASSERT_TRUE(ug->PutField("CNPJALL", Value::Logical(on)).ok());
    ASSERT_TRUE(ug->Unlock().ok());
    ASSERT_TRUE(ug->Commit().ok());
  }
  void AddPadaria() {
    AddCompany({{"CNPJ", Value::Text(kCnpj)},
                {"RAZAO", Value::Text("PADARIA ANTIGA")},
                {"ENDERECO", Value::Text("RUA VELHA, 1")},
                {"CELULAR", Value::Text("(61) 99888-7777")},
                {"EMAIL1", Value::Text("a@b.com")}});
  }
  int LiveCompanies() {
    int n = 0;
    for (const auto &r : ReadTable("CADASTRO")) n += !r.deleted;
    return n;
  }
  std::vector<Row> Live(const char *table) {
    std::vector<Row> out;
    for (auto &r : ReadTable(table))
      if (!r.deleted) out.push_back(r);
    return out;
  }
  std::string Bar(const shell::testing::Snapshot &s) {
    std::string row = s.rows[s.screen_rows - 1];
    size_t b = row.find_first_not_of(' ');
    return b == std::string::npos
               ? ""
               : row.substr(b, row.find_last_not_of(' ') - b + 1);
  }
};

TEST_F(CadempTest, NewCompanyFromTheMenu) {
  Run("", {kCnpj, term::kKeyEnter, term::kKeyF12, "padaria nova",
           term::kKeyEnter, "PNOVA", term::kKeyPgDn, term::kKeyF12, "S",
           // specialities, partners: leave both lists
           term::kKeyEsc, term::kKeyEsc,
           // the same company once more (return mode): Esc leaves
           term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 3u);
  const auto &form = snapshots_[0];
  EXPECT_EQ(form.screen_rows, 43);
  EXPECT_EQ(form.screen_cols, 80);
  EXPECT_EQ(form.Text(3, 1, 23), "CNPJ 11.222.333/0001-81");
  EXPECT_EQ(form.Text(4, 1, 14), "RAZÃO SOCIAL.:"_cp);
  EXPECT_EQ(form.Text(8, 64, 3), "CEP");
  EXPECT_EQ(form.Text(8, 68, 10), "  .   -   ");
  EXPECT_EQ(form.Text(11, 1, 20), "NATUREZA JURÍDICA..:"_cp);
  EXPECT_EQ(form.Text(13, 50, 9), "FUNDAÇÃO:"_cp);
  EXPECT_EQ(form.Text(13, 1, 67),
            "CAPITAL SOCIAL.....:               0,00          FUNDAÇÃO:   /  /  "_cp);
  EXPECT_EQ(form.Text(16, 43, 7), "CELULAR");
  EXPECT_EQ(form.Text(16, 51, 14), "(  )     -    ");
  EXPECT_NE(form.rows[2].find("IDENTIFICAÇÃO E ENDEREÇO DA EMPRESA"_cp),
            std::string::npos);
  EXPECT_NE(form.rows[10].find("PERFIL DA EMPRESA"), std::string::npos);
  EXPECT_NE(form.rows[15].find("CONTATO"), std::string::npos);
  EXPECT_NE(form.rows[20].find("Grupos e Especialidades"), std::string::npos);
  EXPECT_NE(form.rows[29].find("Cadastro de Sócios "_cp), std::string::npos);
  EXPECT_EQ(Bar(form), "Cadastre a empresa");
  EXPECT_TRUE(snapshots_[1].Shows("CONFIRMA O CADASTRO DESTA EMPRESA?"));

  // The whole record: what was typed, every other field of the form
  // written empty (the capital 0, the date empty).
  auto live = runtime::testing::LiveRecords(dir_, "CADASTRO");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_TRUE(runtime::testing::RecordIs(
      live[0],
      runtime::testing::Joined(
          runtime::testing::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
          {{"RAZAO", "PADARIA NOVA"},
           {"FANTASIA", "PNOVA"},
           {"CNPJ", kCnpj},
           {"IESTADUAL", ""},
           {"IMUNICIPAL", ""},
           {"ENDERECO", ""},
           {"BAIRRO", ""},
           {"CIDADE", ""},
           {"COMPLEMENT", ""},
           {"UF", ""},
           {"CEP", ""},
           {"NATUREZA", ""},
           {"ATIVIDADE", ""},
           {"FUNDACAO", base::Date()},
           {"CAPITAL", 0},
           {"CONTATO", ""},
           {"CELULAR", ""},
           {"TELEFONE", ""},
           {"FAX", ""},
           {"EMAIL1", ""},
           {"EMAIL2", ""},
           {"WEBSITE", ""},
           {"UCONTRATO", base::Date()},
           {"PEDIDOCRC", base::Date()},
           {"RESPOSTAPC", base::Date()},
           {"EMISSAOCRC", base::Date()},
           {"GRUPO", 0},
           {"SUBGRUPO", 0},
           {"SIGN", 0}})));
  // The second pass shows the stored values.
  EXPECT_EQ(snapshots_[2].Text(4, 16, 12), "PADARIA NOVA");
  EXPECT_EQ(Bar(snapshots_[2]),
            "Dados desta empresa cadastrada podem ser editados");
  // Left from return mode: the consultation's console and order.
  EXPECT_EQ(backend_->rows(), 43);
  EXPECT_EQ(backend_->cols(), 132);
  EXPECT_EQ(ui::TheWorkAreas().Find("CRC")->OrdName(), "RAZAO");
  // The passes' temporary orders of the specialities are gone.
  EXPECT_EQ(ui::TheWorkAreas().Find("ESP")->OrdCount(), 1);
}

// Every field of the form typed, saved and read back from the file: each
// lands in its own field the fields the
// form does not show stay empty, and the record carries the audit stamp.
TEST_F(CadempTest, EveryFieldTypedIsStoredInItsOwnField) {
  Run("", {kCnpj, term::kKeyEnter,
           "padaria nova", term::kKeyEnter, "pnova", term::kKeyEnter,
           "1234567", term::kKeyEnter, "7654321", term::kKeyEnter,
           "rua a, 10", term::kKeyEnter, "centro", term::kKeyEnter,
           "sala 2", term::kKeyEnter, "brasilia", term::kKeyEnter,
           "df", term::kKeyEnter, "70000100", term::kKeyEnter,
           "ltda", term::kKeyEnter, "padaria", term::kKeyEnter,
           "1500", term::kKeyEnter, "010290", term::kKeyEnter,
           "joao", term::kKeyEnter, "6133334444", term::kKeyEnter,
           "6122223333", term::kKeyEnter, "6155556666", term::kKeyEnter,
           "a@b.com", term::kKeyEnter, "c@d.com", term::kKeyEnter,
           "S",
           // specialities, partners: leave both lists
           term::kKeyEsc, term::kKeyEsc,
           // the same company once more (return mode): Esc leaves
           term::kKeyEsc});
  auto live = runtime::testing::LiveRecords(dir_, "CADASTRO");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_TRUE(runtime::testing::RecordIs(
      live[0],
      runtime::testing::Joined(
          runtime::testing::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
          {{"RAZAO", "PADARIA NOVA"},
           {"FANTASIA", "PNOVA"},
           {"CNPJ", kCnpj},
           {"IESTADUAL", "1234567"},
           {"IMUNICIPAL", "7654321"},
           {"ENDERECO", "RUA A, 10"},
           {"BAIRRO", "CENTRO"},
           {"CIDADE", "BRASILIA"},
           {"COMPLEMENT", "SALA 2"},
           {"UF", "DF"},
           {"CEP", "70000100"},
           {"NATUREZA", "LTDA"},
           {"ATIVIDADE", "PADARIA"},
           {"FUNDACAO", base::Date::FromYmd(1990, 2, 1)},
           {"CAPITAL", 1500},
           {"CONTATO", "JOAO"},
           {"CELULAR", "(61) 3333-4444"},
           {"TELEFONE", "(61) 2222-3333"},
           {"FAX", "(61) 5555-6666"},
           {"EMAIL1", "a@b.com"},
           {"EMAIL2", "c@d.com"},
           {"WEBSITE", ""},
           {"UCONTRATO", base::Date()},
           {"PEDIDOCRC", base::Date()},
           {"RESPOSTAPC", base::Date()},
           {"EMISSAOCRC", base::Date()},
           {"GRUPO", 0},
           {"SUBGRUPO", 0},
           {"SIGN", 0}})));
}

// Without a first e-mail the second cannot be entered: Enter on the empty
// first one ends the form at the question, and the address the clerk types
// next never reaches the second field.
TEST_F(CadempTest, SecondEmailIsSkippedWhileTheFirstIsEmpty) {
  std::vector<std::variant<std::string, int>> keys = {
      kCnpj, term::kKeyEnter, "padaria nova", term::kKeyEnter};
  for (int i = 0; i < 17; ++i) keys.push_back(term::kKeyEnter);  // to EMAIL1
  keys.push_back(term::kKeyEnter);                                // EMAIL1 empty
  keys.push_back(term::kKeyF12);
  keys.push_back("N");  // "Não": not written, the form comes back
  keys.push_back(term::kKeyF12);
  keys.push_back(term::kKeyEsc);
  Run("", keys);
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("CONFIRMA O CADASTRO DESTA EMPRESA?"));
  EXPECT_EQ(Bar(snapshots_[1]), "Cadastre a empresa");
  EXPECT_EQ(LiveCompanies(), 0);
}

TEST_F(CadempTest, AWrongCnpjAtThePromptPicksFromTheRegistersList) {
  // With LISTACGC registered the prompt validates through it: the check
  // digits' alert, "SIM", and Enter in the list picks the company, whose
  // form then opens.
  processes::RegisterCadlic(expr::Interpreter::Get().registry());
  AddPadaria();
  Run("", {"12345678000100", term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
           term::kKeyF12, term::kKeyEnter, term::kKeyF12, term::kKeyEsc,
           term::kKeyEsc, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(
      snapshots_[0].Shows(" Lista de Empresas Cadastradas no Sistema "));
  EXPECT_EQ(snapshots_[1].Text(3, 1, 23), "CNPJ 11.222.333/0001-81");
  EXPECT_EQ(snapshots_[1].Text(4, 16, 14), "PADARIA ANTIGA");
}

TEST_F(CadempTest, EscAtThePromptLeavesAt25By80AndNaoWritesNothing) {
  Run("", {term::kKeyEsc});
  EXPECT_EQ(backend_->rows(), 25);
  EXPECT_EQ(backend_->cols(), 80);

  Run("", {kCnpj, term::kKeyEnter, "NOVA", term::kKeyPgDn, "N",
           // the form of the same company comes back, empty
           term::kKeyF12, term::kKeyEsc});
  EXPECT_EQ(LiveCompanies(), 0);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(3, 1, 23), "CNPJ 11.222.333/0001-81");
  EXPECT_EQ(snapshots_[0].Text(4, 16, 4), "    ");
}

TEST_F(CadempTest, ExistingCompanyInReturnModeIsChangedUnderTheRightsTests) {
  AddPadaria();
  // A number with nine local digits is shown whole and saved unchanged.
  Run(kCnpj, {term::kKeyF12, " NOVA", term::kKeyPgDn, term::kKeyF12, "S",
              term::kKeyEsc, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_EQ(snapshots_[0].Text(4, 16, 14), "PADARIA ANTIGA");
  EXPECT_EQ(snapshots_[0].Text(16, 51, 15), "(61) 99888-7777");
  EXPECT_TRUE(snapshots_[1].Shows("CONFIRMA A ALTERAÇÃO DESTES DADOS?"_cp));
  EXPECT_EQ(
      Bar(snapshots_[1]),
      "Sim, confirma; Não, volta para editar os dados; Deleta, apaga esta empresa"_cp);
  Row r = Company(kCnpj);
  EXPECT_EQ(FieldText(r, "RAZAO"), " NOVAIA ANTIGA");
  EXPECT_EQ(FieldText(r, "CELULAR"), "(61) 99888-7777");
  EXPECT_EQ(FieldText(r, "EMAIL1"), "a@b.com");
  EXPECT_EQ(backend_->cols(), 132);

  // A group without the change and delete rights: nothing is written.
  AddGroup("002", true, true, false, false, true);
  AddUser("002", "ZECA", "002");
  LogInAs("002");
  snapshots_.clear();
  Run(kCnpj,
      {"XX", term::kKeyPgDn, "S", term::kKeyF12,
       term::kKeyEnter,                                      // SIM: Negado
       term::kKeyPgDn, "D", term::kKeyF12, term::kKeyEnter,  // Deleta: Negado
       term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("Negado"));
  EXPECT_TRUE(snapshots_[0].Shows("Permissão de Alteração"_cp));
  EXPECT_TRUE(snapshots_[1].Shows("Permissão de Exclusão"_cp));
  EXPECT_EQ(FieldText(Company(kCnpj), "RAZAO"), " NOVAIA ANTIGA");
  EXPECT_EQ(LiveCompanies(), 1);

  // The supervisor deletes: the company goes, its partners stay, the lists
  // are not entered.
  LogInAs("001");
  AddRecord("SOCIOS", "SOC",
            {{"CNPJ", Value::Text(kCnpj)}, {"NOME", Value::Text("FULANO")}});
  Run(kCnpj, {term::kKeyPgDn, "D"});
  EXPECT_EQ(LiveCompanies(), 0);
  EXPECT_EQ(Live("SOCIOS").size(), 1u);
}

// The question over a registered company and what each answer leads to,
// from the consultation and from the menu: the title says whether a field
// was changed; Esc is "NÃO" (the stored values come back, nothing is
// written); after "SIM" the lists run, the specialities under their
// message; after "Deleta" from the menu the next pass finds the company
// gone.
TEST_F(CadempTest, EachAnswerToTheQuestionOfARegisteredCompany) {
  namespace rt = runtime::testing;
  const std::string editing =
      "Sim, confirma; Não, volta para editar os dados; Deleta, apaga esta empresa"_cp;
  struct Shown {
    std::string text;  // shown somewhere on the screen
    std::string bar;   // the message bar
  };
  struct Case {
    const char *name;
    std::string cnpj;  // CADEMP's argument
    std::vector<std::variant<std::string, int>> keys;
    std::vector<Shown> shown;  // one per F12
    bool kept;                 // the record stays as it was stored
  } cases[] = {
      {"untouched, SIM",
       kCnpj,
       {term::kKeyPgDn, term::kKeyF12, "S",
        // specialities, then partners
        term::kKeyF12, term::kKeyEsc, term::kKeyF12, term::kKeyEsc},
       {{"CONFIRMA ESTES DADOS?", editing},
        {"Grupos e Especialidades",
         "Tecle <Insert> para inserir, <Enter> editar, <Delete> apagar e <Esc> "
         "sair"},
        // the partners' own message gives way at once to the browser's
        // notice of a browse with hints
        {"Cadastro de Sócios "_cp,
         "OBSERVE AS DICAS DE PREENCHIMENTO DOS CAMPOS AQUI NESTA LINHA"}},
       true},
      {"changed, Esc",
       kCnpj,
       {"XX", term::kKeyPgDn, term::kKeyF12, term::kKeyEsc,
        // the form again, then Esc leaves it
        term::kKeyF12, term::kKeyEsc},
       {{"CONFIRMA A ALTERAÇÃO DESTES DADOS?"_cp, editing},
        {"RAZÃO SOCIAL.: PADARIA ANTIGA"_cp,
         "Dados desta empresa cadastrada podem ser editados"}},
       true},
      {"from the menu, Deleta",
       "",
       {kCnpj, term::kKeyEnter, term::kKeyPgDn, term::kKeyF12, "D",
        // the next pass: the same CNPJ, no longer registered
        term::kKeyF12, term::kKeyEsc},
       {{"CONFIRMA ESTES DADOS?", editing},
        {"CNPJ 11.222.333/0001-81", "Cadastre a empresa"}},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (LiveCompanies() == 0) AddPadaria();
    auto before = rt::LiveRecords(dir_, "CADASTRO");
    ASSERT_EQ(before.size(), 1u);
    snapshots_.clear();
    Run(c.cnpj, c.keys);
    ASSERT_EQ(snapshots_.size(), c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_TRUE(snapshots_[i].Shows(c.shown[i].text)) << i;
      EXPECT_EQ(Bar(snapshots_[i]), c.shown[i].bar) << i;
    }
    auto after = rt::LiveRecords(dir_, "CADASTRO");
    if (c.kept) {
      ASSERT_EQ(after.size(), 1u);
      EXPECT_TRUE(after[0].values == before[0].values);
    } else {
      EXPECT_TRUE(after.empty());
    }
  }
}

// Another station holds the company's record: the save waits with the
// in-use box, and Esc there gives the change up; the record stays as it was.
TEST_F(CadempTest, ARecordHeldByAnotherStationIsNotSavedAfterEsc) {
  AddPadaria();
  namespace rt = runtime::testing;
  auto before = rt::LiveRecords(dir_, "CADASTRO");
  ASSERT_EQ(before.size(), 1u);
  rt::OtherStation other(dir_ + "/CADASTRO.DBF", before[0].recno);
  Keys(" NOVA");
  Keys({term::kKeyPgDn});
  Keys("S");
  // The box, then Esc: timed after the lock's first attempts, which a key
  // typed ahead would cut short.
  const double t0 = base::Clock::Seconds();
  backend_->FeedKeyAt(t0 + 30, term::kKeyF12);
  backend_->FeedKeyAt(t0 + 31, term::kKeyEsc);
  // The specialities and partners lists, then the screen leaves.
  backend_->FeedKeyAt(t0 + 40, term::kKeyEsc);
  backend_->FeedKeyAt(t0 + 41, term::kKeyEsc);
  Cademp(kCnpj);
  term::testing::ExpectEveryKeyRead();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Espere ou volte mais tarde!"));
  auto after = rt::LiveRecords(dir_, "CADASTRO");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].values == before[0].values);
  EXPECT_EQ(FieldText(Company(kCnpj), "RAZAO"), "PADARIA ANTIGA");
}

TEST_F(CadempTest, WebFillCountsAsRegisteredAndNaoTakesItOut) {
  SetCnpjAll(true);
  Replies(
      {{"/office/11222333000181", testing::ReplyEntry(200, CompanyReply())}});
  // "NÃO": what the fill appended goes; the next pass finds the service
  // failing and shows the empty form.
  on_snapshot_ = [this] { Replies({}); };
  // The Esc that ends the failure's held note stays for the form, which
  // it leaves.
  Run(kCnpj, {term::kKeyF12, term::kKeyPgDn, "N", term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(4, 16, 23), "PADARIA PÃO QUENTE LTDA"_cp);
  EXPECT_EQ(LiveCompanies(), 0);
  EXPECT_TRUE(Live("SOCIOS").empty());
  EXPECT_EQ(ReadTable("SOCIOS").size(), 3u);

  // "SIM": the filled company is saved once, never appended again.
  ForgetSpentCredits();
  on_snapshot_ = nullptr;
  Replies(
      {{"/office/11222333000181", testing::ReplyEntry(200, CompanyReply())}});
  Run(kCnpj, {term::kKeyPgDn, "S", term::kKeyEsc, term::kKeyEsc});
  EXPECT_EQ(LiveCompanies(), 1);
  EXPECT_EQ(FieldText(Company(kCnpj), "CIDADE"), "São Paulo"_cp);
  EXPECT_EQ(Live("SOCIOS").size(), 3u);
}

// A company filled from the service and saved stays for good: "NÃO" at a
// later pass of the same call only shows the stored values again.
TEST_F(CadempTest, NaoAfterTheSavedWebFillKeepsTheCompany) {
  SetCnpjAll(true);
  Replies(
      {{"/office/11222333000181", testing::ReplyEntry(200, CompanyReply())}});
  Run("", {kCnpj, term::kKeyEnter, term::kKeyPgDn, "S", term::kKeyEsc,
           term::kKeyEsc,
           // the second pass (return mode): "NÃO"
           term::kKeyPgDn, "N",
           // the third pass shows the company as stored; Esc leaves
           term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(4, 16, 23), "PADARIA PÃO QUENTE LTDA"_cp);
  EXPECT_EQ(Bar(snapshots_[0]),
            "Dados desta empresa cadastrada podem ser editados");
  // One record, never deleted nor appended again, and one look-up.
  auto stored = runtime::testing::StoredRecords(dir_, "CADASTRO");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_FALSE(stored[0].deleted);
  EXPECT_EQ(FieldText(Company(kCnpj), "RAZAO"), "PADARIA PÃO QUENTE LTDA"_cp);
  EXPECT_EQ(ReadTable("SOCIOS").size(), 3u);
  EXPECT_EQ(Live("SOCIOS").size(), 3u);
  EXPECT_EQ(Requests().size(), 1u);
}

// With the look-up on, a registered company with an address is shown as
// stored and never asked of the service; once its address is blank it is
// refilled from the service.
TEST_F(CadempTest, WebFillOnlyForACompanyWithoutAddress) {
  SetCnpjAll(true);
  AddPadaria();
  Replies(
      {{"/office/11222333000181", testing::ReplyEntry(200, CompanyReply())}});
  Run(kCnpj, {term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(4, 16, 14), "PADARIA ANTIGA");
  EXPECT_EQ(FieldText(Company(kCnpj), "RAZAO"), "PADARIA ANTIGA");
  EXPECT_EQ(FieldText(Company(kCnpj), "ENDERECO"), "RUA VELHA, 1");

  ASSERT_TRUE(ui::AbreDbf("CADASTRO", "CRC"));
  dbf::WorkArea *crc = ui::TheWorkAreas().Find("CRC");
  ASSERT_TRUE(crc->SetOrder(0).ok());
  ASSERT_TRUE(crc->GoTop().ok());
  ASSERT_TRUE(crc->Lock().ok());
  ASSERT_TRUE(crc->PutField("ENDERECO", Value::Text("")).ok());
  ASSERT_TRUE(crc->Unlock().ok());
  ASSERT_TRUE(crc->Commit().ok());
  snapshots_.clear();
  Run(kCnpj, {term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(4, 16, 23), "PADARIA PÃO QUENTE LTDA"_cp);
  EXPECT_EQ(FieldText(Company(kCnpj), "RAZAO"), "PADARIA PÃO QUENTE LTDA"_cp);
}

// Why the service gave nothing stays on the message bar over the drawn
// form until a key (or a few seconds); then the form's own message.
TEST_F(CadempTest, AWebFailureStaysUntilAKey) {
  SetCnpjAll(true);
  Replies({{"/office/11222333000181",
            testing::ReplyEntry(503,
                                R"({"message":"Unavailable","code":503})")}});
  // Why the service gave nothing is held (ui::HoldMessage) until the first
  // key typed ahead, which the form reads with the rest.
  Run(kCnpj, {"padaria nova", term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(4, 1, 28), "RAZÃO SOCIAL.: PADARIA NOVA "_cp);
  EXPECT_EQ(Bar(snapshots_[0]), "Cadastre a empresa");
  EXPECT_EQ(LiveCompanies(), 0);
}

// A registered company without an address and the service failing: while
// the service's failure is held on the message bar, the whole form is up
// with its stored values, as the read then shows it.
TEST_F(CadempTest, WhileAWebFailureIsHeldTheFormShowsItsValues) {
  SetCnpjAll(true);
  AddCompany({{"CNPJ", Value::Text(kCnpj)},
              {"RAZAO", Value::Text("PADARIA ANTIGA")},
              {"FANTASIA", Value::Text("PANTIGA")},
              {"IESTADUAL", Value::Text("1234567")},
              {"BAIRRO", Value::Text("CENTRO")},
              {"CIDADE", Value::Text("BRASILIA")},
              {"UF", Value::Text("DF")},
              {"CEP", Value::Text("70000100")},
              {"NATUREZA", Value::Text("LTDA")},
              {"CAPITAL", Value::Number(1500, 2)},
              {"FUNDACAO", Value::FromDate(base::Date::FromYmd(1990, 2, 1))},
              {"CONTATO", Value::Text("JOAO")},
              {"CELULAR", Value::Text("(61) 99888-7777")},
              {"TELEFONE", Value::Text("(61) 2222-3333")},
              {"EMAIL1", Value::Text("a@b.com")},
              {"EMAIL2", Value::Text("c@d.com")}});
  Replies({{"/office/11222333000181",
            testing::ReplyEntry(503,
                                R"({"message":"Unavailable","code":503})")}});
  // The hold is the one wait of its length: the screen is taken there.
  backend_->WatchWaits([this](double seconds) {
    if (seconds == kFailureNoteSeconds) TakeSnapshot();
  });
  Run(kCnpj, {term::kKeyF12, term::kKeyEsc});
  backend_->WatchWaits(nullptr);
  ASSERT_EQ(snapshots_.size(), 2u);
  const auto &held = snapshots_[0];
  const auto &read = snapshots_[1];
  EXPECT_EQ(Bar(held), "Webservice fora do ar!");
  const char *expected[] = {
      "┌───────────────────┤ IDENTIFICAÇÃO E ENDEREÇO DA EMPRESA ├────────────────────┐",
      "│CNPJ 11.222.333/0001-81                                                       │",
      "│RAZÃO SOCIAL.: PADARIA ANTIGA                                                 │",
      "│FANTASIA.....: PANTIGA                                                        │",
      "│INSC.ESTADUAL: 1234567            INSC.MUNICIPAL                              │",
      "│ENDEREÇO                                          BAIRRO CENTRO               │",
      "│COMPL.                         CIDADE BRASILIA          UF DF  CEP 70.000-100 │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
      "┌────────────────────────────┤ PERFIL DA EMPRESA ├─────────────────────────────┐",
      "│NATUREZA JURÍDICA..: LTDA                                                     │",
      "│ATIVIDADE PRINCIPAL:                                                          │",
      "│CAPITAL SOCIAL.....:           1.500,00          FUNDAÇÃO: 01/02/90           │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
      "┌─────────────────────────────────┤ CONTATO ├──────────────────────────────────┐",
      "│PESSOA P/ CONTATO JOAO                    CELULAR (61) 99888-7777             │",
      "│TELEFONE (61) 2222-3333    FAX (  )     -                                     │",
      "│EMAIL a@b.com                             EMAIL c@d.com                       │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
  };
  for (int r = 2; r <= 19; ++r)
    EXPECT_EQ(base::Cp850ToUtf8(held.rows[r]), expected[r - 2]) << "row " << r;
  // Below the form, the lists; everything as the read shows it, colours
  // included, but the first field, which the read has put in edit.
  for (int r = 2; r <= 41; ++r) {
    EXPECT_EQ(held.rows[r], read.rows[r]) << "row " << r;
    for (int c = 0; c < 80; ++c) {
      if (r == 4 && c >= 16 && c < 56) continue;  // RAZAO in edit
      EXPECT_EQ(held.Colour(r, c), read.Colour(r, c)) << r << "," << c;
    }
  }
  EXPECT_EQ(Bar(read), "Dados desta empresa cadastrada podem ser editados");
}

TEST_F(CadempTest, InsertWalksOfTheLists) {
  AddPadaria();
  // Ins in the specialities, Esc at once: no row stays. Ins in the
  // partners: one row with what was typed.
  Run(kCnpj, {term::kKeyPgDn, "S", term::kKeyIns, term::kKeyEsc, term::kKeyEsc,
              term::kKeyIns, "fulano de tal", term::kKeyEnter, "SOCIO",
              term::kKeyEnter, term::kKeyEsc, term::kKeyEsc});
  EXPECT_TRUE(Live("ESPECIAL").empty());
  auto partners = Live("SOCIOS");
  ASSERT_EQ(partners.size(), 1u);
  EXPECT_EQ(FieldText(partners[0], "CNPJ"), kCnpj);
  EXPECT_EQ(FieldText(partners[0], "NOME"), "FULANO DE TAL");
  EXPECT_EQ(FieldText(partners[0], "FUNCAO"), "SOCIO");
  namespace rt = runtime::testing;
  auto stored = rt::LiveRecords(dir_, "SOCIOS");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(rt::RecordIs(
      stored[0],
      rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                 {{"CNPJ", kCnpj},
                  {"NOME", "FULANO DE TAL"},
                  {"FUNCAO", "SOCIO"},
                  {"CPF", ""},
                  {"IDADE", ""},
                  {"DESDE", base::Date()},
                  {"QUOTAS", 0},
                  {"SIGN", 0}})));

  // Ins in the partners left with Esc at once: no empty row.
  Run(kCnpj, {term::kKeyPgDn, "S", term::kKeyEsc, term::kKeyIns, term::kKeyEsc,
              term::kKeyEsc});
  EXPECT_EQ(Live("SOCIOS").size(), 1u);

  // Without the insert right neither list gets a row.
  AddGroup("002", true, false, true, true, true);
  AddUser("002", "ZECA", "002");
  LogInAs("002");
  Run(kCnpj, {term::kKeyPgDn, "S", term::kKeyIns, term::kKeyF12,
              term::kKeyEnter, term::kKeyEsc, term::kKeyIns, term::kKeyEnter,
              term::kKeyEsc, term::kKeyEsc});
  ASSERT_FALSE(snapshots_.empty());
  EXPECT_TRUE(snapshots_.back().Shows("Permissão de Inclusão"_cp));
  EXPECT_TRUE(Live("ESPECIAL").empty());
  EXPECT_EQ(Live("SOCIOS").size(), 1u);
}

// Insert in the partners list walks the columns from the first, each with
// its own hint on the message bar, and stores what was typed in each.
TEST_F(CadempTest, EachPartnerColumnIsEnteredWithItsHint) {
  AddPadaria();
  Run(kCnpj, {term::kKeyPgDn, "S", term::kKeyEsc, term::kKeyIns,
              term::kKeyF12, "fulano", term::kKeyEnter,
              term::kKeyF12, "socio", term::kKeyEnter,
              term::kKeyF12, "150301", term::kKeyEnter,
              term::kKeyF12, "12345678909", term::kKeyEnter,
              term::kKeyF12, "41-50", term::kKeyEnter,
              term::kKeyEsc});
  const char *hints[] = {
      "Nome do sócio conforme está no cartão do CNPJ",
      "Papel do sócio",
      "Data que assumiu o papel na empresa",
      "CPF do sócio",
      "Faixa etária do sócio, exemplo: 21-30, 31-40, 41-50, 51-60, 61-70, "
      "71-80",
  };
  ASSERT_EQ(snapshots_.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(base::Cp850ToUtf8(Bar(snapshots_[i])), hints[i]) << i;
  namespace rt = runtime::testing;
  auto stored = rt::LiveRecords(dir_, "SOCIOS");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(rt::RecordIs(
      stored[0],
      rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                 {{"CNPJ", kCnpj},
                  {"NOME", "FULANO"},
                  {"FUNCAO", "SOCIO"},
                  {"DESDE", base::Date::FromYmd(2001, 3, 15)},
                  {"CPF", "12345678909"},
                  {"IDADE", "41-50"},
                  {"QUOTAS", 0},
                  {"SIGN", 0}})));
}

TEST_F(CadempTest, SpecialitiesInsertKeepsAddingRowsUntilEsc) {
  AddPadaria();
  AddRecord(
      "GRUPOS", "GRP",
      {{"GRUPO", Value::Number(3)}, {"NOMEGRP", Value::Text("MATERIAIS")}});
  for (int sub : {7, 8}) {
    AddRecord("SUBGRUPO", "SGR",
              {{"GRUPO", Value::Number(3)},
               {"SUBGRUPO", Value::Number(sub)},
               {"NOMESGRP", Value::Text(sub == 7 ? "LIMPEZA" : "ESCRITORIO")}});
  }
  // Two rows typed, the third left with Esc at once; the list shows the
  // names of the group and the subgroup. The first row's group 9 does not
  // exist: the check says so, and "Sim" at "Pesquisa?" lists the groups,
  // where Enter picks 3. The second row's subgroup 9 is not one of the
  // group's: "Sim" lists the group's subgroups, where the second (8) is
  // picked.
  Run(kCnpj, {term::kKeyPgDn, "S", term::kKeyIns, "9", term::kKeyEnter,
              term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, "7",
              term::kKeyEnter, "3", term::kKeyEnter, "9", term::kKeyEnter,
              term::kKeyEnter, term::kKeyEnter, term::kKeyDown,
              term::kKeyEnter, term::kKeyEsc, term::kKeyF12, term::kKeyEsc,
              term::kKeyEsc});
  auto rows = Live("ESPECIAL");
  ASSERT_EQ(rows.size(), 2u);
  std::vector<std::string> pairs;
  for (const Row &r : rows)
    pairs.push_back(FieldText(r, "GRUPO") + "/" + FieldText(r, "SUBGRUPO"));
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::string>{"3.00/7.00", "3.00/8.00"}));
  namespace rt = runtime::testing;
  auto stored = rt::LiveRecords(dir_, "ESPECIAL");
  ASSERT_EQ(stored.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(rt::RecordIs(
        stored[i],
        rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                   {{"CNPJ", kCnpj},
                    {"GRUPO", 3},
                    {"SUBGRUPO", 7 + i},
                    {"SIGN", 0}})));
  }
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("LIMPEZA"));
  EXPECT_TRUE(snapshots_[0].Shows("ESCRITORIO"));
  EXPECT_TRUE(snapshots_[0].Shows("MATERIAIS"));
}

TEST_F(CadempTest, F6InsideTheFormComesBackToIt) {
  AddPadaria();
  RegisterCeis(expr::Interpreter::Get().registry());
  term::TheKeyboard().SetKey(term::kKeyF6, [](int) {
    (void)expr::Interpreter::Get().registry().Call("CEIS", {});
  });
  Run(kCnpj, {"XY", term::kKeyF12, term::kKeyF6, term::kKeyF12, term::kKeyEsc,
              term::kKeyF12, term::kKeyEsc});
  term::TheKeyboard().SetKey(term::kKeyF6, nullptr);
  ASSERT_EQ(snapshots_.size(), 3u);
  const auto &before = snapshots_[0], &inside = snapshots_[1],
             &after = snapshots_[2];
  EXPECT_EQ(before.Text(4, 16, 14), "XYDARIA ANTIGA");
  EXPECT_NE(inside.rows[19].find(" CONSULTA CONSOLIDADA PJ "),
            std::string::npos);
  for (int r = 0; r < before.screen_rows; ++r) {
    EXPECT_EQ(after.rows[r], before.rows[r]) << "row " << r;
    for (int c = 0; c < before.screen_cols; ++c)
      ASSERT_EQ(after.Colour(r, c), before.Colour(r, c)) << r << "," << c;
  }
  // Left with Esc in return mode: nothing was saved.
  EXPECT_EQ(FieldText(Company(kCnpj), "RAZAO"), "PADARIA ANTIGA");
}

// A registered company opened from the consultation: the three form
// windows with every label and stored value in its place, and the two lists
// below holding this company's specialities and partners only, in the
// order of group and subgroup, and of name.
TEST_F(CadempTest, TheWholeFormOfARegisteredCompany) {
  AddCompany({{"CNPJ", Value::Text(kCnpj)},
              {"RAZAO", Value::Text("PADARIA ANTIGA")},
              {"FANTASIA", Value::Text("PANTIGA")},
              {"IESTADUAL", Value::Text("1234567")},
              {"IMUNICIPAL", Value::Text("7654321")},
              {"ENDERECO", Value::Text("RUA VELHA, 1")},
              {"BAIRRO", Value::Text("CENTRO")},
              {"COMPLEMENT", Value::Text("SALA 2")},
              {"CIDADE", Value::Text("BRASILIA")},
              {"UF", Value::Text("DF")},
              {"CEP", Value::Text("70000100")},
              {"NATUREZA", Value::Text("LTDA")},
              {"ATIVIDADE", Value::Text("PADARIA")},
              {"CAPITAL", Value::Number(1500, 2)},
              {"FUNDACAO", Value::FromDate(base::Date::FromYmd(1990, 2, 1))},
              {"CONTATO", Value::Text("JOAO")},
              {"CELULAR", Value::Text("(61) 99888-7777")},
              {"TELEFONE", Value::Text("(61) 2222-3333")},
              {"FAX", Value::Text("(61) 5555-6666")},
              {"EMAIL1", Value::Text("a@b.com")},
              {"EMAIL2", Value::Text("c@d.com")}});
  AddRecord("GRUPOS", "GRP",
            {{"GRUPO", Value::Number(3)}, {"NOMEGRP", Value::Text("MATERIAIS")}});
  AddRecord("SUBGRUPO", "SGR",
            {{"GRUPO", Value::Number(3)},
             {"SUBGRUPO", Value::Number(7)},
             {"NOMESGRP", Value::Text("LIMPEZA")}});
  AddRecord("GRUPOS", "GRP",
            {{"GRUPO", Value::Number(5)}, {"NOMEGRP", Value::Text("SERVICOS")}});
  AddRecord("SUBGRUPO", "SGR",
            {{"GRUPO", Value::Number(5)},
             {"SUBGRUPO", Value::Number(1)},
             {"NOMESGRP", Value::Text("VIGILANCIA")}});
  // The company's own rows are written out of order (5/1 and SICRANO
  // first): the lists show them by group and subgroup, and by name.
  AddRecord("ESPECIAL", "ESP",
            {{"CNPJ", Value::Text(kCnpj)},
             {"GRUPO", Value::Number(5)},
             {"SUBGRUPO", Value::Number(1)}});
  AddRecord("SOCIOS", "SOC",
            {{"CNPJ", Value::Text(kCnpj)},
             {"NOME", Value::Text("SICRANO")},
             {"FUNCAO", Value::Text("ADMINISTRADOR")},
             {"DESDE", Value::FromDate(base::Date::FromYmd(2010, 6, 1))},
             {"CPF", Value::Text("98765432100")},
             {"IDADE", Value::Text("31-40")}});
  for (const char *cnpj : {kCnpj, "99888777000166"}) {
    bool own = std::string(cnpj) == kCnpj;
    AddRecord("ESPECIAL", "ESP",
              {{"CNPJ", Value::Text(cnpj)},
               {"GRUPO", Value::Number(own ? 3 : 4)},
               {"SUBGRUPO", Value::Number(own ? 7 : 1)}});
    AddRecord("SOCIOS", "SOC",
              {{"CNPJ", Value::Text(cnpj)},
               {"NOME", Value::Text(own ? "FULANO" : "BELTRANO")},
               {"FUNCAO", Value::Text("SOCIO")},
               {"DESDE", Value::FromDate(base::Date::FromYmd(2001, 3, 15))},
               {"CPF", Value::Text("12345678909")},
               {"IDADE", Value::Text("41-50")}});
  }
  Run(kCnpj, {term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto &form = snapshots_[0];
  const char *expected[] = {
      "┌───────────────────┤ IDENTIFICAÇÃO E ENDEREÇO DA EMPRESA ├────────────────────┐",
      "│CNPJ 11.222.333/0001-81                                                       │",
      "│RAZÃO SOCIAL.: PADARIA ANTIGA                                                 │",
      "│FANTASIA.....: PANTIGA                                                        │",
      "│INSC.ESTADUAL: 1234567            INSC.MUNICIPAL 7654321                      │",
      "│ENDEREÇO RUA VELHA, 1                             BAIRRO CENTRO               │",
      "│COMPL. SALA 2                  CIDADE BRASILIA          UF DF  CEP 70.000-100 │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
      "┌────────────────────────────┤ PERFIL DA EMPRESA ├─────────────────────────────┐",
      "│NATUREZA JURÍDICA..: LTDA                                                     │",
      "│ATIVIDADE PRINCIPAL: PADARIA                                                  │",
      "│CAPITAL SOCIAL.....:           1.500,00          FUNDAÇÃO: 01/02/90           │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
      "┌─────────────────────────────────┤ CONTATO ├──────────────────────────────────┐",
      "│PESSOA P/ CONTATO JOAO                    CELULAR (61) 99888-7777             │",
      "│TELEFONE (61) 2222-3333    FAX (61) 5555-6666                                 │",
      "│EMAIL a@b.com                             EMAIL c@d.com                       │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
      "┌─Grupos e Especialidades──────────────────────────────────────────────────────┐",
      "│GRP   Grupo                       SUB   Especialidade                         │",
      "│────┼───────────────────────────┼─────┼────────────────────────────────────   ┤",
      "│ 3  │ MATERIAIS                 │  7  │ LIMPEZA                               │",
      "│ 5  │ SERVICOS                  │  1  │ VIGILANCIA                            │",
      "│    │                           │     │                                       │",
      "│    │                           │     │                                       │",
      "└────┴───────────────────────────┴─────┴────────────────────────────────────   ┘",
      " Insere Deleta     <┘Edita           F3Filtro F4Ordem F5Congela/Desc. Esc Saída ",
      "┌─Cadastro de Sócios ──────────────────────────────────────────────────────────┐",
      "│NOME                   FUNÇÃO                DESDE      CPF           IDADE   │",
      "│─────────────────────┼─────────────────────┼──────────┼─────────────┼──────   ┤",
      "│FULANO               │ SOCIO               │ 15/03/01 │ 12345678909 │ 41-50   │",
      "│SICRANO              │ ADMINISTRADOR       │ 01/06/10 │ 98765432100 │ 31-40   │",
      "│                     │                     │          │             │         │",
      "│                     │                     │          │             │         │",
      "│                     │                     │          │             │         │",
      "│                     │                     │          │             │         │",
      "│                     │                     │          │             │         │",
      "│                     │                     │          │             │         │",
      "└─────────────────────┴─────────────────────┴──────────┴─────────────┴──────   ┘",
      " Insere Deleta     <┘Edita           F3Filtro F4Ordem F5Congela/Desc. Esc Saída ",
  };
  for (int r = 2; r <= 41; ++r)
    EXPECT_EQ(base::Cp850ToUtf8(form.rows[r]), expected[r - 2]) << "row " << r;
  EXPECT_EQ(Bar(form), "Dados desta empresa cadastrada podem ser editados");
}

// The form's five windows and the message that says whether the company is
// registered are up before the lists are filled in: while the specialities
// list draws its first row, the partners' window below it is still the
// bare window drawn with the form, and the message bar says what step 2
// found (a deleted company's specialities stay, so a company that is not
// registered may still have rows).
TEST_F(CadempTest, TheWindowsAndTheMessageAreUpWhileTheListsAreDrawn) {
  AddRecord("GRUPOS", "GRP",
            {{"GRUPO", Value::Number(3)}, {"NOMEGRP", Value::Text("MATERIAIS")}});
  AddRecord("ESPECIAL", "ESP",
            {{"CNPJ", Value::Text(kCnpj)},
             {"GRUPO", Value::Number(3)},
             {"SUBGRUPO", Value::Number(7)}});
  // SHOWGRP names the group of each specialities row as it is drawn.
  expr::Interpreter::Get().registry().Register(
      "SHOWGRP", [this](expr::Args a) -> Result<Value> {
        if (snapshots_.empty()) TakeSnapshot();
        return Value::Text(
            ShowGrp(a.empty() ? 0 : static_cast<int>(a[0].number())));
      });
  struct Case {
    bool registered;
    const char *message;
  } cases[] = {{false, "Cadastre a empresa"},
               {true, "Dados desta empresa cadastrada podem ser editados"}};
  for (const Case &c : cases) {
    if (c.registered) AddPadaria();
    snapshots_.clear();
    Run(kCnpj, {term::kKeyEsc});
    ASSERT_EQ(snapshots_.size(), 1u) << c.message;
    const auto &shown = snapshots_[0];
    EXPECT_EQ(Bar(shown), c.message);
    // Rows 29 to 40: the partners' window, every cell and colour.
    const std::string title = "┤ Cadastro de Sócios  ├";
    std::string dashes_left, dashes_right;
    for (int i = 0; i < 27; ++i) dashes_left += "─";
    for (int i = 0; i < 28; ++i) dashes_right += "─";
    std::string bottom;
    for (int i = 0; i < 78; ++i) bottom += "─";
    for (int r = 29; r <= 40; ++r) {
      std::string expected =
          r == 29   ? "┌" + dashes_left + title + dashes_right + "┐"
          : r == 40 ? "└" + bottom + "┘"
                    : "│" + std::string(78, ' ') + "│";
      EXPECT_EQ(base::Cp850ToUtf8(shown.Text(r, 0, 80)), expected)
          << c.message << " row " << r;
      for (int col = 0; col < 80; ++col)
        EXPECT_EQ(shown.Colour(r, col), "W+/BG") << r << "," << col;
    }
  }
}

// Run-time text may name INSGRP in a browse of the specialities while the
// company register is not open: there is no company to write for, the
// walk still runs, and Esc in its first cell leaves no row behind.
TEST_F(CadempTest, InsgrpWithoutTheCompanyRegisterOpen) {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  if (areas.Find("CRC") != nullptr) ASSERT_TRUE(areas.Close("CRC").ok());
  ASSERT_TRUE(ui::AbreDbf("ESPECIAL", "ESP"));
  ASSERT_TRUE(areas.SelectAlias("ESP").ok());
  ui::NavegarArgs a;
  a.top = 2, a.left = 0, a.bottom = 20, a.right = 79;
  a.titles = {"GRP", "SUB"};
  a.columns = {"GRUPO", "SUBGRUPO"};
  a.pictures = {"99", "99"};
  a.no_search = true;
  a.actions = {ui::MakeAction([](expr::Args args) {
                 (void)expr::Interpreter::Get().registry().Call(
                     "INSGRP", args);
               }),
               Value(), Value(), Value()};
  Keys({term::kKeyIns, term::kKeyEsc, term::kKeyEsc});
  ui::Navegar(a);
  term::testing::ExpectEveryKeyRead();
  // The row the walk appended was taken out again.
  auto stored = runtime::testing::StoredRecords(dir_, "ESPECIAL");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].deleted);
}

// The frame is drawn under the screen's own name.
TEST_F(CadempTest, TheFrameCarriesTheScreensName) {
  static std::vector<std::string> titles;
  titles.clear();
  expr::Interpreter::Get().registry().Register(
      "DESKTOP", [](expr::Args a) -> Result<Value> {
        titles.push_back(a.size() > 1 && a[1].is_text() ? a[1].text() : "");
        return Value();
      });
  Run("", {term::kKeyEsc});
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "CADASTRO DAS EMPRESAS (Cadastrar/editar/apagar)"}));
}

TEST_F(CadempTest, ShowSubNamesTheSubgroupOfTheRowsGroup) {
  AddRecord("SUBGRUPO", "SGR",
            {{"GRUPO", Value::Number(3)},
             {"SUBGRUPO", Value::Number(7)},
             {"NOMESGRP", Value::Text("MATERIAL DE LIMPEZA")}});
  AddRecord("ESPECIAL", "ESP",
            {{"CNPJ", Value::Text(kCnpj)},
             {"GRUPO", Value::Number(3)},
             {"SUBGRUPO", Value::Number(7)}});
  EXPECT_EQ(ShowSub(7), "MATERIAL DE LIMPEZA                ");
  std::string none = "NÃO CADASTRADO"_cp + std::string(21, ' ');
  EXPECT_EQ(ShowSub(8), none);
  EXPECT_EQ(none.size(), 35u);
}

}  // namespace
}  // namespace vendarim::companies
