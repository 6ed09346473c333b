// The opening of a tender process: the number proposal, the responsible of
// the procurement sector on a date, the sector of the first progress row,
// and the form itself driven through the headless screen on real tables.

#include <gtest/gtest.h>

#include "processes/cadastro_test_util.h"
#include "runtime/record_test_util.h"
#include "term/key_script_check.h"

namespace vendarim::processes::testing {
namespace {

using namespace vendarim::literals;
using base::Date;
using term::kKeyDown;
using term::kKeyEnter;
using term::kKeyEsc;
using term::kKeyF12;
using term::kKeyPgDn;

// ---- PROXPROC ---------------------------------------------------------------

struct Stored {
  const char* modality;
  const char* year;
  int number;
  const char* compl_;
  bool deleted;
};
struct ProxCase {
  const char* name;
  std::vector<Stored> stored;
  const char* expected;
};

class ProxProcTest : public CadastroTest,
                     public ::testing::WithParamInterface<ProxCase> {};

TEST_P(ProxProcTest, ProposesTheHighestNumberOfModalityAndYearPlusOne) {
  OpenProcessTables();
  for (const Stored& s : GetParam().stored)
    AddProcess(Modality(s.modality), s.year, s.number, s.compl_, s.deleted);
  dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
  ASSERT_TRUE(pro->SetOrder(0).ok());
  ASSERT_TRUE(pro->GoTop().ok());
  uint32_t before = pro->RecNo();
  EXPECT_EQ(ProxProc(Modality("PREGÃO ELETRÔNICO") + "2026"),
            GetParam().expected);
  EXPECT_EQ(pro->RecNo(), before);
  EXPECT_EQ(pro->OrdNumber(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxProcTest,
    ::testing::Values(ProxCase{"EmptyTable", {}, "  1"},
                      ProxCase{"EmptyYear",
                               {{"PREGÃO ELETRÔNICO", "2025", 7, " ", false},
                                {"DISPENSA", "2026", 4, " ", false}},
                               "  1"},
                      ProxCase{"ComplementLetters",
                               {{"PREGÃO ELETRÔNICO", "2026", 1, " ", false},
                                {"PREGÃO ELETRÔNICO", "2026", 2, "A", false},
                                {"PREGÃO ELETRÔNICO", "2026", 2, " ", false}},
                               "  3"},
                      ProxCase{"Gaps",
                               {{"PREGÃO ELETRÔNICO", "2026", 1, " ", false},
                                {"PREGÃO ELETRÔNICO", "2026", 11, " ", false},
                                {"PREGÃO ELETRÔNICO", "2027", 40, " ", false}},
                               " 12"},
                      ProxCase{"DeletedHighest",
                               {{"PREGÃO ELETRÔNICO", "2026", 1, " ", false},
                                {"PREGÃO ELETRÔNICO", "2026", 2, " ", false},
                                {"PREGÃO ELETRÔNICO", "2026", 3, " ", true}},
                               "  3"},
                      ProxCase{"LastNumberTaken",
                               {{"PREGÃO ELETRÔNICO", "2026", 998, " ", false},
                                {"PREGÃO ELETRÔNICO", "2026", 999, "B", false}},
                               ""}),
    [](const auto& info) { return info.param.name; });

// ---- RESP -------------------------------------------------------------------

struct RespCase {
  const char* name;
  Date date;
  const char* head;  // "" for none
};

class RespTest : public CadastroTest,
                 public ::testing::WithParamInterface<RespCase> {};

TEST_P(RespTest, TakesTheHeadWhoseTermHoldsTheDate) {
  OpenProcessTables();
  // Two terms with a gap in January 2023; the second is still running.
  AddHead("ANA PRIMEIRA", "11111111111", Date::FromYmd(2020, 1, 1),
          Date::FromYmd(2022, 12, 31));
  AddHead("BRUNO SEGUNDO", "22222222222", Date::FromYmd(2023, 2, 1));
  expr::Names& names = expr::Interpreter::Get().names();
  names.Assign("CRESPN", Value::Text("SOBRA"));
  names.Assign("CRESPC", Value::Text("SOBRA"));
  EXPECT_TRUE(Resp(GetParam().date));
  std::string head = GetParam().head;
  std::string cpf = head.empty()     ? ""
                    : head[0] == 'A' ? "11111111111"
                                     : "22222222222";
  head.resize(35, ' ');
  cpf.resize(11, ' ');
  EXPECT_EQ(names.Text("CRESPN"), head);
  EXPECT_EQ(names.Text("CRESPC"), cpf);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RespTest,
    ::testing::Values(
        RespCase{"BeforeTheFirstTerm", Date::FromYmd(2019, 12, 31), ""},
        RespCase{"FirstDayOfATerm", Date::FromYmd(2020, 1, 1), "ANA PRIMEIRA"},
        RespCase{"InsideAnEndedTerm", Date::FromYmd(2021, 6, 15),
                 "ANA PRIMEIRA"},
        RespCase{"LastDayOfATerm", Date::FromYmd(2022, 12, 31), "ANA PRIMEIRA"},
        RespCase{"BetweenTerms", Date::FromYmd(2023, 1, 15), ""},
        RespCase{"FirstDayOfTheRunningTerm", Date::FromYmd(2023, 2, 1),
                 "BRUNO SEGUNDO"},
        RespCase{"InsideTheRunningTerm", Date::FromYmd(2026, 5, 4),
                 "BRUNO SEGUNDO"},
        RespCase{"EmptyDate", Date(), ""}),
    [](const auto& info) { return info.param.name; });

// ---- SETORLIC ---------------------------------------------------------------

struct SetorCase {
  const char* name;
  const char* head;
  std::vector<int> keys;     // answers on screen
  const char* expected;      // sector
  const char* renamed_code;  // user whose NOME is the head's after it, "" none
};

class SetorLicTest : public CadastroTest,
                     public ::testing::WithParamInterface<SetorCase> {};

TEST_P(SetorLicTest, FindsTheHeadAmongTheUsersByNameOrConfirmedFirstName) {
  OpenProcessTables();
  SetUserField("001", "LOTACAO", "SUPERVISAO");
  AddNamedUser("002", "JOSE", "JOSE ALMEIDA", "COMPRAS");
  AddNamedUser("003", "JOSEF", "JOSEFA LIMA", "ALMOXARIFADO");
  AddNamedUser("004", "MARIA", "MARIA SOUZA", "LICITACAO");
  AddNamedUser("005", "MARIAC", "MARIA COSTA", "CONTRATOS");
  AddNamedUser("006", "JO", "JO SILVA", "PROTOCOLO");
  AddNamedUser("007", "JOC", "JO COSTA", "PATRIMONIO");
  AddHead("CARLOS ANTIGO", "", Date::FromYmd(2019, 1, 1),
          Date::FromYmd(2019, 12, 31));
  AddHead(GetParam().head, "", Date::FromYmd(2024, 1, 1));
  ASSERT_TRUE(ui::AbreDbf(std::string(schema::kUsersTable), "US"));
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  ASSERT_TRUE(us->SetOrder("CODIGO").ok());
  ASSERT_TRUE(us->Seek(Value::Text("001")).ok());

  backend_->FeedKeys(GetParam().keys);
  std::string sector = SetorLic();
  term::testing::ExpectEveryKeyRead();

  std::string expected = GetParam().expected;
  expected.resize(15, ' ');
  EXPECT_EQ(sector, expected);
  EXPECT_EQ(us->OrdName(), "CODIGO");
  EXPECT_EQ(us->GetField("CODIGO")->text(), "001");
  std::string head = GetParam().head;
  head.resize(35, ' ');
  for (const Row& r : Live(std::string(schema::kUsersTable))) {
    std::string code = r.Get("CODIGO").text();
    bool renamed = r.Get("NOME").text() == head;
    EXPECT_EQ(renamed, code == GetParam().renamed_code) << code;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetorLicTest,
    ::testing::Values(
        // The head's full name is a user's name: no question, no write.
        SetorCase{"FullName", "MARIA SOUZA", {}, "LICITACAO", "004"},
        // One user has the first name: asked, and only "Sim" renames him.
        SetorCase{"OneFirstNameConfirmed",
                  "JOSE ALMEIDA NETO",
                  {'S'},
                  "COMPRAS",
                  "002"},
        SetorCase{"OneFirstNameRefused",
                  "JOSE ALMEIDA NETO",
                  {'N'},
                  "SUPERVISAO",
                  ""},
        SetorCase{"OneFirstNameEsc",
                  "JOSE ALMEIDA NETO",
                  {kKeyEsc},
                  "SUPERVISAO",
                  ""},
        // Two users share the first name: the alert, the list, the pick and
        // its confirmation.
        SetorCase{"TwoFirstNamesPickSecond",
                  "MARIA DE FATIMA",
                  {kKeyEnter, kKeyDown, kKeyEnter, 'S'},
                  "LICITACAO",
                  "004"},
        SetorCase{"TwoFirstNamesRefusedThenEsc",
                  "MARIA DE FATIMA",
                  {kKeyEnter, kKeyEnter, 'N', kKeyEsc},
                  "SUPERVISAO",
                  ""},
        // A first word of two letters takes the next word too.
        SetorCase{
            "ShortFirstWord", "JO SILVA PEREIRA", {'S'}, "PROTOCOLO", "006"},
        SetorCase{"NobodyByThatName", "PEDRO NINGUEM", {}, "SUPERVISAO", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(CadastroTest, SetorLicListsEveryUserWithTheFirstName) {
  OpenProcessTables();
  AddNamedUser("004", "MARIA", "MARIA SOUZA", "LICITACAO");
  AddNamedUser("005", "MARIAC", "MARIA COSTA", "CONTRATOS");
  AddHead("MARIA DE FATIMA", "", Date::FromYmd(2024, 1, 1));
  ASSERT_TRUE(ui::AbreDbf(std::string(schema::kUsersTable), "US"));
  Keys({kKeyEnter, kKeyF12, kKeyEsc});
  SetorLic();
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  EXPECT_EQ(base::AllTrim(s.Text(14, 2, 76)),
            "┌─────────┤ Quem é a pessoa responsável pelo setor de licitação? "
            "├─────────┐"_cp);
  EXPECT_EQ(s.Text(15, 3, 74),
            "Cód│Usuário(a)│               Nome                │     Cargo     "
            "│Lotação"_cp);
  EXPECT_EQ(s.Colour(15, 3), "W+/B");
  EXPECT_EQ(s.Text(16, 3, 67),
            "005│MARIAC    │MARIA COSTA                        │               "
            "│"_cp);
  EXPECT_EQ(s.Text(17, 3, 67),
            "004│MARIA     │MARIA SOUZA                        │               "
            "│"_cp);
  EXPECT_EQ(base::AllTrim(s.Text(24, 0, 80)),
            "Informe quem é a pessoa responsável pelo setor de licitação dessa "
            "lista"_cp);
}

// ---- The form -------------------------------------------------------------

// Read 1 of a PREGÃO ELETRÔNICO (price registration answered S), read 2 as
// proposed.
// The price-registration answer typed in lower case: it is stored in
// capitals.
std::vector<int> PregaoReads12() {
  return {'P',       'P',       kKeyEnter, kKeyEnter, kKeyEnter,
          's',       kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter,
          kKeyEnter, kKeyEnter, kKeyEnter};
}

void Dump(const shell::testing::Snapshot& s) {
  for (int r = 0; r < s.screen_rows; ++r)
    std::printf("%2d|%s|\n", r, base::Cp850ToUtf8(s.rows[r]).c_str());
}

// Rows of a snapshot against their expected texts (UTF-8).
void ExpectRows(const shell::testing::Snapshot& s,
                const std::vector<std::pair<int, const char*>>& golden) {
  for (const auto& [row, text] : golden)
    EXPECT_EQ(base::Cp850ToUtf8(s.Text(row, 0, 80)), text) << "row " << row;
}

TEST_F(CadastroTest, OpeningWritesTheProcessAndItsFirstProgressRow) {
  SetUserField("001", "LOTACAO", "CPL");
  AddActivity(1, "MATERIAL DE CONSUMO", 1, "PAPELARIA");
  // Every text field of read 3 typed (the codes in lower case): each
  // one reaches its own field of the record.
  std::vector<int> read3 = Type("123452026") + std::vector<int>{kKeyEnter} +
                           Type("432102025") + std::vector<int>{kKeyEnter};
  for (const char* typed :
       {"GERENCIA", "2026ne0001", "pi123", "339030", "ps456", "339039"})
    read3 = read3 + Type(typed) + std::vector<int>{kKeyEnter};
  read3 =
      read3 +
      Type("CANETAS AZUIS") +
      // Estimate 1.500,00; quantity and definition as they are; no
      // lots (typed in lower case); group 01, subgroup 01; the contract guarantee checked.
      std::vector<int>{kKeyEnter, '1',       '5',       '0',       '0',
                       '0',       '0',       kKeyEnter, kKeyEnter, kKeyEnter,
                       'n',       kKeyEnter, '0',       '1',       kKeyEnter,
                       '0',       '1',       kKeyEnter, ' ',       kKeyEnter};
  RunCadastro(PregaoReads12() + read3 +
              std::vector<int>{kKeyF12, 'S', kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 2u);
  if (getenv("VENDARIM_DUMP")) {
    Dump(snapshots_[0]);
    Dump(snapshots_[1]);
  }
  // The whole form at the confirmation, 43 rows; the lots browse drawn
  // over the process key (no lots yet: no row, not even a blank one)
  // under the confirmation box.
  // clang-format off
  ExpectRows(snapshots_[0], {
      {2, "┌─PROCESSO DE LICITAÇÃO────────────────────────────────────────────────────────┐"},
      {3, "│  ModalidadePREGÃO ELETRÔNICO      TipoMENOR PREÇO            NACIONAL     │"},
      {4, "│ SRP?S   DisputaN/A             Ano: 2026 Nº  1   Início: 04/05/26 Imediata?N│"},
      {5, "└──────────────────────────────────────────────────────────────────────────────┘"},
      {6, "┌─PROCESSO ADMINISTRATIVO──────────────────────────────────────────────────────┐"},
      {7, "│ Nº 12345/2026      Protocolo 43210/2025 Requerente: GERENCIA                 │"},
      {8, "└──────────────────────────────────────────────────────────────────────────────┘"},
      {9, "┌─DOTAÇÃO ORÇAMENTÁRIA─────────────────────────────────────────────────────────┐"},
      {10, "│ Pré-empenho: 2026NE0001   PI: PI123      ND: 339030 PI: PS456      ND: 339039│"},
      {11, "└──────────────────────────────────────────────────────────────────────────────┘"},
      {12, "┌─OBJETO───────────────────────────────────────────────────────────────────────┐"},
      {13, "│ Descrição: CANETAS AZUIS                                                     │"},
      {14, "│ Valor estimado: R$      1.500,00 Qtd.      1 MATERIAL  LOTES? (S/N) N       │"},
      {15, "│┌─Lotes da licitação─────────────────────────────────────────────────────────┐│"},
      {16, "││Lote   Descrição do objeto         Qtd.         R$ ESTIMADO    DEFINIÇÃO    ││"},
      {17, "││─────┼───────────────────────────┼────────────┼──────────────┼──────────    ┤│"},
      {18, "││     │                           │            │              │              ││"},
      {19, "││     │               ╔═══════════════════════════════╗       │              ││"},
      {20, "││     │               ║        CONFIRMA DADOS?        ║       │              ││"},
      {21, "│└─────┴───────────────║                               ║───────┴──────────    ┘│"},
      {22, " Insere Deleta     <┘Ed║  Sim    Não    Aborta    Sai  ║Congela/Desc. Esc Saída "},
      {23, "┌─ESPECIALIDADE────────╚═══════════════════════════════╝───────────────────────┐"},
      {26, "└──────────────────────────────────────────────────────────────────────────────┘"},
      {27, "┌─EXIGÊNCIA DE GARANTIA────────────────────────────────────────────────────────┐"},
      {28, "│ [ ] Proposta/Participação                                                    │"},
      {29, "│ [X] Contrato                                                                 │"},
      {30, "└──────────────────────────────────────────────────────────────────────────────┘"},
      {41, "Exercício 2026                                  [F1]=Help [F6]=CEIS [ESC]=Sair  "},
      {42, "         Sim=Grava. Não=Corrige. Aborta=Descarta. Sai=sai do cadastro.          "},
  });
  // clang-format on
  // The activity group's and subgroup's names, written by their checks.
  EXPECT_NE(snapshots_[0].rows[24].find("MATERIAL DE CONSUMO"),
            std::string::npos);
  EXPECT_NE(snapshots_[0].rows[25].find("PAPELARIA"), std::string::npos);
  EXPECT_EQ(snapshots_[0].screen_rows, 43);
  EXPECT_EQ(snapshots_[0].Colour(42, 0), "W+/BG");
  EXPECT_EQ(snapshots_[0].Colour(14, 58), "W+/W");
  EXPECT_EQ(snapshots_[0].Colour(14, 71), "W+/BG");
  EXPECT_EQ(snapshots_[0].Colour(24, 2), "W+/W");
  EXPECT_EQ(snapshots_[0].Colour(24, 17), "W+/BG");
  // The same screen whole, with the colour of every cell.
  ExpectScreenGolden(snapshots_[0], "cadastro_confirmation");
  // After the save: a new empty form in read 1.
  // clang-format off
  ExpectRows(snapshots_[1], {
      {2, "┌─PROCESSO DE LICITAÇÃO────────────────────────────────────────────────────────┐"},
      {3, "│  ModalidadeDISPENSA               TipoMENOR PREÇO            NACIONAL     │"},
      {4, "│ SRP?N   DisputaN/A             Ano: 2026                                    │"},
      {5, "└──────────────────────────────────────────────────────────────────────────────┘"},
      {42, "Selecione a modalidade, use o <ESPAÇO>, cursor e <ENTER>.                       "},
  });
  // clang-format on
  EXPECT_EQ(snapshots_[1].Colour(42, 0), "W+/BG");
  std::vector<Row> pro = Live("PROCESSO");
  ASSERT_EQ(pro.size(), 1u);
  const Row& p = pro[0];
  EXPECT_EQ(p.Get("MODALIDADE").text(), Modality("PREGÃO ELETRÔNICO"));
  EXPECT_EQ(p.Get("NUMERO").number(), 1);
  EXPECT_EQ(p.Get("ANO").text(), "2026");
  EXPECT_EQ(p.Get("COMPL").text(), " ");
  EXPECT_EQ(base::AllTrim(p.Get("TIPO").text()), "MENOR PREÇO"_cp);
  EXPECT_FALSE(p.Get("INTERNAC").logical());
  EXPECT_EQ(p.Get("SRP").text(), "S");
  EXPECT_EQ(base::AllTrim(p.Get("DISPUTA").text()), "N/A");
  EXPECT_EQ(p.Get("IMEDIATA").text(), "N");
  EXPECT_EQ(p.Get("PROCESSO").text(), "      123452026");
  EXPECT_EQ(p.Get("PROTOCOLO").text(), " 432102025");
  EXPECT_EQ(base::AllTrim(p.Get("REQUERENTE").text()), "GERENCIA");
  EXPECT_EQ(base::AllTrim(p.Get("OBJETO").text()), "CANETAS AZUIS");
  EXPECT_DOUBLE_EQ(p.Get("ESTIMADO").number(), 1500.0);
  EXPECT_EQ(p.Get("QUANTIDADE").number(), 1);
  EXPECT_EQ(p.Get("DEFINICAO").text(), "MATERIAL");
  EXPECT_EQ(p.Get("GRUPO").number(), 1);
  EXPECT_EQ(p.Get("SUBGRUPO").number(), 1);
  EXPECT_FALSE(p.Get("GRTPROP").logical());
  EXPECT_TRUE(p.Get("GRTCTR").logical());
  EXPECT_EQ(base::AllTrim(p.Get("FULCRO").text()), "");
  EXPECT_EQ(p.Get("INICIO").date(), Date::FromYmd(2026, 5, 4));
  EXPECT_EQ(p.Get("VALIDADE").number(), 60);
  EXPECT_EQ(p.Get("TRESULTADO").number(), 6);
  EXPECT_EQ(p.Get("SIGN").number(), 0);
  EXPECT_EQ(p.Get("LAST_USER").text(), "001");
  // Both records read back whole.
  namespace rt = runtime::testing;
  const Date today = Date::FromYmd(2026, 5, 4);
  auto stored_pro = rt::LiveRecords(dir_, "PROCESSO");
  ASSERT_EQ(stored_pro.size(), 1u);
  EXPECT_TRUE(rt::RecordIs(
      stored_pro[0],
      rt::Joined(rt::AuditStamp("001", today),
                 {{"MODALIDADE", "PREGÃO ELETRÔNICO"},
                  {"TIPO", "MENOR PREÇO"},
                  {"NUMERO", 1},
                  {"COMPL", ""},
                  {"ANO", "2026"},
                  {"INTERNAC", false},
                  {"SRP", "S"},
                  {"DISPUTA", "N/A"},
                  {"IMEDIATA", "N"},
                  {"PROCESSO", "      123452026"},
                  {"DPROCESSO", Date()},
                  {"PROTOCOLO", " 432102025"},
                  {"ESTIMADO", 1500},
                  {"OBJETO", "CANETAS AZUIS"},
                  {"DEFINICAO", "MATERIAL"},
                  {"FULCRO", ""},
                  {"PREEMPENHO", "2026NE0001"},
                  {"QUANTIDADE", 1},
                  {"REQUERENTE", "GERENCIA"},
                  {"PI", "PI123"},
                  {"PIPPS", "PS456"},
                  {"ND", "339030"},
                  {"NDPPS", "339039"},
                  {"CONTA", ""},
                  {"RUBRICA", ""},
                  {"GRUPO", 1},
                  {"SUBGRUPO", 1},
                  {"RESPNOME", ""},
                  {"RESPCPF", ""},
                  {"INICIO", today},
                  {"PUBLICACAO", Date()},
                  {"PUBLICACA2", Date()},
                  {"SESSAO", Date()},
                  {"SESSAOHORA", ""},
                  {"VALIDADE", 60},
                  {"CONTRATO", Date()},
                  {"EXTRATO", Date()},
                  {"FIM", Date()},
                  {"TRESULTADO", 6},
                  {"DRESULTADO", Date()},
                  {"GRTPROP", false},
                  {"GRTCTR", true},
                  {"PRIORIDADE", ""},
                  {"SIGN", 0}})));
  auto stored_pos = rt::LiveRecords(dir_, "POSICAO");
  ASSERT_EQ(stored_pos.size(), 1u);
  EXPECT_TRUE(rt::RecordIs(
      stored_pos[0],
      rt::Joined(rt::AuditStamp("001", today),
                 {{"MODALIDADE", "PREGÃO ELETRÔNICO"},
                  {"NUMERO", 1},
                  {"ANO", "2026"},
                  {"COMPL", ""},
                  {"DATA", today},
                  {"HORA", "10:00"},
                  {"HISTORICO", "AUTUAÇÃO DO PROCESSO LICITATÓRIO."},
                  {"LUGAR", "CPL"},
                  {"ARQUIVO", ""},
                  {"CONTATO", ""},
                  {"TELEFONE", ""},
                  {"SIGN", 0}})));

  std::vector<Row> pos = Live("POSICAO");
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].Get("MODALIDADE").text(), Modality("PREGÃO ELETRÔNICO"));
  EXPECT_EQ(pos[0].Get("NUMERO").number(), 1);
  EXPECT_EQ(pos[0].Get("DATA").date(), Date::FromYmd(2026, 5, 4));
  EXPECT_EQ(pos[0].Get("HORA").text(), "10:00");
  EXPECT_EQ(base::AllTrim(pos[0].Get("HISTORICO").text()),
            "AUTUAÇÃO DO PROCESSO LICITATÓRIO."_cp);
  EXPECT_EQ(base::AllTrim(pos[0].Get("LUGAR").text()), "CPL");
  EXPECT_EQ(term::TheScreen().Rows(), 25);
}

TEST_F(CadastroTest, WithoutTheInsertRightTheScreenSaysAccessDenied) {
  AddGroup("002", true, false, true, true, true);
  AddUser("002", "ZECA", "002");
  LogInAs("002");
  RunCadastro({kKeyF12, kKeyEnter, kKeyF12});
  ASSERT_GE(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("ACESSO NEGADO"));
  EXPECT_TRUE(snapshots_[1].Shows(
      "Você não tem permissão para entrar nessa área do sistema"_cp));
  EXPECT_EQ(term::TheScreen().Rows(), 25);
  EXPECT_TRUE(Live("PROCESSO").empty());
}

// The insert right alone, outside the supervisor group, opens the form.
TEST_F(CadastroTest, AnotherGroupWithTheInsertRightOpensTheForm) {
  AddGroup("002", false, true, false, false, false);
  AddUser("002", "ZECA", "002");
  LogInAs("002");
  RunCadastro({kKeyF12, kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_FALSE(snapshots_[0].Shows("ACESSO NEGADO"));
  EXPECT_TRUE(snapshots_[0].Shows("PROCESSO DE LICITAÇÃO"_cp));
  EXPECT_TRUE(Live("PROCESSO").empty());
  EXPECT_EQ(term::TheScreen().Rows(), 25);
}

TEST_F(CadastroTest, TheProposalRefusesWhenNumber999IsTaken) {
  OpenProcessTables();
  AddProcess(Modality("DISPENSA"), "2026", 999);
  RunCadastro({term::kKeyPgDn, kKeyF12, kKeyEnter, kKeyF12, kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(
      snapshots_[0].Shows("Não há número livre: esta modalidade já usou"_cp));
  // Back in read 1: the number field was never offered.
  EXPECT_EQ(snapshots_[1].Text(4, 44, 2), "  ");
  EXPECT_EQ(Live("PROCESSO").size(), 1u);
}

// Lots entered under the form's key, then the confirmation's answer.
struct AbandonCase {
  const char* name;
  std::vector<int> answer;
};

class AbandonTest : public CadastroTest,
                    public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(AbandonTest, LotsOfAGivenUpFormGo) {
  OpenProcessTables();
  std::string key = ProcessKey(Modality("DISPENSA"), "2026", 1, " ");
  // Left over by an opening of an older version that was given up.
  AddLot(key, 1, "ORFAO");
  std::vector<int> keys = {term::kKeyPgDn, term::kKeyPgDn};
  for (int i = 0; i < 12; ++i) keys.push_back(kKeyEnter);
  keys = keys + std::vector<int>{'S', kKeyEnter, term::kKeyIns, kKeyEnter} +
         Type("NOVO") +
         // Out of the lots; the empty group and subgroup say that there
         // are none, then both warnings.
         std::vector<int>{kKeyEnter, kKeyEsc,   kKeyEsc,   term::kKeyPgDn,
                          kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter,
                          kKeyEnter, kKeyF12} +
         GetParam().answer;
  RunCadastro(keys);
  ASSERT_GE(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("CONFIRMA DADOS?"));
  EXPECT_TRUE(Live("PROCESSO").empty());
  EXPECT_TRUE(Live("LOTES").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AbandonTest,
    ::testing::Values(AbandonCase{"Aborta", {'A', kKeyEsc}},
                      AbandonCase{"Sai",
                                  {term::kKeyRight, term::kKeyRight,
                                   term::kKeyRight, kKeyEnter}},
                      AbandonCase{"EscAtTheConfirmation", {kKeyEsc, kKeyEsc}},
                      AbandonCase{"NaoThenEscInRead1", {'N', kKeyEsc}}),
    [](const auto& info) { return info.param.name; });

TEST_F(CadastroTest, NaoThenAnotherComplementMovesAwayFromTheFirstKeysLots) {
  OpenProcessTables();
  std::vector<int> keys = {term::kKeyPgDn, term::kKeyPgDn};
  for (int i = 0; i < 12; ++i) keys.push_back(kKeyEnter);
  keys = keys + std::vector<int>{'S', kKeyEnter, term::kKeyIns, kKeyEnter} +
         Type("LOTE") +
         // Out of the lots; the empty group and subgroup say that there
         // are none, then both warnings.
         std::vector<int>{kKeyEnter, kKeyEsc,   kKeyEsc,   term::kKeyPgDn,
                          kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter,
                          kKeyEnter, kKeyF12,   'N'} +
         // Again: complement B this time, then save.
         std::vector<int>{term::kKeyPgDn, kKeyEnter,      'B',
                          kKeyEnter,      term::kKeyPgDn, term::kKeyPgDn,
                          kKeyEnter,      kKeyEnter,      'S',
                          term::kKeyPgDn, kKeyF12};
  keys.push_back(term::kKeyEsc);
  RunCadastro(keys);
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("CONFIRMA DADOS?"));
  std::vector<Row> pro = Live("PROCESSO");
  ASSERT_EQ(pro.size(), 1u);
  EXPECT_EQ(pro[0].Get("COMPL").text(), "B");
  // The first progress row carries the whole key, complement included.
  std::vector<Row> pos = Live("POSICAO");
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].Get("COMPL").text(), "B");
  EXPECT_TRUE(Live("LOTES").empty());
  // The next form proposes the complement just saved.
  EXPECT_EQ(snapshots_[1].Text(4, 49, 1), "B");
}

// The year and the number take digits only; the responsible's CPF of a
// direct contracting must pass the check digits.
struct EntryCase {
  const char* name;
  const char* cpf;
  bool refused;
};

class EntryTest : public CadastroTest,
                  public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, YearNumberAndCpfTakeOnlyWhatTheirPicturesAndCheckAllow) {
  AddActivity(1, "MATERIAL DE CONSUMO", 1, "PAPELARIA");
  std::vector<int> keys = {
      kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, 'A',
      '2',       '0',       'B',       '2',       '5',       kKeyEnter,
      'X',       '0',       '0',       '7',       kKeyEnter, term::kKeyPgDn};
  for (int i = 0; i < 13; ++i) keys.push_back(kKeyEnter);
  keys = keys + std::vector<int>{'0', '1', kKeyEnter, '0', '1', kKeyEnter};
  for (int i = 0; i < 4; ++i) keys.push_back(kKeyEnter);
  keys = keys + Type(GetParam().cpf) + std::vector<int>{kKeyEnter, kKeyF12};
  if (GetParam().refused) keys = keys + std::vector<int>{kKeyEnter, kKeyEsc};
  keys = keys + std::vector<int>{kKeyEnter, kKeyEnter, 'S', kKeyEsc};
  RunCadastro(keys);
  ASSERT_GE(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Shows("Digite um CPF válido!"_cp),
            GetParam().refused);
  std::vector<Row> pro = Live("PROCESSO");
  ASSERT_EQ(pro.size(), 1u);
  EXPECT_EQ(pro[0].Get("ANO").text(), "2025");
  EXPECT_EQ(pro[0].Get("NUMERO").number(), 7);
  EXPECT_EQ(pro[0].Get("RESPCPF").text(),
            GetParam().refused ? std::string(11, ' ') : GetParam().cpf);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryTest,
    ::testing::Values(EntryCase{"RightCpf", "12345678909", false},
                      EntryCase{"WrongCpf", "12345678901", true}),
    [](const auto& info) { return info.param.name; });

// Leaving the modality sets the price-registration answer the clerk finds
// on reaching it: blank for the modalities that must be answered, "N" for
// the others, again "N" when the modality is changed back.
// An answer left blank (the reads ended with PgDn before reaching it) is
// saved as "N".
struct SrpCase {
  const char* name;
  std::vector<int> choice;  // keys on the modality field
  const char* modality;     // shown, UTF-8
  const char* srp;
  const char* saved = nullptr;  // stored when the form is saved from here
};

class SrpTest : public CadastroTest,
                public ::testing::WithParamInterface<SrpCase> {};

TEST_P(SrpTest, TheModalitySetsThePriceRegistrationAnswer) {
  if (GetParam().saved != nullptr) {
    // Every read ended at once; both warnings; "Sim".
    RunCadastro(GetParam().choice +
                std::vector<int>{kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyEnter,
                                 kKeyEnter, 'S', kKeyEsc});
    std::vector<Row> pro = Live("PROCESSO");
    ASSERT_EQ(pro.size(), 1u);
    EXPECT_EQ(pro[0].Get("MODALIDADE").text(), Modality(GetParam().modality));
    EXPECT_EQ(pro[0].Get("SRP").text(), GetParam().saved);
    return;
  }
  // Past the modality, the type and the scope, to the answer.
  RunCadastro(GetParam().choice +
              std::vector<int>{kKeyEnter, kKeyEnter, kKeyEnter, kKeyF12,
                               kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(3, 13, 20), Modality(GetParam().modality));
  EXPECT_EQ(snapshots_[0].Text(4, 2, 5),
            std::string("SRP?") + GetParam().srp);
  EXPECT_TRUE(Live("PROCESSO").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SrpTest,
    ::testing::Values(
        SrpCase{"PregaoPresencial", {'P'}, "PREGÃO PRESENCIAL", " "},
        SrpCase{"PregaoEletronico", {'P', 'P'}, "PREGÃO ELETRÔNICO", " "},
        SrpCase{"Concorrencia", {'C', 'C'}, "CONCORRÊNCIA", " "},
        SrpCase{"Convite", {'C'}, "CONVITE", "N"},
        SrpCase{"AsProposed", {}, "DISPENSA", "N"},
        SrpCase{"PregaoThenDispensa",
                {'P', kKeyEnter, term::kKeyShiftTab, 'D'},
                "DISPENSA",
                "N"},
        SrpCase{"PregaoLeftBlankIsSavedAsN", {'P'}, "PREGÃO PRESENCIAL", " ",
                "N"}),
    [](const auto& info) { return info.param.name; });

// The form's values are the screen's own: a routine that called it finds
// its variables of the same names as it left them.
TEST_F(CadastroTest, TheFormsValuesAreItsOwn) {
  const std::vector<const char*> names = {
      "CLICITA",   "CTIPO",      "CANO",     "CCOMPL",   "CNUMERO",
      "CINTER",    "CSRP",       "CDISPUTA", "DINICIO",  "CIMEDIATA",
      "CPROCESSO", "CPROTOCOLO", "CREQUER",  "CPREEMP",  "CPI",
      "CND",       "CPIPPS",     "CNDPPS",   "COBJETO",  "NESTIMADO",
      "NQTD",      "CDEF",       "CLOTES",   "NGRUPO",   "NSUBGRUPO",
      "LGRTPROP",  "LGRTCTR",    "CFULCRO",  "NVALIDADE"};
  expr::Names& vars = expr::Interpreter::Get().names();
  expr::Names::PrivateFrame caller(vars);
  for (const char* n : names) caller.Declare(n, Value::Text("DO CHAMADOR"));
  // The form still starts from its own defaults.
  RunCadastro({kKeyF12, kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(3, 13, 20), Modality("DISPENSA"));
  EXPECT_EQ(snapshots_[0].Text(4, 34, 9), "Ano: 2026");
  for (const char* n : names)
    EXPECT_EQ(vars.Get(n), Value::Text("DO CHAMADOR")) << n;
}

TEST_F(CadastroTest, AnotherWorkingYearLeavesTheStartDateEmpty) {
  expr::Interpreter::Get().names().Assign("XANO", Value::Text("2025"));
  RunCadastro({term::kKeyPgDn, kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(4, 34, 9), "Ano: 2025");
  EXPECT_EQ(snapshots_[0].Text(4, 52, 16), "Início:   /  /  "_cp);
}

}  // namespace
}  // namespace vendarim::processes::testing
