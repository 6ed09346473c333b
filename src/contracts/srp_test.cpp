// SRP on real tables through the headless screen: the process and lot
// choice, the ata's number and validity filled in on the winner row, the
// contracts browse with its two footers, INSCT with LIMITECT, and the
// rows a walk left with Esc removes.

#include "contracts/srp.h"

#include <gtest/gtest.h>

#include <variant>

#include "base/clock.h"
#include "base/cp850.h"
#include "contracts/contract_tables_fixture.h"
#include "dbf/work_areas.h"
#include "reports/report_fields.h"
#include "runtime/record_test_util.h"
#include "term/keys.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using namespace vendarim::literals;
using reports::FieldDate;
using reports::FieldNumber;
using reports::FieldText;
using term::kKeyEnter;
using term::kKeyEsc;
using term::kKeyF12;
using term::kKeyIns;

class SrpTest : public testing::ContractTablesTest {
 protected:
  void SetUp() override {
    ContractTablesTest::SetUp();
    Orders();
  }
  void Process(const char* number) {
    Keys({kKeyEnter});  // DISPENSA, the first modality
    Keys(number);
    Keys({kKeyEnter, kKeyEnter, kKeyEnter});  // complement, year 2026
  }
  // The message bar without its centring blanks.
  static std::string Bar(const shell::testing::Snapshot& s) {
    const std::string& row = s.rows[s.screen_rows - 1];
    size_t b = row.find_first_not_of(' ');
    return b == std::string::npos
               ? ""
               : row.substr(b, row.find_last_not_of(' ') - b + 1);
  }
  // The contracts of a lot in file order: (number, quantity, value).
  std::vector<std::tuple<std::string, double, double>> ContractsOf(
      const std::string& ata) {
    std::vector<std::tuple<std::string, double, double>> out;
    EXPECT_TRUE(ui::AbreDbf("CONTRATOS", "CTR"));
    dbf::WorkArea* ctr = ui::TheWorkAreas().Find("CTR");
    (void)ctr->SetOrder(0);
    for (Status s = ctr->GoTop(); s.ok() && !ctr->Eof(); s = ctr->Skip())
      if (FieldText(ctr, "ATA") == ata)
        out.push_back({FieldText(ctr, "CTR"), FieldNumber(ctr, "QUANTIDADE"),
                       FieldNumber(ctr, "VALOR")});
    return out;
  }
};

TEST_F(SrpTest, TheLastUnitsOfAnAtaOf900For7) {
  Process("020");
  Keys({kKeyEnter});  // lot 001
  Keys({kKeyF12, kKeyIns});
  Keys("00926");
  Keys({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter});  // dates, quantity 0
  Keys("64286");
  Keys({kKeyEnter, kKeyF12, kKeyEnter, kKeyF12, kKeyEsc});
  // Leaving the browse brings a fresh process form.
  Keys({kKeyF12, kKeyEsc});
  Srp();
  ASSERT_EQ(snapshots_.size(), 4u);
  EXPECT_EQ(snapshots_[3].Text(4, 1, 18), "Nº   0  /2026  SRP"_cp);
  const auto& s = snapshots_[0];
  EXPECT_EQ(s.screen_rows, 43);
  EXPECT_TRUE(
      s.Shows("CADASTRO DE CONTRATOS ORIUNDOS DE ATA DE REGISTRO DE "
              "PREÇOS"_cp));
  EXPECT_EQ(s.Text(7, 1, 27), "REGISTRO DE PREÇOS DE TONER"_cp);
  EXPECT_EQ(s.Text(10, 1, 18), "001  │TONER PRETO "_cp);
  EXPECT_EQ(s.Text(4, 16, 17), "Ata SRP nº 005/26"_cp);
  EXPECT_EQ(s.Text(3, 45, 8), "10/01/26");
  EXPECT_EQ(s.Text(4, 45, 8), "09/01/27");
  EXPECT_EQ(s.Text(4, 65, 13), "       128,57");
  EXPECT_EQ(s.Text(13, 1, 38), "44.555.666/0001-99 TONERS DO BRASIL SA");
  EXPECT_TRUE(s.Shows("Contratos desta ata"));
  EXPECT_TRUE(s.Shows("Total:             2"));
  EXPECT_TRUE(s.Shows("Saldo:             5"));
  EXPECT_TRUE(s.Shows("Total: R$        257,14"));
  EXPECT_TRUE(s.Shows("Saldo: R$        642,86"));
  // The typed value is not a whole number of units at the exact price.
  EXPECT_TRUE(snapshots_[1].Shows(
      "O valor foi readequado à Quantidade x Preço Unitário."_cp));
  EXPECT_TRUE(snapshots_[2].Shows("Saldo:             0"));
  EXPECT_TRUE(snapshots_[2].Shows("Saldo: R$          0,00"));
  auto rows = ContractsOf("00526");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], std::make_tuple(std::string("00926"), 5.0, 642.86));
}

// The contract being edited is left out of the balances it is checked
// against: the ata's only contract may take all its 7 units.
TEST_F(SrpTest, AnEditedContractIsNotCountedAgainstItself) {
  Process("020");
  Keys({kKeyEnter});  // lot 001
  Keys({term::kKeyRight, term::kKeyRight, term::kKeyRight, kKeyEnter,
        term::kKeyBackspace});
  Keys("7");
  Keys({kKeyEnter, kKeyF12, kKeyEsc, kKeyEsc});
  Srp();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_FALSE(
      snapshots_[0].Shows("Quantidade excedida! Corrija a quantidade."));
  EXPECT_TRUE(snapshots_[0].Shows("Saldo:             0"));
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$          0,00"));
  auto rows = ContractsOf("00526");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::make_tuple(std::string("00726"), 7.0, 900.0));
}

// Another station holds the contract being edited: the quantity typed
// waits with the in-use box, and Esc there drops it; the contract stays as
// it was.
TEST_F(SrpTest, AContractHeldByAnotherStationKeepsItsAmountsAfterEsc) {
  namespace rt = runtime::testing;
  auto before = rt::LiveRecords(dir_, "CONTRATOS");
  ASSERT_EQ(before.size(), 2u);
  rt::OtherStation other(dir_ + "/CONTRATOS.DBF", before[0].recno);
  Process("020");
  Keys({kKeyEnter});  // lot 001
  Keys({term::kKeyRight, term::kKeyRight, term::kKeyRight, kKeyEnter,
        term::kKeyBackspace});
  Keys("5");
  Keys({kKeyEnter});
  SaveThenEscAtTheInUseBox();
  Srp();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Espere ou volte mais tarde!"));
  auto after = rt::LiveRecords(dir_, "CONTRATOS");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_TRUE(after[0].values == before[0].values);
  auto rows = ContractsOf("00526");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::make_tuple(std::string("00726"), 2.0, 257.14));
}

TEST_F(SrpTest, AnInsertLeftWithEscBeforeAValueLeavesNoRow) {
  Process("020");
  Keys({kKeyEnter, kKeyIns, kKeyEsc});  // at the number
  Keys({kKeyIns});
  Keys("01526");
  Keys({kKeyEnter, kKeyEsc});  // at the start date
  Keys({kKeyF12, kKeyEsc, kKeyEsc});
  Srp();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_FALSE(snapshots_[0].Shows("015/26"));
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$        642,86"));
  auto rows = ContractsOf("00526");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<0>(rows[0]), "00726");
}

// While a cell is entered the footers show the totals of the other rows;
// an insert left at once shows the totals of all the ata's contracts
// again.
TEST_F(SrpTest, AnInsertLeftAtOnceShowsTheTotalsOfAllContracts) {
  Process("020");
  Keys({kKeyEnter});  // lot 001: contract 007/26, 2 units, 257,14
  Keys({term::kKeyRight, term::kKeyRight, term::kKeyRight, kKeyEnter,
        kKeyEsc});  // the quantity cell entered and left as it was
  Keys({kKeyF12, kKeyIns, kKeyEsc, kKeyF12, kKeyEsc, kKeyEsc});
  Srp();
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("Total:             0"));
  EXPECT_TRUE(snapshots_[0].Shows("Saldo:             7"));
  EXPECT_TRUE(snapshots_[0].Shows("Total: R$          0,00"));
  EXPECT_TRUE(snapshots_[0].Shows("Saldo: R$        900,00"));
  EXPECT_TRUE(snapshots_[1].Shows("Total:             2"));
  EXPECT_TRUE(snapshots_[1].Shows("Saldo:             5"));
  EXPECT_TRUE(snapshots_[1].Shows("Total: R$        257,14"));
  EXPECT_TRUE(snapshots_[1].Shows("Saldo: R$        642,86"));
  auto rows = ContractsOf("00526");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::make_tuple(std::string("00726"), 2.0, 257.14));
}

TEST_F(SrpTest, RefusedProcesses) {
  Add("PROCESSO", "PRO", With(ProcessKey("DISPENSA", 30), {{"SRP", T("n")}}));
  Process("030");
  Keys({kKeyF12, kKeyEnter});
  Process("099");
  // The form comes back with the values typed.
  Keys({kKeyF12, kKeyEnter, kKeyF12, kKeyEsc});
  Srp();
  ASSERT_EQ(snapshots_.size(), 3u);
  EXPECT_TRUE(snapshots_[0].Shows("NÃO É SRP!"_cp));
  EXPECT_TRUE(snapshots_[1].Shows("PROCESSO NÃO CADASTRADO!"_cp));
  EXPECT_EQ(snapshots_[2].Text(3, 12, 20), "DISPENSA            ");
  EXPECT_EQ(snapshots_[2].Text(4, 1, 18), "Nº  99  /2026  SRP"_cp);
}

// Only the flag "N", in either case, refuses a process; any other flag
// (blank included) goes on to its lots, which these processes lack.
TEST_F(SrpTest, OnlyTheFlagNInEitherCaseRefusesAProcess) {
  struct Case {
    const char* flag;
    bool refused;
  };
  const Case kCases[] = {
      {"N", true}, {"n", true}, {" ", false}, {"S", false}, {"s", false}};
  int number = 40;
  for (const Case& c : kCases) {
    Add("PROCESSO", "PRO",
        With(ProcessKey("DISPENSA", number), {{"SRP", T(c.flag)}}));
    Process(("0" + std::to_string(number++)).c_str());
    Keys({kKeyF12, kKeyEnter});
  }
  Keys({kKeyEsc});
  Srp();
  ASSERT_EQ(snapshots_.size(), std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(std::string("flag \"") + kCases[i].flag + "\"");
    EXPECT_EQ(snapshots_[i].Shows("NÃO É SRP!"_cp), kCases[i].refused);
    EXPECT_EQ(snapshots_[i].Shows("Não há itens/lotes cadastrados"_cp),
              !kCases[i].refused);
    if (!kCases[i].refused)
      EXPECT_EQ(Bar(snapshots_[i]),
                "Cadastre os itens/lotes do processo no Menu 1-2: Edita "
                "Licitação"_cp);
  }
}

// A participant of the lot who won nothing (no contracted value) is not
// its winner, even when its row comes first.
TEST_F(SrpTest, TheLotsWinnerIsTheRowWithAContractedValue) {
  Add("PROCESSO", "PRO",
      With(ProcessKey("DISPENSA", 32),
           {{"SRP", T("S")}, {"OBJETO", T("REGISTRO DE MESAS")}}));
  Add("LOTES", "LT",
      With(ProcessKey("DISPENSA", 32), {{"ITEMLOTE", N(1)},
                                        {"DESCRICAO", T("MESAS")},
                                        {"QUANTIDADE", N(10)}}));
  Add("EMPRESAS", "EMP",
      With(ProcessKey("DISPENSA", 32), {{"ITEMLOTE", N(1)},
                                        {"EMPRESA", T("PERDEDORA LTDA")},
                                        {"CNPJ", T("11222333000181")},
                                        {"CONTRATADO", N(0)}}));
  Add("EMPRESAS", "EMP",
      With(ProcessKey("DISPENSA", 32), {{"ITEMLOTE", N(1)},
                                        {"EMPRESA", T("MOVEIS SA")},
                                        {"CNPJ", T("77888999000100")},
                                        {"CONTRATADO", N(1000)},
                                        {"CTR", T("01326")},
                                        {"VIGEINI", D(2026, 1, 10)},
                                        {"VIGEFIM", D(2027, 1, 9)}}));
  Process("032");
  Keys({kKeyEnter, kKeyF12, kKeyEsc, kKeyEsc});
  Srp();
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  EXPECT_EQ(s.Text(4, 16, 17), "Ata SRP nº 013/26"_cp);
  EXPECT_EQ(s.Text(13, 1, 28), "77.888.999/0001-00 MOVEIS SA");
  EXPECT_FALSE(s.Shows("PERDEDORA"));
}

// The lot choice and what the winner row still lacks: a lot whose value
// is below R$ 1,00 cannot be chosen; Esc at the ata's number or validity
// goes back to the process form with nothing written; an end of validity
// that is not after its start is refused until it is.
TEST_F(SrpTest, TheLotAndTheAtaAskedForBeforeItsContracts) {
  namespace rt = runtime::testing;
  struct Case {
    const char* name;
    double value;     // the winner's CONTRATADO
    const char* ata;  // the winner's CTR
    bool validity;    // the winner has its VIGEINI and VIGEFIM
    std::vector<std::variant<std::string, int>> keys;  // after the process
    const char* shown;  // on the screen at the F12
    // The winner row's CTR, VIGEINI and VIGEFIM afterwards.
    const char* stored_ata;
    base::Date start, end;
  } cases[] = {
      {"a lot of R$ 0,50", 0.5, "01326", true,
       {kKeyEnter, kKeyF12, kKeyEsc},
       "001  │CADEIRAS                                │          100│R$"
       "          0,50",
       "01326", base::Date::FromYmd(2026, 1, 10),
       base::Date::FromYmd(2027, 1, 9)},
      {"Esc at the number", 1250, "", true,
       {kKeyEnter, kKeyEnter, "01026", kKeyEsc, kKeyF12, kKeyEsc},
       "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA",
       "", base::Date::FromYmd(2026, 1, 10), base::Date::FromYmd(2027, 1, 9)},
      {"Esc at the validity", 1250, "01326", false,
       {kKeyEnter, kKeyEnter, "010226", kKeyEsc, kKeyF12, kKeyEsc},
       "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA",
       "01326", base::Date(), base::Date()},
      {"an end before the start", 1250, "01326", false,
       {kKeyEnter, kKeyEnter, "010227", kKeyEnter, "010226", kKeyEnter,
        kKeyF12, term::kKeyHome, "010228", kKeyEnter, kKeyEsc, kKeyEsc},
       "Aproveite para cadastrar agora! <Esc>=sair/voltar.", "01326",
       base::Date::FromYmd(2027, 2, 1),
       base::Date::FromYmd(2028, 2, 1)},
  };
  int number = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Add("PROCESSO", "PRO",
        With(ProcessKey("DISPENSA", number),
             {{"SRP", T("S")}, {"OBJETO", T("REGISTRO DE CADEIRAS")}}));
    Add("LOTES", "LT",
        With(ProcessKey("DISPENSA", number), {{"ITEMLOTE", N(1)},
                                              {"DESCRICAO", T("CADEIRAS")},
                                              {"QUANTIDADE", N(100)}}));
    reports::testing::Fields winner = {{"ITEMLOTE", N(1)},
                                       {"EMPRESA", T("MOVEIS SA")},
                                       {"CNPJ", T("77888999000100")},
                                       {"CONTRATADO", N(c.value)},
                                       {"CTR", T(c.ata)}};
    if (c.validity) {
      winner.push_back({"VIGEINI", D(2026, 1, 10)});
      winner.push_back({"VIGEFIM", D(2027, 1, 9)});
    }
    Add("EMPRESAS", "EMP", With(ProcessKey("DISPENSA", number), winner));
    auto before = rt::LiveRecords(dir_, "EMPRESAS").back();
    snapshots_.clear();
    Process(("0" + std::to_string(number++)).c_str());
    for (const auto& k : c.keys) {
      if (std::holds_alternative<std::string>(k))
        Keys(std::get<std::string>(k));
      else
        Keys({std::get<int>(k)});
    }
    Srp();
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(snapshots_[0].Shows(base::Utf8ToCp850(c.shown)));

    EXPECT_FALSE(snapshots_[0].Shows("Contratos desta ata"));
    // The whole winner row: as it was, but for what was typed.
    auto after = rt::LiveRecords(dir_, "EMPRESAS").back();
    ASSERT_EQ(after.recno, before.recno);
    std::vector<expr::Value> expected = before.values;
    for (size_t i = 0; i < after.fields.size(); ++i) {
      const std::string& f = after.fields[i].name;
      if (f == "CTR") expected[i] = T((std::string(c.stored_ata) + "     ").substr(0, 5).c_str());
      if (f == "VIGEINI") expected[i] = expr::Value::FromDate(c.start);
      if (f == "VIGEFIM") expected[i] = expr::Value::FromDate(c.end);
      if (f == "CTR" || f == "VIGEINI" || f == "VIGEFIM")
        EXPECT_TRUE(after.values[i] == expected[i]) << f;
    }
    EXPECT_TRUE(after.values == expected);
    EXPECT_TRUE(ContractsOf(c.stored_ata).empty());
  }
}

// A quantity or a value above its balance is refused with its own message
// on the message bar; Esc then leaves the new row, which goes.
TEST_F(SrpTest, AnAmountAboveItsBalanceIsRefusedWithItsMessage) {
  struct Case {
    const char* name;
    std::vector<std::variant<std::string, int>> keys;  // in the new row
    const char* message;
  } cases[] = {
      {"quantity", {kKeyEnter, kKeyEnter, "9", kKeyEnter},
       "Quantidade excedida! Corrija a quantidade."},
      {"value", {kKeyEnter, kKeyEnter, kKeyEnter, "70000", kKeyEnter},
       "Valor excedido! Corrija o valor."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshots_.clear();
    Process("020");
    Keys({kKeyEnter, kKeyIns});  // lot 001: 5 units, 642,86 left
    Keys("01526");
    Keys({kKeyEnter});
    for (const auto& k : c.keys) {
      if (std::holds_alternative<std::string>(k))
        Keys(std::get<std::string>(k));
      else
        Keys({std::get<int>(k)});
    }
    Keys({kKeyF12, kKeyEsc, kKeyEsc, kKeyEsc});
    Srp();
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_EQ(Bar(snapshots_[0]), c.message);
    auto rows = ContractsOf("00526");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::make_tuple(std::string("00726"), 2.0, 257.14));
  }
}

// Del removes a contract after the question, and only for a user whose
// group has the delete right.
TEST_F(SrpTest, DelNeedsTheDeleteRight) {
  AddGroup("002", true, true, true, false, true);
  AddUser("002", "ZECA", "002");
  struct Case {
    const char* user;
    std::vector<int> keys;  // in the browse, on contract 007/26
    size_t left;            // contracts of the ata afterwards
  } cases[] = {
      {"002", {term::kKeyDel}, 1u},
      {"001", {term::kKeyDel, kKeyEnter}, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    LogInAs(c.user);
    Process("020");
    Keys({kKeyEnter});  // lot 001
    Keys(c.keys);
    Keys({kKeyEsc, kKeyEsc});
    Srp();
    EXPECT_EQ(ContractsOf("00526").size(), c.left);
  }
  // The other ata's contract is never touched.
  EXPECT_EQ(ContractsOf("00826").size(), 1u);
}

TEST_F(SrpTest, TheAtaNumberAndValidityAreFilledIn) {
  // A blank SRP flag is accepted; the winner row has no ata number and no
  // validity yet.
  Add("PROCESSO", "PRO",
      With(ProcessKey("DISPENSA", 31),
           {{"SRP", T(" ")}, {"OBJETO", T("REGISTRO DE CADEIRAS")}}));
  Add("LOTES", "LT",
      With(ProcessKey("DISPENSA", 31), {{"ITEMLOTE", N(1)},
                                        {"DESCRICAO", T("CADEIRAS")},
                                        {"QUANTIDADE", N(100)}}));
  Add("EMPRESAS", "EMP",
      With(ProcessKey("DISPENSA", 31), {{"ITEMLOTE", N(1)},
                                        {"EMPRESA", T("MOVEIS SA")},
                                        {"CNPJ", T("77888999000100")},
                                        {"CONTRATADO", N(1250)}}));
  Process("031");
  Keys({kKeyEnter, kKeyF12, kKeyEnter});  // lot 001; the number alert
  Keys({kKeyF12});                        // the number being asked
  Keys("01026");
  Keys({kKeyEnter, kKeyEnter});  // the number; the validity alert
  Keys("010226");
  Keys({kKeyEnter});
  Keys("010227");
  Keys({kKeyEnter, kKeyIns});
  Keys("01126");
  Keys({kKeyEnter, kKeyEnter, kKeyEnter});
  Keys("10");  // 10 units at 12,50
  Keys({kKeyEnter, kKeyEnter, kKeyF12, kKeyEsc, kKeyEsc});
  Srp();
  ASSERT_EQ(snapshots_.size(), 3u);
  EXPECT_TRUE(snapshots_[0].Shows("Número da Ata não cadastrado"_cp));
  // The number is read beside its label, with the invitation on the bar.
  const auto& asking = snapshots_[1];
  EXPECT_EQ(asking.Text(4, 16, 11), "Ata SRP nº "_cp);
  EXPECT_EQ(asking.Text(4, 27, 6), "   /  ");
  EXPECT_EQ(asking.Colour(4, 16), "W+/W");
  EXPECT_NE(asking.rows[asking.screen_rows - 1].find(
                "Aproveite para cadastrar agora!"),
            std::string::npos);
  EXPECT_TRUE(snapshots_[2].Shows("Total: R$        125,00"));
  EXPECT_TRUE(snapshots_[2].Shows("Saldo:            90"));
  ASSERT_TRUE(ui::AbreDbf("EMPRESAS", "EMP"));
  dbf::WorkArea* emp = ui::TheWorkAreas().Find("EMP");
  ASSERT_TRUE(emp->SetOrder("CTR").ok());
  ASSERT_TRUE(emp->Seek(expr::Value::Text("26010")).ok());
  ASSERT_TRUE(emp->Found());
  EXPECT_EQ(reports::Day(FieldDate(emp, "VIGEINI")), "01/02/26");
  EXPECT_EQ(reports::Day(FieldDate(emp, "VIGEFIM")), "01/02/27");
  auto rows = ContractsOf("01026");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::make_tuple(std::string("01126"), 10.0, 125.0));
  // The whole contract: the lot key and the ata from the winner row, the
  // number typed, no dates typed, quantity and value, the audit stamp.
  auto stored = runtime::testing::LiveRecords(dir_, "CONTRATOS");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_TRUE(runtime::testing::RecordIs(
      stored[2],
      runtime::testing::Joined(
          runtime::testing::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
          {{"MODALIDADE", "DISPENSA"},
           {"NUMERO", 31},
           {"ANO", "2026"},
           {"COMPL", ""},
           {"ITEMLOTE", 1},
           {"ATA", "01026"},
           {"CTR", "01126"},
           {"VIGEINI", base::Date()},
           {"VIGEFIM", base::Date()},
           {"QUANTIDADE", 10},
           {"VALOR", 125},
           {"SIGN", 0}})));
}

}  // namespace
}  // namespace vendarim::contracts
