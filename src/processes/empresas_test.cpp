// The result screen on real tables through the headless screen: the CNPJ
// reader, the column helpers CTR, DATA1, DT_NE, PARTCNPJ and CTRLIVRE, both
// column sets, and a participant entered with INSPARTS whose register
// record is filled from a replies server on 127.0.0.1.

#include "processes/empresas.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "companies/web_test_util.h"
#include "companies/webservice.h"
#include "expr/interpreter.h"
#include "shell/startup.h"
#include "runtime/installation_settings.h"
#include "runtime/vocabulary.h"
#include "peers/child.h"
#include "processes/cadastro.h"
#include "processes/consulta.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/screen_golden_test_util.h"
#include "ui/tables.h"
#include "ui/validar.h"

namespace vendarim::processes {
namespace {

using namespace vendarim::literals;
using expr::Value;
using shell::testing::Snapshot;

constexpr char kPadaria[] = "11222333000181";  // the replies server's company
constexpr char kOther[] = "11444777000161";

Value D(int y, int m, int d) {
  return Value::FromDate(base::Date::FromYmd(y, m, d));
}

std::string Modality(const char* utf8) {
  std::string m = base::Utf8ToCp850(utf8);
  m.resize(20, ' ');
  return m;
}

class EmpresasTest : public companies::testing::WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    auto& interp = expr::Interpreter::Get();
    runtime::BuildVocabularyLists(interp.names());
    interp.names().SetPublic("XANO", Value::Text("2026"));
    shell::RegisterMainRoutines(interp.registry());
    ui::RegisterBrowser(interp.registry());
    ui::RegisterValidation(interp.registry());
    tui::RegisterReadRoutines(interp.registry());
    ui::TheWorkAreas().RegisterFunctions(interp.registry());
    companies::RegisterCompanyWebService(interp.registry());
    RegisterCadastro(interp.registry());
    RegisterEmpresas(interp.registry());
    RegisterConsultaHelpers(interp.registry());
    ui::TheWorkAreas().set_temp_dir(dir_);
    tui::SetErrorHandler(
        [](const Status& s) { ADD_FAILURE() << s.ToString(); });
    for (auto [file, alias] : {std::pair{"PROCESSO", "PRO"},
                               {"EMPRESAS", "EMP"},
                               {"UNIDADE", "UG"}}) {
      ASSERT_TRUE(ui::AbreDbf(file, alias)) << file;
    }
    AddCompany({{"CNPJ", Value::Text(kOther)},
                {"RAZAO", Value::Text("OUTRA EMPRESA LTDA")},
                {"ENDERECO", Value::Text("RUA A, 1")}});
  }
  void TearDown() override {
    std::string dir = dir_;
    WebFixture::TearDown();
    std::filesystem::remove_all(dir);
  }

  void AddProcess(const char* modality, int number, const std::string& srp,
                  int status = 0, Value result_date = Value(),
                  const char* compl_ = " ") {
    AddRecord("PROCESSO", "PRO",
              {{"MODALIDADE", Value::Text(Modality(modality))},
               {"ANO", Value::Text("2026")},
               {"NUMERO", Value::Number(number)},
               {"COMPL", Value::Text(compl_)},
               {"TIPO", Value::Text("MENOR PREÇO"_cp)},
               {"DISPUTA", Value::Text("ABERTO")},
               {"SRP", Value::Text(srp)},
               {"OBJETO", Value::Text("COMPRA DE CANETAS AZUIS")},
               {"TRESULTADO", Value::Number(status)},
               {"DRESULTADO", result_date}});
  }
  void AddWinner(const char* modality, int number, const std::string& cnpj,
                 int item, double value,
                 std::vector<std::pair<std::string, Value>> more = {}) {
    std::vector<std::pair<std::string, Value>> fields = {
        {"MODALIDADE", Value::Text(Modality(modality))},
        {"ANO", Value::Text("2026")},
        {"NUMERO", Value::Number(number)},
        {"COMPL", Value::Text(" ")},
        {"CNPJ", Value::Text(cnpj)},
        {"ITEMLOTE", Value::Number(item)},
        {"CONTRATADO", Value::Number(value)}};
    fields.insert(fields.end(), more.begin(), more.end());
    AddRecord("EMPRESAS", "EMP", fields);
  }
  std::vector<Row> Live(const std::string& table) {
    std::vector<Row> out;
    for (auto& r : ReadTable(table))
      if (!r.deleted) out.push_back(r);
    return out;
  }
  void Run(std::vector<int> keys) {
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    Empresas();
    term::testing::ExpectEveryKeyRead();
  }
  static std::vector<int> Type(const std::string& text) {
    std::vector<int> out;
    for (unsigned char c : text) out.push_back(c);
    return out;
  }
  // The key of `modality` (its position in the list) number `number`.
  static std::vector<int> Key(int downs, const std::string& number) {
    std::vector<int> k(downs, term::kKeyDown);
    k.push_back(term::kKeyEnter);
    for (int c : Type(number)) k.push_back(c);
    k.insert(k.end(), {term::kKeyEnter, term::kKeyEnter, term::kKeyEnter});
    return k;
  }
  std::string Bar(const Snapshot& s) {
    std::string row = s.rows[s.screen_rows - 1];
    size_t b = row.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return row.substr(b, row.find_last_not_of(' ') - b + 1);
  }
  dbf::WorkArea* Area(const char* alias) {
    return ui::TheWorkAreas().Find(alias);
  }
  // Collects in held_ the message bar at every wait of a failure note's
  // length (the holds); the caller stops the watch.
  void WatchHolds() {
    held_.clear();
    backend_->WatchWaits([this](double seconds) {
      if (seconds == companies::kFailureNoteSeconds) {
        held_.push_back(Bar(Snapshot{{backend_->Text(backend_->rows() - 1)}, {}, 1, 80}));
      }
    });
  }
  std::vector<std::string> held_;
  // Types a winner row's cells ahead (see the tests that call it).
  void TypeAheadThroughAWinnerRow(size_t requests) {
    Replies({{"/office/11222333000181",
              companies::testing::ReplyEntry(
                  503, R"({"code": 503, "message": "Service Unavailable"})")}});
    AddProcess("DISPENSA", 6, "N", 6);
    AddWinner("DISPENSA", 6, kPadaria, 1, 100);
    std::vector<int> keys = Key(0, "6");
    keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter});  // status
    keys.insert(keys.end(), 4, term::kKeyRight);  // EMPENHO
    auto cell = [&](const std::string& typed) {
      keys.push_back(term::kKeyEnter);
      for (int k : Type(typed)) keys.push_back(k);
      keys.insert(keys.end(), {term::kKeyEnter, term::kKeyRight});
    };
    cell("020526");  // EMPENHO
    cell("ODC");     // ORDEM
    cell("00526");   // No.
    cell("100526");  // INÍCIO
    cell("01226");   // CONTRATO
    cell("311226");  // TÉRMINO
    cell("150526");  // PUB. EXTRATO
    keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
    WatchHolds();
    Run(keys);
    backend_->WatchWaits(nullptr);
    // One hold per edit, of the later message.
    EXPECT_EQ(held_, std::vector<std::string>(
                         7, "Acabaram os créditos do webservice."_cp));
    EXPECT_EQ(backend_->PendingKeys(), 0);
    EXPECT_EQ(Requests().size(), requests);
    std::vector<Row> rows = Live("EMPRESAS");
    ASSERT_EQ(rows.size(), 1u);
    std::map<std::string, std::string> got = Described(rows[0]);
    auto text = Padded;
    const std::map<std::string, std::string> want = {
        {"MODALIDADE", text(Modality("DISPENSA"), 20)},
        {"NUMERO", "6"},
        {"ANO", text("2026", 4)},
        {"COMPL", text(" ", 1)},
        {"EMPRESA", text("", 40)},
        {"CNPJ", text(kPadaria, 14)},
        {"ITEMLOTE", "1"},
        {"CONTRATADO", "100"},
        {"PROPOSTA", "0"},
        {"EXECUTADO", "0"},
          {"SIGN", "0"},
        {"DEXECUTADO", Value::FromDate(base::Date()).Describe()},
        {"CONTRATO", text("00526", 5)},
        {"TIPO", text("ODC", 3)},
        {"CTR", text("01226", 5)},
        {"EMPENHO", D(2026, 5, 2).Describe()},
        {"VIGEINI", D(2026, 5, 10).Describe()},
        {"VIGEFIM", D(2026, 12, 31).Describe()},
        {"EXTRATOCTR", D(2026, 5, 15).Describe()},
        {"LAST_USER", text(expr::Interpreter::Get().names().Text("XOPERADOR"), 3)},
        {"MUDANCA", Value::FromDate(base::Clock::Today()).Describe()},
    };
    EXPECT_EQ(got, want);
  }
  // Every field of a row read back, as Value::Describe() writes it, but the
  // network user and computer names, which depend on the machine.
  static std::map<std::string, std::string> Described(const Row& row) {
    std::map<std::string, std::string> out;
    for (const auto& [field, value] : row.values) {
      if (field != "REDEUSU" && field != "REDECOM") out[field] = value.Describe();
    }
    return out;
  }
  // A text field's value as the table stores it (padded to its width).
  static std::string Padded(std::string t, size_t width) {
    t.resize(width, ' ');
    return Value::Text(t).Describe();
  }
  // The whole record of a row of DISPENSA `number`/2026 entered with Ins
  // today by the logged-in user, holding a company, its item and its
  // contracted value and nothing else (as Described gives it).
  static std::map<std::string, std::string> EnteredRow(
      int number, const std::string& empresa, const std::string& cnpj,
      const std::string& item, const std::string& contracted) {
    const std::string empty_date = Value::FromDate(base::Date()).Describe();
    return {
        {"MODALIDADE", Padded(Modality("DISPENSA"), 20)},
        {"NUMERO", std::to_string(number)},
        {"ANO", Padded("2026", 4)},
        {"COMPL", Padded(" ", 1)},
        {"EMPRESA", Padded(empresa, 40)},
        {"CNPJ", Padded(cnpj, 14)},
        {"ITEMLOTE", item},
        {"CONTRATADO", contracted},
        {"PROPOSTA", "0"},
        {"EXECUTADO", "0"},
        {"SIGN", "0"},
        {"DEXECUTADO", empty_date},
        {"CONTRATO", Padded("", 5)},
        {"TIPO", Padded("", 3)},
        {"CTR", Padded("", 5)},
        {"EMPENHO", empty_date},
        {"VIGEINI", empty_date},
        {"VIGEFIM", empty_date},
        {"EXTRATOCTR", empty_date},
        {"LAST_USER",
         Padded(expr::Interpreter::Get().names().Text("XOPERADOR"), 3)},
        {"MUDANCA", Value::FromDate(base::Clock::Today()).Describe()},
    };
  }
  // Puts EMP and PRO on the first rows of the process key.
  void StandOn(const char* modality, int number) {
    std::string key = Modality(modality) + "2026" +
                      std::string(number < 10 ? "00" : "0") +
                      std::to_string(number) + " ";
    ASSERT_TRUE(Area("PRO")->SetOrder("PROC").ok());
    ASSERT_TRUE(Area("PRO")->Seek(Value::Text(key)).ok());
    ASSERT_TRUE(Area("PRO")->Found());
    ASSERT_TRUE(Area("EMP")->SetOrder("LICITACAO").ok());
    ASSERT_TRUE(Area("EMP")->Seek(Value::Text(key)).ok());
    ASSERT_TRUE(Area("EMP")->Found());
  }
};

// The digit-by-digit reader: its keys, the CNPJ it returns (nullopt for
// Esc) and the message bar it leaves (or the alert it shows).
TEST_F(EmpresasTest, CnpjReaderCases) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::optional<std::string> result;
    std::string shown;  // text on screen at F12 ("" for no check)
  };
  auto digits = [](const std::string& d) { return Type(d); };
  auto plus = [](std::vector<int> a, std::vector<int> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases = {
      {"fourteen digits", plus(digits(kOther), {term::kKeyEnter}), kOther, ""},
      {"prefix takes the register's company",
       plus(digits("114"), {term::kKeyF12, term::kKeyEnter}), kOther,
       "OUTRA EMPRESA LTDA. <Enter> para aceitar"},
      {"backspace drops the last digit",
       plus(digits("119"),
            plus({term::kKeyBackspace, term::kKeyF12},
                 plus(digits("444777000161"), {term::kKeyEnter}))),
       kOther, "OUTRA EMPRESA LTDA. <Enter> para aceitar"},
      {"unknown prefix says so",
       plus(digits("99"), {term::kKeyF12, term::kKeyEsc}), std::nullopt,
       "Essa empresa ainda não está cadastrada. Termine de digitar o CNPJ.."},
      {"other keys are ignored",
       plus({'x', '.'}, plus(digits(kOther), {term::kKeyEnter})), kOther, ""},
      {"fifteen digits refused",
       plus(digits(std::string(kOther) + "1"),
            {term::kKeyF12, term::kKeyEnter, term::kKeyEsc}),
       std::nullopt, "Digite um CNPJ válido!"},
      {"enter taking nothing refused",
       plus(digits("99"),
            {term::kKeyEnter, term::kKeyF12, term::kKeyEnter, term::kKeyEsc}),
       std::nullopt, "Digite um CNPJ válido!"},
      {"wrong check digits refused, then a right one",
       plus(digits("11444777000162"),
            plus({term::kKeyEnter, term::kKeyF12, term::kKeyEnter},
                 plus(digits(kPadaria), {term::kKeyEnter}))),
       kPadaria, "Digite um CNPJ válido!"},
  };
  ASSERT_TRUE(Area("CRC")->SetOrder(1).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshots_.clear();
    term::TheKeyboard().Clear();
    backend_->FeedKeys(c.keys);
    std::optional<std::string> got = ReadCnpj(10, 1);
    term::testing::ExpectEveryKeyRead();
    EXPECT_EQ(got, c.result);
    if (!c.shown.empty()) {
      ASSERT_FALSE(snapshots_.empty());
      EXPECT_TRUE(snapshots_[0].Shows(base::Utf8ToCp850(c.shown)))
          << Bar(snapshots_[0]);
    }
  }
}

TEST_F(EmpresasTest, CnpjPrefixIsShownCutAtTheFirstMissingDigit) {
  EXPECT_EQ(FormatCnpjPrefix(""), "");
  EXPECT_EQ(FormatCnpjPrefix("11"), "11");
  EXPECT_EQ(FormatCnpjPrefix("112"), "11.2");
  EXPECT_EQ(FormatCnpjPrefix("11222333"), "11.222.333");
  EXPECT_EQ(FormatCnpjPrefix("112223330001"), "11.222.333/0001");
  EXPECT_EQ(FormatCnpjPrefix(kPadaria), "11.222.333/0001-81");
}

TEST_F(EmpresasTest, OrderNumberCases) {
  struct Case {
    std::string buffer, stored;
  };
  for (const Case& c : std::vector<Case>{{" 12/26", "01226"},
                                         {"12 /26", "01226"},
                                         {"7  /25", "00725"},
                                         {"123/26", "12326"},
                                         {"   /26", "   26"},
                                         {"   /  ", "     "}}) {
    EXPECT_EQ(OrderNumber(c.buffer), c.stored) << c.buffer;
  }
  // CTR is a validation that always accepts and leaves the stored form in
  // the cell's value.
  expr::Names::PrivateFrame frame(expr::Interpreter::Get().names());
  frame.Declare("VVALOR", Value::Text(" 12/26"));
  std::vector<Value> args = {Value::Text(" 12/26")};
  auto r = expr::Interpreter::Get().registry().Call("CTR", expr::Args(args));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->logical());
  EXPECT_EQ(expr::Interpreter::Get().names().Text("VVALOR"), "01226");
}

TEST_F(EmpresasTest, ProposalModalities) {
  for (const char* m :
       {"PREGÃO PRESENCIAL", "PREGÃO ELETRÔNICO", "RDC PRESENCIAL",
        "RDC ELETRÔNICO", "LICITAÇÃO ELETRÔNICA"})
    EXPECT_TRUE(ProposalModality(Modality(m))) << m;
  for (const char* m : {"DISPENSA", "CONVITE", "CONCORRÊNCIA", "LEILÃO"})
    EXPECT_FALSE(ProposalModality(Modality(m))) << m;
}

// DATA1: accepted unless after the row's end; an accepted date sets the
// process's result date and REALIZADA; an empty one writes nothing.
TEST_F(EmpresasTest, Data1Cases) {
  struct Case {
    const char* name;
    Value end;          // the row's VIGEFIM
    Value result_date;  // the process's DRESULTADO before
    std::string typed;
    bool accepted;
    Value result_after;
    int status_after;
  };
  const std::vector<Case> cases = {
      {"date before the end", D(2026, 12, 31), Value::FromDate({}), "10/05/26",
       true, D(2026, 5, 10), 1},
      {"no end", Value::FromDate({}), Value::FromDate({}), "10/05/26", true,
       D(2026, 5, 10), 1},
      {"on the end day itself", D(2026, 5, 10), Value::FromDate({}),
       "10/05/26", true, D(2026, 5, 10), 1},
      {"the day after the end is refused", D(2026, 5, 9), Value::FromDate({}),
       "10/05/26", false, Value::FromDate({}), 6},
      {"after the end is refused", D(2026, 1, 31), Value::FromDate({}),
       "10/05/26", false, Value::FromDate({}), 6},
      {"empty date writes nothing", D(2026, 1, 31), Value::FromDate({}),
       "  /  /  ", true, Value::FromDate({}), 6},
      {"a result date already set is replaced", Value::FromDate({}),
       D(2026, 3, 1), "10/05/26", true, D(2026, 5, 10), 1},
  };
  int number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddProcess("DISPENSA", number, "N", 6, c.result_date);
    AddWinner("DISPENSA", number, kOther, 1, 100, {{"VIGEFIM", c.end}});
    StandOn("DISPENSA", number);
    EXPECT_EQ(Data1(c.typed), c.accepted);
    Row pro = Live("PROCESSO").back();
    EXPECT_EQ(pro.Get("DRESULTADO").date(), c.result_after.date());
    EXPECT_EQ(pro.Get("TRESULTADO").number(), c.status_after);
    ++number;
  }
}

TEST_F(EmpresasTest, DtNeAsksWhenTheStartIsBeforeTheCommitment) {
  AddProcess("PREGÃO ELETRÔNICO", 1, "N");
  AddWinner("PREGÃO ELETRÔNICO", 1, kOther, 1, 100,
            {{"EMPENHO", D(2026, 5, 10)}});
  StandOn("PREGÃO ELETRÔNICO", 1);
  // Not before: no question.
  EXPECT_TRUE(DtNe(base::Date::FromYmd(2026, 5, 10)));
  EXPECT_TRUE(DtNe(base::Date()));
  term::TheKeyboard().Clear();
  Keys({term::kKeyF12, 'N'});
  EXPECT_FALSE(DtNe(base::Date::FromYmd(2026, 5, 9)));
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Deu início antes do empenho?"_cp));
  EXPECT_TRUE(snapshots_[0].Shows(
      "ATENÇÃO: Normalmente o contrato só pode ser assinado depois de "
      "empenhado."_cp));
  Keys({term::kKeyF12});
  term::TheKeyboard().Inkey();
  EXPECT_EQ(Bar(snapshots_[1]), "Então, corrija a data, por favor."_cp);
  Keys({'S'});
  EXPECT_TRUE(DtNe(base::Date::FromYmd(2026, 5, 9)));
}

TEST_F(EmpresasTest, EditedCnpjNeedsFourteenDigitsAndRightCheckDigits) {
  Keys({term::kKeyF12, term::kKeyEnter});
  EXPECT_FALSE(PartCnpj("11.444.777/0001-6 "));
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Digite um CNPJ válido!"_cp));
  Keys({term::kKeyEnter});
  EXPECT_FALSE(PartCnpj("11.444.777/0001-62"));
  // A CPF in the CNPJ field passes the CPF check digits, but is no CNPJ.
  Keys({term::kKeyEnter});
  EXPECT_FALSE(PartCnpj("12.345.678/909 -  "));
  EXPECT_TRUE(PartCnpj("11.444.777/0001-61"));
}

TEST_F(EmpresasTest, ContractNumbersAreUniqueAmongWinnersAndPriceContracts) {
  AddProcess("DISPENSA", 1, "N");
  AddWinner("DISPENSA", 1, kOther, 1, 100, {{"CTR", Value::Text("00126")}});
  AddWinner("DISPENSA", 1, kPadaria, 2, 100, {{"CTR", Value::Text("00226")}});
  AddRecord("CONTRATOS", "CTR",
            {{"CTR", Value::Text("00526")}, {"ATA", Value::Text("00226")}});
  StandOn("DISPENSA", 1);  // on the first winner (item 1)
  EXPECT_TRUE(CtrFree("001/26")) << "its own number";
  EXPECT_TRUE(CtrFree("   /  "));
  EXPECT_TRUE(CtrFree("003/26"));
  struct Case {
    const char* typed;
  };
  for (const char* typed : {"002/26", "005/26"}) {
    SCOPED_TRACE(typed);
    snapshots_.clear();
    Keys({term::kKeyF12, term::kKeyEnter});
    EXPECT_FALSE(CtrFree(typed));
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(snapshots_[0].Shows("JÁ EXISTE!"_cp));
  }
  // The row stays where the browse had it.
  EXPECT_EQ(Area("EMP")->GetField("ITEMLOTE")->number(), 1);
}

// Both column sets: the proposal modalities' (with the supervisor's audit
// columns) and the others', with the price-registration titles.
TEST_F(EmpresasTest, ColumnSets) {
  ui::NavegarArgs pregao = ParticipantLists(true, false, true);
  EXPECT_EQ(pregao.titles,
            (std::vector<std::string>{
                "CNPJ", "RAZÃO SOCIAL "_cp, "ITEM/LOTE", "R$ PROPOSTA",
                "R$ CONTRATADO", "EMPENHO", "ORDEM", "No.", "INÍCIO"_cp,
                "CONTRATO", "TÉRMINO"_cp, "PUB. EXTRATO", "USUÁRIO/SISTEMA"_cp,
                "COMPUTADOR", "USUÁRIO/REDE"_cp, "MUDANÇA"_cp}));
  EXPECT_EQ(pregao.validations[8], "DT_NE(CTOD(getactive():buffer))");
  EXPECT_EQ(pregao.columns[12], "LAST_USER+' '+USER(LAST_USER)");
  EXPECT_EQ(pregao.conditions[4], "EMP->ITEMLOTE>0");
  ui::NavegarArgs srp = ParticipantLists(false, true, false);
  EXPECT_EQ(srp.titles,
            (std::vector<std::string>{"CNPJ", "RAZÃO SOCIAL"_cp, "ITEM/LOTE",
                                      "CONTRATADO R$", "EMPENHO", "ORDEM",
                                      "No.", "INÍCIO"_cp, "Nº Ata"_cp,
                                      "TÉRMINO"_cp, "PUB. EXTRATO"}));
  EXPECT_EQ(srp.validations[7], "DATA1(getactive():buffer)");
  EXPECT_EQ(srp.hints[8], "Número da Ata de Registro de Preços"_cp);
  EXPECT_EQ(srp.hints.size(), srp.titles.size());
  EXPECT_EQ(pregao.hints.size(), pregao.titles.size());
  EXPECT_EQ(ParticipantLists(false, false, true).columns[11],
            "LAST_USER+CHR(32)+USER(LAST_USER)");
}

// The screen over a PREGÃO process: key window, status, the browse's
// headings and rows in their order (item, then value from the highest).
TEST_F(EmpresasTest, ScreenOfAProposalProcess) {
  AddProcess("PREGÃO ELETRÔNICO", 4, "S", 1, D(2026, 6, 1));
  AddWinner("PREGÃO ELETRÔNICO", 4, kOther, 1, 100);
  AddWinner("PREGÃO ELETRÔNICO", 4, kOther, 1, 900);
  AddWinner("PREGÃO ELETRÔNICO", 4, kOther, 0, 0);
  AddWinner("DISPENSA", 4, kOther, 0, 0);
  LogInAs("001");
  std::vector<int> keys = {term::kKeyF12};
  for (int k : Key(6, "4")) keys.push_back(k);
  keys.insert(keys.end(),
              {term::kKeyF12, term::kKeyEnter, term::kKeyEnter, term::kKeyF12,
               term::kKeyRight, term::kKeyRight, term::kKeyRight,
               term::kKeyRight, term::kKeyF12, term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  ASSERT_EQ(snapshots_.size(), 4u);
  const Snapshot& key = snapshots_[0];
  EXPECT_EQ(key.Text(3, 2, 10), "Modalidade");
  EXPECT_EQ(key.Text(4, 1, 2), "Nº"_cp);
  EXPECT_EQ(Bar(key),
            "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA"_cp);
  const Snapshot& status = snapshots_[1];
  EXPECT_EQ(status.Text(4, 16, 3), "SRP");
  EXPECT_EQ(status.Text(3, 65, 12), "MENOR PREÇO"_cp + " ");
  EXPECT_EQ(status.Text(4, 65, 6), "ABERTO");
  EXPECT_EQ(status.Text(7, 1, 23), "COMPRA DE CANETAS AZUIS");
  EXPECT_EQ(status.Text(3, 43, 9), "REALIZADA");
  EXPECT_EQ(status.Text(4, 43, 13), "Data 01/06/26");
  EXPECT_TRUE(status.Shows("SITUAÇÃO"_cp));
  EXPECT_TRUE(status.Shows("Vencedor(es) e Participante(s)"));
  const Snapshot& browse = snapshots_[2];
  auto utf8 = [](const Snapshot& s, int r) {
    return base::Cp850ToUtf8(s.rows[r]);
  };
  EXPECT_EQ(utf8(browse, 9),
            "┌─Vencedor(es) e Participante(s)──────────────────────────────"
            "─────────────────┐");
  EXPECT_EQ(utf8(browse, 10),
            "│CNPJ                 RAZÃO SOCIAL                               "
            "ITEM/LOTE     │");
  // Rows of this process only: item 0 first, then item 1.
  EXPECT_EQ(utf8(browse, 12),
            "│11.444.777/0001-61 │ OUTRA EMPRESA LTDA                       │"
            "   0           │");
  EXPECT_EQ(utf8(browse, 13).substr(0, 70), utf8(browse, 12).substr(0, 70));
  EXPECT_NE(utf8(browse, 14).find("│   1 "), std::string::npos);
  EXPECT_EQ(browse.rows[15].find("11.444"), std::string::npos);
  // Within item 1 by contracted value from the highest.
  const Snapshot& values = snapshots_[3];
  EXPECT_NE(values.rows[13].find("900,00"), std::string::npos)
      << utf8(values, 13);
  EXPECT_NE(values.rows[14].find("100,00"), std::string::npos)
      << utf8(values, 14);
  EXPECT_NE(utf8(values, 10).find("R$ CONTRATADO"), std::string::npos)
      << utf8(values, 10);
}

// The status window read before the browse: what the clerk chose and typed
// is stored, the process record read back whole (stamped by the clerk who
// changed it); a read that changed nothing writes nothing, and Esc there
// goes on to the browse.
TEST_F(EmpresasTest, StatusWindowCases) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // at the status, then at the date
    std::optional<int> status;
    std::optional<Value> date;
  };
  const std::vector<Case> cases = {
      {"status and date", {'D', term::kKeyEnter, '1', '5', '0', '5', '2', '6',
                           term::kKeyEnter},
       3, D(2026, 5, 15)},
      {"the date alone",
       {term::kKeyEnter, '1', '5', '0', '5', '2', '6', term::kKeyEnter},
       std::nullopt, D(2026, 5, 15)},
      {"the status alone", {'F', term::kKeyEnter, term::kKeyEnter}, 2,
       std::nullopt},
      {"nothing changed", {term::kKeyEnter, term::kKeyEnter}, std::nullopt,
       std::nullopt},
      {"Esc", {term::kKeyEsc}, std::nullopt, std::nullopt},
  };
  int number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogInAs("001");
    AddProcess("DISPENSA", number, "N", 6, D(2026, 4, 1));
    std::map<std::string, std::string> want = Described(Live("PROCESSO").back());
    if (c.status || c.date) {
      want["LAST_USER"] = Padded("002", 3);
      if (c.status) want["TRESULTADO"] = Value::Number(*c.status).Describe();
      if (c.date) want["DRESULTADO"] = c.date->Describe();
    }
    LogInAs("002");
    std::vector<int> keys = Key(0, std::to_string(number));
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});  // browse, key
    Run(keys);
    EXPECT_EQ(Described(Live("PROCESSO").back()), want);
    ++number;
  }
}

// A winner's start date confirmed in the browse (DISPENSA: DATA1) sets
// the process to REALIZADA with that date, also over an earlier result.
TEST_F(EmpresasTest, WinnersStartDateSetsTheResult) {
  AddProcess("DISPENSA", 7, "N", 2, D(2026, 3, 1));
  AddWinner("DISPENSA", 7, kOther, 1, 100);
  std::vector<int> keys = Key(0, "7");
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter});  // status
  for (int i = 0; i < 7; ++i) keys.push_back(term::kKeyRight);  // INÍCIO
  keys.push_back(term::kKeyEnter);
  for (int c : Type("100526")) keys.push_back(c);
  keys.push_back(term::kKeyEnter);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  Row pro = Live("PROCESSO").back();
  EXPECT_EQ(pro.Get("DRESULTADO").date(), base::Date::FromYmd(2026, 5, 10));
  EXPECT_EQ(pro.Get("TRESULTADO").number(), 1);
  EXPECT_EQ(Live("EMPRESAS")[0].Get("VIGEINI").date(),
            base::Date::FromYmd(2026, 5, 10));
}

// The CNPJ cell of a new row waits for each digit without a time limit:
// digits typed slowly (a minute apart, by the clock) are all taken, and
// waiting makes no sound.
TEST_F(EmpresasTest, CnpjCellWaitsForSlowDigitsSilently) {
  AddProcess("DISPENSA", 8, "N", 6);
  std::vector<int> keys = Key(0, "8");
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter, term::kKeyIns});
  term::TheKeyboard().Clear();
  backend_->FeedKeys(keys);
  double at = base::Clock::Seconds();
  for (int c : Type(kOther)) backend_->FeedKeyAt(at += 60, c);
  backend_->FeedKeyAt(at += 60, term::kKeyEnter);
  backend_->FeedKeys(std::vector<int>(3, term::kKeyEsc));
  int bells = backend_->bells();
  Empresas();
  term::testing::ExpectEveryKeyRead();
  EXPECT_EQ(backend_->bells(), bells);
  std::vector<Row> rows = Live("EMPRESAS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Get("CNPJ").text(), kOther);
  EXPECT_EQ(FieldText(rows[0], "EMPRESA"), "OUTRA EMPRESA LTDA");
}

// A CNPJ the register lacks (CNPJALL off): the name is asked (an empty
// answer asks again), a register record is created, the row entered as a
// winner, and the winner without an address is fetched from the web.
TEST_F(EmpresasTest, InsertedWinnerIsRegisteredAndFetched) {
  Replies({{"/office/11222333000181",
            companies::testing::ReplyEntry(
                200, companies::testing::CompanyReply())}});
  AddProcess("DISPENSA", 2, "N", 6);
  LogInAs("001");
  std::vector<int> keys = Key(0, "2");
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter});  // status
  keys.push_back(term::kKeyIns);
  for (int c : Type(kPadaria)) keys.push_back(c);
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyF12});
  keys.push_back(term::kKeyEnter);  // an empty name is asked again
  for (int c : Type("PADARIA")) keys.push_back(c);
  keys.push_back(term::kKeyEnter);
  keys.insert(keys.end(),
              {'1', term::kKeyEnter, '5', '0', '0', '0', '0', term::kKeyEnter,
               term::kKeyEsc, term::kKeyF12, term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_EQ(Bar(snapshots_[0]),
            "Cadastre a Razão Social da empresa. Complete o cadastro dela "
            "depois."_cp);
  std::vector<Row> rows = Live("EMPRESAS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Get("CNPJ").text(), kPadaria);
  EXPECT_EQ(FieldText(rows[0], "EMPRESA"), "PADARIA");
  EXPECT_EQ(rows[0].Get("ITEMLOTE").number(), 1);
  EXPECT_EQ(rows[0].Get("CONTRATADO").number(), 500);
  EXPECT_EQ(rows[0].Get("MODALIDADE").text(), Modality("DISPENSA"));
  EXPECT_EQ(rows[0].Get("NUMERO").number(), 2);
  // The register record was created with the name, then completed by the
  // web look-up of the winner.
  Row company = Company(kPadaria);
  EXPECT_FALSE(FieldText(company, "ENDERECO").empty());
  ASSERT_EQ(Requests().size(), 1u);
}

// A participant the register lacks, with CNPJALL on: the company comes from
// the web service and names the row, no name is asked; the insert walk then
// stands on ITEM/LOTE with the browse as it was (CNPJ, name and item
// columns), and an item 0 ends the row as a participation.
TEST_F(EmpresasTest, ParticipantMissingFromTheRegisterIsFetchedWithCnpjAll) {
  Replies({{"/office/11222333000181",
            companies::testing::ReplyEntry(
                200, companies::testing::CompanyReply())}});
  dbf::WorkArea* ug = Area("UG");
  ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("UG").ok());
  ASSERT_TRUE(ug->GoTop().ok());
  ASSERT_TRUE(ui::LockReg());
  ASSERT_TRUE(ug->PutField("CNPJALL", Value::Logical(true)).ok());
  ASSERT_TRUE(ug->Unlock().ok());
  ASSERT_TRUE(ug->Commit().ok());
  AddProcess("DISPENSA", 2, "N", 6);
  std::vector<int> keys = Key(0, "2");
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter});  // status
  keys.push_back(term::kKeyIns);
  for (int c : Type(kPadaria)) keys.push_back(c);
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyF12, term::kKeyEnter,
                           term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  ASSERT_EQ(snapshots_.size(), 1u);
  const Snapshot& item = snapshots_[0];
  ui::testing::ExpectScreenGolden(
      std::string(VENDARIM_SOURCE_DIR) +
          "/src/processes/goldens/empresas_participant_item.txt",
      ui::testing::ScreenPicture(item.rows, item.colours, item.screen_cols));
  ASSERT_EQ(Requests().size(), 1u);
  std::vector<Row> rows = Live("EMPRESAS");
  ASSERT_EQ(rows.size(), 1u);
  const std::string name = FieldText(Company(kPadaria), "RAZAO");
  EXPECT_EQ(name, "PADARIA PÃO QUENTE LTDA"_cp);
  EXPECT_EQ(Described(rows[0]), EnteredRow(2, name, kPadaria, "0", "0"));
}

// The name prompt of an unregistered company can be left with Esc: no
// register record, the row keeps the process key only.
TEST_F(EmpresasTest, EscAtTheNamePrompt) {
  AddProcess("DISPENSA", 3, "N", 6);
  std::vector<int> keys = Key(0, "3");
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter, term::kKeyIns});
  for (int c : Type(kPadaria)) keys.push_back(c);
  keys.insert(keys.end(),
              {term::kKeyEnter, term::kKeyEsc, term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  std::vector<Row> rows = Live("EMPRESAS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(FieldText(rows[0], "CNPJ"), "");
  EXPECT_EQ(Live("CADASTRO").size(), 1u);  // only the fixture's company
  EXPECT_TRUE(Requests().empty());
}

// Editing a winner whose company has no register record looks it up on
// the web service, whatever CNPJALL says; a failed look-up keeps the row.
TEST_F(EmpresasTest, EditedWinnerWithoutDataIsLookedUp) {
  AddProcess("DISPENSA", 6, "N", 6);
  AddWinner("DISPENSA", 6, kPadaria, 1, 100);
  std::vector<int> keys = Key(0, "6");
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter, term::kKeyRight,
                           term::kKeyRight, term::kKeyEnter, '2',
                           term::kKeyEnter, term::kKeyF12,
                           // The Esc that ends the look-up's held message
                           // stays for the browse.
                           term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_NE(Requests()[0].line.find("/office/11222333000181"),
            std::string::npos);
  // The value typed after the stored 1 (numbers are typed from the right).
  EXPECT_EQ(Live("EMPRESAS")[0].Get("ITEMLOTE").number(), 12);
}

// A failed look-up of an edited winner: the note is held once per edit
// (the later message in place of the earlier), the key that ends it goes
// to the browse, and the next edit asks again. The hold itself is the
// window kit's (ui::HoldMessage).
TEST_F(EmpresasTest, FailedLookUpOfAnEditedWinnerStaysOnTheMessageBar) {
  Replies({{"/office/11222333000181",
            companies::testing::ReplyEntry(
                503, R"({"code": 503, "message": "Service Unavailable"})")}});
  AddProcess("DISPENSA", 6, "N", 6);
  AddWinner("DISPENSA", 6, kPadaria, 1, 100);
  std::vector<int> keys = Key(0, "6");
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter, term::kKeyRight,
                           term::kKeyRight, term::kKeyEnter, '2',
                           term::kKeyEnter});
  term::TheKeyboard().Clear();
  backend_->FeedKeys(keys);
  const double t0 = base::Clock::Seconds();
  // The retry, typed 4 seconds on, ends the first hold and is all taken.
  backend_->FeedKeyAt(t0 + 4, term::kKeyEnter);
  backend_->FeedKeys({'3', term::kKeyEnter, term::kKeyF12});
  backend_->FeedKeys({term::kKeyEsc, term::kKeyEsc});
  WatchHolds();
  Empresas();
  backend_->WatchWaits(nullptr);
  term::testing::ExpectEveryKeyRead();
  EXPECT_EQ(held_, std::vector<std::string>(
                       2, "Acabaram os créditos do webservice."_cp));
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_NE(Bar(snapshots_[0]), "Webservice fora do ar!");
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Live("EMPRESAS")[0].Get("ITEMLOTE").number(), 123);
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

// Keys typed ahead through a winner row whose company has no address:
// every cell edit runs the look-up and holds its note, and every cell the
// keys fill is stored (the whole record read back).
TEST_F(EmpresasTest, KeysTypedAheadThroughAWinnerRowAllLandWithoutAServiceKey) {
  runtime::InstallationSettings st = runtime::CurrentSettings();
  st.cnpj_key = "";
  runtime::SetCurrentSettings(st);
  TypeAheadThroughAWinnerRow(0);
}

TEST_F(EmpresasTest, KeysTypedAheadThroughAWinnerRowAllLandWhenTheServiceRefuses) {
  TypeAheadThroughAWinnerRow(7);
}

// Enter on the CNPJ cell of a winner or participant row: a number
// confirmed there is written together with its company's name (the
// register's, or the one asked for a company the register lacks), and Esc
// writes nothing. The whole record read back.
TEST_F(EmpresasTest, EnterOnTheCnpjCellWritesTheNameOfItsCompany) {
  const std::string padaria = "PADARIA PÃO QUENTE LTDA"_cp;
  struct Case {
    const char* name;
    int item;                // the row's item (0: a participant)
    std::vector<int> typed;  // from Enter on the cell
    std::string cnpj;        // the row's CNPJ after
    std::string empresa;     // the row's EMPRESA after
    bool stamped;            // the row written
  };
  auto digits = [](std::vector<int> keys, const std::string& d) {
    for (unsigned char c : d) keys.push_back(c);
    keys.push_back(term::kKeyEnter);
    return keys;
  };
  auto plus = [](std::vector<int> a, std::vector<int> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Padaria is in the register; 33.444.555/0001-81 is not until a case
  // names it.
  const std::string unknown = "33444555000181";
  AddCompany({{"CNPJ", Value::Text(kPadaria)},
              {"RAZAO", Value::Text(padaria)},
              {"ENDERECO", Value::Text("RUA B, 2")}});
  const std::vector<Case> cases = {
      {"a registered company", 1, digits({term::kKeyEnter}, kPadaria),
       kPadaria, padaria, true},
      {"the same number again mends a stale name", 1,
       {term::kKeyEnter, term::kKeyEnter}, kOther, "OUTRA EMPRESA LTDA", true},
      {"Esc in the cell", 1, {term::kKeyEnter, '1', term::kKeyEsc}, kOther,
       "NOME ANTIGO", false},
      {"Esc at the name prompt", 0,
       plus(digits({term::kKeyEnter}, unknown), {term::kKeyEsc}), kOther,
       "NOME ANTIGO", false},
      {"a company the register lacks is named", 0,
       digits(digits({term::kKeyEnter}, unknown), "NOVA EMPRESA"), unknown,
       "NOVA EMPRESA", true},
  };
  int number = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++number;
    AddProcess("DISPENSA", number, "N", 6);
    AddWinner("DISPENSA", number, kOther, c.item, c.item > 0 ? 100 : 0,
              {{"EMPRESA", Value::Text("NOME ANTIGO")},
               {"LAST_USER", Value::Text("999")}});
    std::map<std::string, std::string> want = Described(Live("EMPRESAS").back());
    std::vector<int> keys = Key(0, std::to_string(number));
    keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter});  // status
    keys.insert(keys.end(), c.typed.begin(), c.typed.end());
    keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
    Run(keys);
    if (c.stamped) {
      want["CNPJ"] = Padded(c.cnpj, 14);
      want["EMPRESA"] = Padded(c.empresa, 40);
      want["LAST_USER"] =
          Padded(expr::Interpreter::Get().names().Text("XOPERADOR"), 3);
      want["MUDANCA"] = Value::FromDate(base::Clock::Today()).Describe();
    }
    EXPECT_EQ(Described(Live("EMPRESAS").back()), want);
  }
  // The named company was registered with its name.
  EXPECT_EQ(FieldText(Company(unknown), "RAZAO"), "NOVA EMPRESA");
  EXPECT_TRUE(Requests().empty());
}

// Two stations on one new row: this one enters it (Ins, a CNPJ) and, while
// it fills the row's item and value, another station changes the row's
// CNPJ with Enter on the cell. The row ends with the other company's
// number and name beside what this station typed.
TEST_F(EmpresasTest, TwoStationsOnOneNewRowLeaveTheNameOfItsCnpj) {
  const std::string padaria = "PADARIA PÃO QUENTE LTDA"_cp;
  AddCompany({{"CNPJ", Value::Text(kPadaria)},
              {"RAZAO", Value::Text(padaria)},
              {"ENDERECO", Value::Text("RUA B, 2")}});
  AddProcess("DISPENSA", 9, "N", 6);
  testpeers::Child other;
  int other_status = -1;
  term::TheKeyboard().SetKey(term::kKeyF11, [&](int) {
    const pid_t pid = other.Fork();
    if (pid == 0) {
      (void)ui::TheWorkAreas().CloseAll();
      tui::SetErrorHandler([](const Status&) { _exit(3); });
      term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
      term::TheKeyboard().Clear();
      while (backend_->PendingKeys() > 0) term::TheKeyboard().Inkey();
      std::vector<int> keys = Key(0, "9");
      keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter,
                               term::kKeyEnter});  // status; the CNPJ cell
      for (int k : Type(kPadaria)) keys.push_back(k);
      keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEsc, term::kKeyEsc});
      backend_->FeedKeys(keys);
      const int starved = backend_->starved_reads();
      Empresas();
      (void)ui::TheWorkAreas().CloseAll();
      _exit(backend_->starved_reads() == starved ? 0 : 4);
    }
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::waitpid(pid, &other_status, 0), pid);
  });
  std::vector<int> keys = Key(0, "9");
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter, term::kKeyIns});
  for (int k : Type(kOther)) keys.push_back(k);
  keys.insert(keys.end(),
              {term::kKeyEnter, term::kKeyF11, '1', term::kKeyEnter, '5', '0',
               '0', '0', '0', term::kKeyEnter, term::kKeyEsc, term::kKeyEsc,
               term::kKeyEsc});
  Run(keys);
  term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
  ASSERT_TRUE(WIFEXITED(other_status)) << other_status;
  EXPECT_EQ(WEXITSTATUS(other_status), 0);
  std::vector<Row> rows = Live("EMPRESAS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Described(rows[0]), EnteredRow(9, padaria, kPadaria, "1", "500"));
}

// Esc at the CNPJ leaves the new row with the process key only, unlocked.
TEST_F(EmpresasTest, EscAtTheCnpjLeavesAnEmptyParticipant) {
  AddProcess("DISPENSA", 3, "N", 6);
  std::vector<int> keys = Key(0, "3");
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter, term::kKeyIns, '1',
                           '1', term::kKeyEsc, term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  std::vector<Row> rows = Live("EMPRESAS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(FieldText(rows[0], "CNPJ"), "");
  EXPECT_EQ(rows[0].Get("NUMERO").number(), 3);
  dbf::WorkArea* emp = Area("EMP");
  ASSERT_TRUE(emp->GoTop().ok());
  EXPECT_FALSE(emp->table().HoldsRecordLock(emp->RecNo()));
}

// The row Ins appends carries the whole process key: the complement of
// DISPENSA 003B, typed in lower case at the prompt, too.
TEST_F(EmpresasTest, InsertedRowCarriesTheProcessComplement) {
  AddProcess("DISPENSA", 3, "N", 6);
  AddProcess("DISPENSA", 3, "N", 6, Value(), "B");
  std::vector<int> keys = {term::kKeyEnter, '3',
                           term::kKeyEnter, 'b',
                           term::kKeyEnter, term::kKeyEnter,
                           term::kKeyEnter, term::kKeyEnter,
                           term::kKeyIns,   '1',
                           '1',             term::kKeyEsc,
                           term::kKeyEsc,   term::kKeyEsc};
  Run(keys);
  std::vector<Row> rows = Live("EMPRESAS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Get("NUMERO").number(), 3);
  EXPECT_EQ(rows[0].Get("COMPL").text(), "B");
}

// Ins starts the CNPJ entry under the hint of the column the cursor stands
// on: the first one when Ins is the browse's first key (not the browse's
// opening line), the third after two steps right.
TEST_F(EmpresasTest, InsShowsTheHintOfTheCurrentColumn) {
  struct Case {
    int rights;
    const char* hint;
  } cases[] = {
      {0, "Preencha o CNPJ do participante ou vencedor conforme as propostas "
          "dos licitantes"},
      {2, "Número do ítem ou do lote pertinente à contratação (>0) ou "
          "participação (=0)"},
  };
  AddProcess("DISPENSA", 3, "N", 6);
  for (const Case& c : cases) {
    snapshots_.clear();
    std::vector<int> keys = Key(0, "3");
    keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter});
    keys.insert(keys.end(), c.rights, term::kKeyRight);
    keys.push_back(term::kKeyIns);
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    // A minute later, while the entry waits for the first digit.
    double at = base::Clock::Seconds();
    backend_->FeedKeyAt(at + 60, term::kKeyF12);
    for (int i = 1; i <= 3; ++i)
      backend_->FeedKeyAt(at + 60 + i, term::kKeyEsc);
    Empresas();
    term::TheKeyboard().Clear();
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_EQ(Bar(snapshots_[0]), base::Utf8ToCp850(c.hint)) << c.rights;
  }
}

// A CNPJ refused for its length sounds one tone and says why.
TEST_F(EmpresasTest, AShortEditedCnpjSoundsOneTone) {
  Keys({term::kKeyF12, term::kKeyEnter});
  int bells = backend_->bells();
  EXPECT_FALSE(PartCnpj("11.444.777/0001-6 "));
  EXPECT_EQ(backend_->bells(), bells + 1);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Digite um CNPJ válido!"_cp));
}

}  // namespace
}  // namespace vendarim::processes
