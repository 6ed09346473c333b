// The amendments and guarantees screen headless: the contract's boxes and
// values, the shares and limit, manager and inspector, both browses; the
// access test; INTA with LIMITES storing the typed value; INGRT with the
// GARANTIA kind list; inserts left with Esc removed.

#include "contracts/termos.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "base/number.h"
#include "contracts/contract_kit.h"
#include "contracts/screen_test_util.h"
#include "contracts/gestao.h"
#include "dbf/work_areas.h"
#include "runtime/record_test_util.h"
#include "term/keys.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using expr::Value;
using namespace testing;

// Each test starts from the contract files that WriteContracts writes, drives Termos with a key
// list through Run, and reads back the captures in cells_. Every F10 in a key list adds one
// capture, as the cells_ size checks show.
class TermosTest : public ContractsTest {
 protected:
  // The base SetUp runs first, then WriteContracts, so every test sees the same contracts,
  // amendments, guarantees and users.
  void SetUp() override {
    ContractsTest::SetUp();
    WriteContracts();
  }
  // The prompt is left by its last digit (the field is full).
  std::vector<int> Contract(const char* digits) { return Keys(digits); }
};

// The first F10 captures the screen while the amendments browse is active; Esc moves to the
// guarantees browse, where the second F10 captures it. The next Esc returns to the prompt, and the
// last Esc leaves Termos.
TEST_F(TermosTest, ContractScreenGolden) {
  Login("001");
  std::vector<int> keys = Contract("00126");
  for (int k : {term::kKeyF10, term::kKeyEsc, term::kKeyF10, term::kKeyEsc})
    keys.push_back(k);
  keys.push_back(term::kKeyEsc);
  Run(&Termos, keys);
  ASSERT_EQ(cells_.size(), 2u);
  // At(capture, row, column, width) reads a slice of a captured row; row 3 holds the contract,
  // term, initial value, proposal date and process boxes.
  EXPECT_EQ(At(0, 3, 2, 6), "001/26");
  EXPECT_EQ(At(0, 3, 14, 8), "10/01/26");
  EXPECT_EQ(At(0, 3, 23, 1), "à");
  EXPECT_EQ(At(0, 3, 25, 8), "31/12/26");
  // The initial value is right aligned in the 14 columns of its box.
  EXPECT_EQ(At(0, 3, 39, 14), "      1.000,00");
  EXPECT_EQ(At(0, 3, 57, 8), "05/01/26");
  EXPECT_EQ(At(0, 3, 69, 10), "PE 012/26 ");
  EXPECT_EQ(At(0, 6, 1, 54),
            "CONSTRUÇÃO DA CRECHE MUNICIPAL DO BAIRRO NOVO, COM MUR");
  // Columns 59, 65 and 74 of row 6 are the A, S and Limite boxes shown in the empty layout of the
  // prompt test.
  EXPECT_EQ(At(0, 6, 59, 3), "10%");
  EXPECT_EQ(At(0, 6, 65, 3), " 0%");
  EXPECT_EQ(At(0, 6, 74, 3), "50%");
  EXPECT_EQ(At(0, 9, 1, 42), "11.222.333/0001-81 - CONSTRUTORA ALFA LTDA");
  EXPECT_EQ(At(0, 12, 1, 10), "CAIO PRADO");
  EXPECT_EQ(At(0, 12, 41, 11), "DINA FISCAL");
  // Each box title must appear somewhere from row 2 down.
  for (const char* title :
       {"CONTRATO", "VIGÊNCIA", "VALOR INICIAL", "PROPOSTA", "LICITAÇÃO",
        "OBJETO", "Limite", "CONTRATADA", "GESTOR", "FISCAL"})
    EXPECT_GE(Find(0, title), 2) << title;
  // The browse headings sit on rows 14 and 29, the same rows as the empty boxes in the prompt
  // layout.
  EXPECT_EQ(Find(0, "TERMOS ADITIVOS DO CONTRATO Nº 001/26"), 14);
  EXPECT_EQ(Find(0, "GARANTIAS DO CONTRATO Nº 001/26"), 29);
  // The amendments by date, then the guarantee.
  int first = Find(0, "01/03/26");
  int second = Find(0, "01/04/26");
  ASSERT_GT(first, 14);
  EXPECT_EQ(second, first + 1);
  EXPECT_NE(cells_[0].rows[first].find("1.100,00"), std::string::npos);
  EXPECT_NE(cells_[0].rows[second].find("31/03/27"), std::string::npos);
  // The guarantee row is read from the second capture, taken while the guarantees browse was
  // active.
  int guarantee = Find(1, "SEGURO GARANTIA");
  EXPECT_GT(guarantee, 29);
  EXPECT_NE(cells_[1].rows[guarantee].find("15/01/26"), std::string::npos);
  // Both browses whole: headings, rules and rows.
  const std::vector<std::string> amendments = {
      "┌─TERMOS ADITIVOS DO CONTRATO Nº 001/26────────────────────────────────────────┐",
      "│TA       *   DATA       TIPO   R$ ATUALIZADO    +/- VALOR        VIGÊNCIA     │",
      "│───────┼───┼──────────┼──────┼────────────────┼────────────────┼─────────     ┤",
      "│001/26 │ T │ 01/03/26 │ A    │       1.100,00 │         100,00 │   /  /       │",
      "│   /   │ A │ 01/04/26 │ P    │           0,00 │           0,00 │ 31/03/27     │"};
  // Rows 14 to 18 are compared whole: the border, the column titles, the rule and both amendment
  // rows.
  for (size_t i = 0; i < amendments.size(); ++i)
    EXPECT_EQ(Row(0, 14 + static_cast<int>(i)), amendments[i]) << i;
  const std::vector<std::string> guarantees = {
      "┌─GARANTIAS DO CONTRATO Nº 001/26──────────────────────────────────────────────┐",
      "│EMISSÃO    MODALIDADE        R$ VALOR         INÍCIO     FIM                  │",
      "│─────────┼─────────────────┼────────────────┼──────────┼─────────             ┤",
      "│15/01/26 │ SEGURO GARANTIA │          50,00 │ 15/01/26 │ 15/01/27             │"};
  for (size_t i = 0; i < guarantees.size(); ++i)
    EXPECT_EQ(Row(1, 29 + static_cast<int>(i)), guarantees[i]) << i;
  // Captures here and in the prompt test reach past row 25, so this checks that leaving Termos
  // restores the 25-row size.
  EXPECT_EQ(backend_->rows(), 25);  // back to 25 by 80
}

// Before a contract is typed: the empty boxes, both shares at "0%", and
// the message bar asking for the number.
TEST_F(TermosTest, ThePromptAsksForTheContractNumber) {
  Login("001");
  // No contract is typed: F10 captures the bare prompt, then Esc leaves.
  Run(&Termos, {term::kKeyF10, term::kKeyEsc});
  ASSERT_EQ(cells_.size(), 1u);
  const char* expected[] = {
      "┌─CONTRATO─┐┌─VIGÊNCIA────────────┐┌─VALOR INICIAL────┐┌─PROPOSTA─┐┌─LICITAÇÃO─┐",
      "│    /     ││                     ││                  ││          ││           │",
      "└──────────┘└─────────────────────┘└──────────────────┘└──────────┘└───────────┘",
      "┌─OBJETO────────────────────────────────────────────────┐┌─A──┐┌─S──┐┌─Limite──┐",
      "│                                                       ││ 0% ││ 0% ││         │",
      "└───────────────────────────────────────────────────────┘└────┘└────┘└─────────┘",
      "┌─CONTRATADA───────────────────────────────────────────────────────────────────┐",
      "│                                                                              │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
      "┌─GESTOR───────────────────────────────┐┌─FISCAL───────────────────────────────┐",
      "│                                      ││                                      │",
      "└──────────────────────────────────────┘└──────────────────────────────────────┘",
      "┌─TERMOS ADITIVOS──────────────────────────────────────────────────────────────┐",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
      "┌─GARANTIAS DO CONTRATO────────────────────────────────────────────────────────┐",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "│                                                                              │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
  };
  // Rows 2 to 39 must match the layout exactly; rows 40 and 41 are empty, and row 42 carries the
  // message bar starting at column 25.
  for (int r = 2; r <= 39; ++r) EXPECT_EQ(Row(0, r), expected[r - 2]) << r;
  EXPECT_EQ(Row(0, 40), "");
  EXPECT_EQ(Row(0, 41), "");
  EXPECT_EQ(Row(0, 42), std::string(25, ' ') + "Informe o número do contrato.");
}

TEST_F(TermosTest, WithoutGuaranteeTheAmendmentsTakeTheLowerPart) {
  // Contract 002/26 has no amendment, no guarantee and no manager or inspector.
  Login("001");
  std::vector<int> keys = Contract("00226");
  // No amendment yet: the notice waits for a key.
  for (int k : {term::kKeyF10, int(' '), term::kKeyF10, term::kKeyEsc})
    keys.push_back(k);
  keys.push_back(term::kKeyEsc);
  // The first F10 captures the notice and the space dismisses it; the second F10 captures the
  // amendments browse, so capture 1 holds the contract data.
  Run(&Termos, keys);
  ASSERT_EQ(cells_.size(), 2u);
  EXPECT_GE(Find(0, "Ainda não há nenhum Termo Aditivo cadastrado"), 0);
  EXPECT_GE(Find(0, "Pressione a tecla <Insert> para inserir um"), 0);
  // The Limite box of 002/26 shows 25%.
  EXPECT_EQ(At(1, 6, 74, 3), "25%");
  EXPECT_EQ(At(1, 9, 1, 40), "99.888.777/0001-66 - PAPELARIA BETA LTDA");
  // Without staff, both boxes show the not-registered text instead of a name.
  EXPECT_EQ(At(1, 12, 1, 21), "GESTOR NÃO CADASTRADO");
  EXPECT_EQ(At(1, 12, 41, 21), "FISCAL NÃO CADASTRADO");
  EXPECT_EQ(Find(1, "TERMOS ADITIVOS DO CONTRATO Nº 002/26"), 14);
  // With no guarantee box, the amendments browse is the only one drawn in the lower part.
  EXPECT_EQ(Find(1, "GARANTIAS DO CONTRATO"), -1);
}

// A winner row whose process record is missing: the process code still
// comes from the winner row's own process key; date and object stay blank.
TEST_F(TermosTest, ContractWithoutItsProcessRecordShowsItsProcessCode) {
  // Index 1 of EMPRESAS is the winner row of DL 003/26; the copy keeps its kind but takes contract
  // 00326 and NUMERO 77.
  std::vector<Fields> winners = Read("EMPRESAS");
  Fields orphan = winners[1];  // of DL 003/26
  orphan["CTR"] = T("00326");
  orphan["NUMERO"] = N(77);
  winners.push_back(orphan);
  // The extended table is written back before Login, so Termos reads the extra row.
  Write(dir_, "EMPRESAS", winners);
  Login("001");
  std::vector<int> keys = Contract("00326");
  keys.push_back(' ');  // the no-amendment notice
  keys.push_back(term::kKeyF10);
  // No process, so no guarantee demanded: the amendments browse, then the
  // prompt.
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Termos, keys);
  // A single F10 was sent, so there is one capture.
  ASSERT_EQ(cells_.size(), 1u);
  // The process code "DL 077/26" comes from the copied row's own NUMERO, while the proposal date
  // prints as an empty date mask.
  EXPECT_EQ(At(0, 3, 69, 10), "DL 077/26 ");
  EXPECT_EQ(At(0, 3, 57, 8), "  /  /  ");
  EXPECT_EQ(At(0, 6, 1, 54), std::string(54, ' '));
}

TEST_F(TermosTest, UnknownContract) {
  Login("001");
  // 00999 matches no contract; F10 captures the error and the two Escs leave.
  std::vector<int> keys = Contract("00999");
  keys.push_back(term::kKeyF10);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Termos, keys);
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_GE(Find(0, "CONTRATO NÃO EXISTE!"), 0);
}

TEST_F(TermosTest, RefusedUserLeavesTheScreen) {
  // User 002 may only consult and is not staff of 001/26, as the access matrix shows.
  Login("002");
  std::vector<int> keys = Contract("00126");
  keys.push_back(term::kKeyF10);
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyF10);  // would be taken by a prompt still open
  backend_->KeysMeantToStay({term::kKeyF10});
  Run(&Termos, keys);
  // One capture means the trailing F10 produced no second capture after Enter acknowledged the
  // refusal.
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_GE(Find(0, "Você não é gestor nem fiscal desse contrato nem tem"), 0);
  EXPECT_EQ(backend_->rows(), 25);
}

// Who may work on a contract's amendments (and its execution stages).
TEST_F(TermosTest, AccessMatrix) {
  // TermosAccess and EstagioAccess are called directly, without Run, after GESTAO is opened under
  // the alias GES.
  ASSERT_TRUE(ui::AbreDbf("GESTAO", "GES"));
  // One case: the user, the contract, the expected amendments and stages access, and a label for
  // the failure trace.
  struct Row {
    const char* user;
    const char* ctr;
    bool termos;
    bool estagio;
    const char* why;
  };
  // Amendments access can be granted without stages access (003, 006); the same user 004 gets both
  // on 00126 as manager and neither on 00226; the supervisor group gets both even on a contract
  // without staff.
  std::vector<Row> rows = {
      {"001", "00126", true, true, "supervisor group, not manager"},
      {"002", "00126", false, false, "consult only, not manager"},
      {"003", "00126", true, false, "insert and change, not manager"},
      {"004", "00126", true, true, "manager, insert right only"},
      {"004", "00226", false, false, "insert without change, not manager"},
      {"005", "00126", true, true, "inspector (with an end date), consult"},
      {"006", "00126", true, false, "all rights in another group"},
      {"001", "00226", true, true, "supervisor on a contract without staff"},
  };
  // Each case logs in again, and SCOPED_TRACE tags any failure with its label.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    Login(r.user);
    EXPECT_EQ(TermosAccess(r.ctr), r.termos);
    EXPECT_EQ(EstagioAccess(r.ctr), r.estagio);
  }
}

TEST_F(TermosTest, InsertAmendmentStoresTypedValuesAndDropsAbandonedRows) {
  // User 003 may insert and change but is not staff.
  Login("003");
  std::vector<int> keys = Contract("00226");
  keys.push_back(' ');  // the no-amendment notice
  keys.push_back(term::kKeyIns);
  keys.push_back(term::kKeyEnter);  // TA: none
  // 'T' goes into TOUA and, after Enter, 'A' into TIPO, as the stored record shows.
  for (int k : {int('T'), term::kKeyEnter, int('A')}) keys.push_back(k);
  // Digits are taken as cents: "260000" is 2.600,00, stored as 2600.
  for (int k : Keys("260000")) keys.push_back(k);  // 2.600,00
  keys.push_back(term::kKeyEnter);
  for (int k : Keys("60000")) keys.push_back(k);  // 600,00
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyEnter);  // deadline: none
  keys.push_back(term::kKeyEsc);    // object memo: left
  keys.push_back(term::kKeyF10);
  // The second Ins opens a row that Esc leaves at once, with nothing typed.
  keys.push_back(term::kKeyIns);  // a second row, left at once
  keys.push_back(term::kKeyEsc);
  keys.push_back(term::kKeyF10);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Termos, keys);
  std::vector<Fields> rows;
  for (const Fields& f : Read("TERMOS"))
    if (f.at("CTR").text() == "00226") rows.push_back(f);
  // Only the typed amendment remains; the row left empty was removed.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("TOUA").text(), "T");
  EXPECT_EQ(rows[0].at("TIPO").text(), "A");
  EXPECT_EQ(base::ToCents(rows[0].at("ATUALIZADO").number()), 260000);
  EXPECT_EQ(base::ToCents(rows[0].at("VALOR").number()), 60000);
  // DATA was never typed: it holds the same date as the audit stamp.
  EXPECT_EQ(rows[0].at("DATA").date(), base::Date::FromYmd(2026, 5, 4));
  EXPECT_EQ(rows[0].at("LAST_USER").text(), "003");
  // The whole amendment as stored.
  std::vector<runtime::testing::StoredRecord> stored;
  // values[0] is CTR, the first field of the record, as the expected record lists it.
  for (auto& r : runtime::testing::LiveRecords(dir_, "TERMOS"))
    if (r.values[0].text() == "00226") stored.push_back(r);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(runtime::testing::RecordIs(
      stored[0],
      runtime::testing::Joined(
          runtime::testing::AuditStamp("003", base::Date::FromYmd(2026, 5, 4)),
          {{"CTR", "00226"},
           {"TA", ""},
           {"TOUA", "T"},
           {"DATA", base::Date::FromYmd(2026, 5, 4)},
           {"TIPO", "A"},
           {"VALOR", 600},
           {"ATUALIZADO", 2600},
           {"PRAZO", base::Date()},
           {"OBJETO", ""},
           {"SIGN", 0}})));
  // Both F10 presses gave a capture, before and after the abandoned row.
  ASSERT_EQ(cells_.size(), 2u);
  // 600 over 2000: 30 % against the 25 % limit; a warning, never a refusal.
  EXPECT_EQ(At(0, 6, 59, 3), "30%");
  // The second capture, taken after the empty row was dropped, still shows 30%, so that row added
  // nothing to the share.
  EXPECT_EQ(At(1, 6, 59, 3), "30%");
}

// An amendment row left with Esc keeps whatever was typed into it: its
// number alone, or its kind alone, is enough to keep the row.
TEST_F(TermosTest, AmendmentLeftAfterItsNumberOrKindIsKept) {
  Login("003");
  // Unlike the empty row dropped in the previous test, each row here has a typed value when it is
  // left.
  std::vector<int> keys = Contract("00226");
  keys.push_back(' ');  // the no-amendment notice
  keys.push_back(term::kKeyIns);
  // The five digits fill TA, so the cursor is already at the kind when Esc comes.
  for (int k : Keys("00326")) keys.push_back(k);  // TA, left by its last digit
  keys.push_back(term::kKeyEsc);                  // at the kind
  keys.push_back(term::kKeyIns);
  keys.push_back(term::kKeyEnter);  // TA: none
  // 'A' goes into TOUA, then Enter moves to the date, where Esc leaves the row.
  for (int k : {int('A'), term::kKeyEnter}) keys.push_back(k);
  keys.push_back(term::kKeyEsc);  // at the date
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Termos, keys);
  std::vector<runtime::testing::StoredRecord> stored;
  for (auto& r : runtime::testing::LiveRecords(dir_, "TERMOS"))
    if (r.values[0].text() == "00226") stored.push_back(r);
  // Both rows are kept, in the order they were inserted.
  ASSERT_EQ(stored.size(), 2u);
  const struct {
    const char* ta;
    const char* toua;
  } kept[] = {{"00326", ""}, {"", "A"}};
  for (size_t i = 0; i < 2; ++i)
    EXPECT_TRUE(runtime::testing::RecordIs(
        stored[i],
        runtime::testing::Joined(
            runtime::testing::AuditStamp("003",
                                         base::Date::FromYmd(2026, 5, 4)),
            {{"CTR", "00226"},
             {"TA", kept[i].ta},
             {"TOUA", kept[i].toua},
             {"DATA", base::Date::FromYmd(2026, 5, 4)},
             {"TIPO", ""},
             {"VALOR", 0},
             {"ATUALIZADO", 0},
             {"PRAZO", base::Date()},
             {"OBJETO", ""},
             {"SIGN", 0}})))
        << i;
}

TEST_F(TermosTest, InsertGuaranteeWithTheKindList) {
  // User 001 inserts a guarantee on 001/26, which already has one.
  Login("001");
  std::vector<int> keys = Contract("00126");
  keys.push_back(term::kKeyEsc);  // leave the amendments for the guarantees
  keys.push_back(term::kKeyIns);
  keys.push_back(term::kKeyEnter);  // issue date: today
  // The only F10 of this test: the single capture holds the kind list's help line and CAUÇÃO.
  keys.push_back(term::kKeyF10);    // the kind list
  keys.push_back(term::kKeyDown);
  // Down, then Enter, picks FIANÇA BANCÁRIA from the list.
  keys.push_back(term::kKeyEnter);
  // 50000 is typed as cents (500,00); the three Enters pass the value, start and end, leaving both
  // dates empty.
  for (int k : Keys("50000")) keys.push_back(k);
  for (int k : {term::kKeyEnter, term::kKeyEnter, term::kKeyEnter})
    keys.push_back(k);
  keys.push_back(term::kKeyIns);  // a second guarantee, left at once
  keys.push_back(term::kKeyEsc);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(&Termos, keys);
  std::vector<Fields> rows = Read("GARANTIA");
  // The fixture's guarantee plus the new one; the second Ins left at once added no row.
  ASSERT_EQ(rows.size(), 2u);
  // The kind is stored in CP850, so the expected UTF-8 text is converted before comparing.
  EXPECT_EQ(base::AllTrim(rows[1].at("MODALIDADE").text()),
            base::Utf8ToCp850("FIANÇA BANCÁRIA"));
  EXPECT_EQ(base::ToCents(rows[1].at("VALOR").number()), 50000);
  EXPECT_EQ(rows[1].at("EMISSAO").date(), base::Date::FromYmd(2026, 5, 4));
  auto stored = runtime::testing::LiveRecords(dir_, "GARANTIA");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(runtime::testing::RecordIs(
      stored[1],
      runtime::testing::Joined(
          runtime::testing::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
          {{"CTR", "00126"},
           {"MODALIDADE", "FIANÇA BANCÁRIA"},
           {"VALOR", 500},
           {"EMISSAO", base::Date::FromYmd(2026, 5, 4)},
           {"INICIO", base::Date()},
           {"FIM", base::Date()},
           {"SUSEP", ""},
           {"SIGN", 0}})));
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_GE(Find(0, "Tecle <Espaço> e/ou use o cursor "), 0);
  EXPECT_GE(Find(0, "CAUÇÃO"), 0);
}

}  // namespace
}  // namespace vendarim::contracts

namespace vendarim::contracts {
namespace {

using namespace testing;

// Uses the same contract files as TermosTest, but every test captures the amendments browse
// scrolled to its last columns.
class TermosAuditTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    WriteContracts();
  }
  // Moves to the last columns of the amendments browse and shoots.
  void Shoot(const char* user) {
    Login(user);
    std::vector<int> keys = Keys("00126");
    // Twelve Right keys scroll the amendments browse to its last columns before F10 captures it;
    // the three Escs then leave the browses and the screen.
    for (int i = 0; i < 12; ++i) keys.push_back(term::kKeyRight);
    keys.insert(keys.end(),
                {term::kKeyF10, term::kKeyEsc, term::kKeyEsc, term::kKeyEsc});
    Run(&Termos, keys);
  }
};

// User 001 is in the supervisor group, so the audit columns appear in the captured browse.
TEST_F(TermosAuditTest, SupervisorGroupSeesTheAuditColumns) {
  Shoot("001");
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_GE(Find(0, "USUÁRIO/SISTEMA"), 15);
  EXPECT_GE(Find(0, "MUDANÇA"), 15);
}

// For user 003 the audit columns are absent, and the OBJETO column is the last one reached.
TEST_F(TermosAuditTest, OthersDoNot) {
  Shoot("003");
  ASSERT_EQ(cells_.size(), 1u);
  EXPECT_EQ(Find(0, "USUÁRIO/SISTEMA"), -1);
  EXPECT_GE(Find(0, ">= OBJETO"), 15);
}

}  // namespace
}  // namespace vendarim::contracts
