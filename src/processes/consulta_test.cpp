// The consultation screens on real tables through the headless screen: the
// column routines, the 132-column browses of participants and suppliers,
// keys that must not delete, and the detail window MOSTRALIC.

#include "processes/consulta.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "processes/cadastro_test_util.h"
#include "reports/lic.h"
#include "term/key_script_check.h"

namespace vendarim::processes::testing {
namespace {

using namespace vendarim::literals;

class ConsultaTest : public CadastroTest {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    auto& interp = expr::Interpreter::Get();
    interp.names().SetPublic("XANO", Value::Text("2026"));
    RegisterConsulta(interp.registry());
    reports::RegisterLic(interp.registry());
    ASSERT_TRUE(ui::AbreDbf(std::string(schema::kUsersTable), "US"));
    ASSERT_TRUE(ui::AbreDbf("CADASTRO", "CRC"));
    ASSERT_TRUE(ui::AbreDbf("EMPRESAS", "EMP"));
    ASSERT_TRUE(ui::AbreDbf("PROCESSO", "PRO"));
    ASSERT_TRUE(ui::AbreDbf("POSICAO", "POS"));
  }
  void AddCompany(const std::string& cnpj, const std::string& name) {
    AddRecord("CADASTRO", "CRC",
              {{"CNPJ", Value::Text(cnpj)}, {"RAZAO", Value::Text(name)}});
  }
  void AddRow(const std::string& year, int number, const std::string& cnpj,
              int item, double value) {
    AddRecord("EMPRESAS", "EMP",
              {{"MODALIDADE", Value::Text(Modality("DISPENSA"))},
               {"ANO", Value::Text(year)},
               {"NUMERO", Value::Number(number)},
               {"COMPL", Value::Text(" ")},
               {"CNPJ", Value::Text(cnpj)},
               {"EMPRESA", Value::Text("NOME NA LINHA")},
               {"ITEMLOTE", Value::Number(item)},
               {"CONTRATADO", Value::Number(value)}});
  }
  void RunConsulta(int mode, std::vector<int> keys) {
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    Consulta(mode);
    term::testing::ExpectEveryKeyRead();
  }
  // Runs mode `mode`: Enter on the first row, then F12 (a snapshot) a
  // minute later, by the clock, than the window is drawn, and F12 again.
  void RunDetail(int mode) {
    term::TheKeyboard().Clear();
    backend_->FeedKeys({term::kKeyEnter});
    double now = base::Clock::Seconds();
    backend_->FeedKeyAt(now + 60, term::kKeyF12);
    backend_->FeedKeyAt(now + 61, term::kKeyF12);
    backend_->FeedKeys({term::kKeyEsc});
    Consulta(mode);
    term::testing::ExpectEveryKeyRead();
  }
  // Rows of the snapshot that show `text`.
  static int RowsShowing(const shell::testing::Snapshot& s,
                         const std::string& text) {
    int n = 0;
    for (const auto& r : s.rows) n += r.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(ConsultaTest, ColumnRoutines) {
  AddNamedUser("002", "BIA", "BIA SOUZA", "COMPRAS");
  AddActivity(3, "INFORMATICA", 7, "SUPRIMENTOS");
  ASSERT_TRUE(ui::AbreDbf("GRUPOS", "GRP"));
  ASSERT_TRUE(ui::AbreDbf("SUBGRUPO", "SGR"));
  EXPECT_EQ(base::AllTrim(User("002")), "BIA");
  EXPECT_EQ(User("777"), "INEXISTENTE");
  EXPECT_EQ(User("   "), "INEXISTENTE");
  EXPECT_EQ(base::AllTrim(Situa(1)), "REALIZADA");
  EXPECT_EQ(base::AllTrim(Situa(6)), "EM ANDAMENTO");
  EXPECT_EQ(Situa(0), std::string(10, ' '));
  EXPECT_EQ(Situa(9), std::string(10, ' '));  // past the list: blank
  EXPECT_EQ(base::AllTrim(Grupo("03")), "INFORMATICA");
  EXPECT_EQ(Grupo("04"), std::string(35, ' '));
  EXPECT_EQ(base::AllTrim(Subgrupo("0307")), "SUPRIMENTOS");
  EXPECT_EQ(Subgrupo("0308"), std::string(35, ' '));
  AddCompany("11222333000181", "PADARIA");
  AddRow("2026", 1, "11444777000161", 1, 10);
  EXPECT_EQ(base::AllTrim(MostraEmp("11222333000181")), "PADARIA");
  // Not registered: the row's own name.
  EXPECT_EQ(base::AllTrim(MostraEmp("11444777000161")), "NOME NA LINHA");
}

// Consultation browses never delete: Del is off for everybody in the
// participant, process and supplier modes, and for non-supervisors in the
// register modes.
TEST_F(ConsultaTest, DelIsOffInConsultations) {
  for (int mode : {1, 2, 5}) {
    for (bool supervisor : {true, false}) {
      ui::NavegarArgs a = ConsultaLists(mode, supervisor);
      ASSERT_EQ(a.actions.size(), 3u);
      EXPECT_TRUE(a.actions[0].is_block()) << mode;  // Ins off
      EXPECT_TRUE(a.actions[2].is_block()) << mode;  // Del off
    }
  }
  for (int mode : {3, 4}) {
    EXPECT_TRUE(ConsultaLists(mode, false).actions[2].is_block()) << mode;
    EXPECT_TRUE(ConsultaLists(mode, false).actions[0].is_block()) << mode;
    // The supervisor group gets the default delete with its rights test.
    EXPECT_TRUE(ConsultaLists(mode, true).actions[2].is_nil()) << mode;
  }
  AddRow("2026", 1, "11444777000161", 1, 10);
  RunConsulta(1,
              {term::kKeyDel, term::kKeyEnter, term::kKeyEnter, term::kKeyEsc});
  EXPECT_EQ(Live("EMPRESAS").size(), 1u);
}

// Mode 1 lists every row of the year; mode 5 one per company and year, the
// first win in record order (a participation written before it is not a
// win). Afterwards the year's filter is gone and the tables are back on
// their first tag.
TEST_F(ConsultaTest, ParticipantsAndSuppliersIn132Columns) {
  AddCompany("11222333000181", "PADARIA");
  AddRow("2026", 3, "11222333000181", 0, 0);
  AddRow("2026", 1, "11222333000181", 1, 10);
  AddRow("2026", 2, "11222333000181", 1, 20);
  AddRow("2025", 4, "11222333000181", 1, 30);
  LogInAs("001");
  RunConsulta(1, {term::kKeyF12, term::kKeyEsc});
  for (const char* alias : {"PRO", "EMP", "CRC"}) {
    dbf::WorkArea* a = ui::TheWorkAreas().Find(alias);
    EXPECT_EQ(a->OrdNumber(), 1) << alias;
    EXPECT_EQ(a->filter_text(), "") << alias;
  }
  RunConsulta(5, {term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 2u);
  const auto& all = snapshots_[0];
  EXPECT_EQ(all.screen_cols, 132);
  EXPECT_TRUE(all.Shows("VENCEDORES E PARTICIPANTES POR ORDEM DE CNPJ E ANO"));
  EXPECT_EQ(RowsShowing(all, "11.222.333/0001-81"), 3);
  EXPECT_EQ(RowsShowing(all, "DISPENSA 004/2025"), 0);
  EXPECT_EQ(RowsShowing(all, "DISPENSA 003/2026"), 1);
  EXPECT_TRUE(
      all.Shows("Vencedores tem VALOR>0 e participantes VALOR=0. "
                "Tecle <Enter> para ver mais detalhes."));
  const auto& suppliers = snapshots_[1];
  EXPECT_TRUE(suppliers.Shows("VENCEDORES POR ORDEM DE CNPJ E ANO"));
  EXPECT_EQ(RowsShowing(suppliers, "11.222.333/0001-81"), 1);
  EXPECT_EQ(RowsShowing(suppliers, "DISPENSA 001/2026"), 1);
  // Back in 25 x 80.
  EXPECT_EQ(term::TheScreen().Cols(), 80);
}

// Mode 2: the year's processes with their status text; mode 4: companies
// by speciality with the group and subgroup names.
TEST_F(ConsultaTest, ProcessesAndSpecialities) {
  AddProcess(Modality("DISPENSA"), "2026", 7);
  AddProcess(Modality("DISPENSA"), "2025", 8);
  {
    dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
    ASSERT_TRUE(pro->SetOrder("PROC").ok());
    ASSERT_TRUE(pro->GoBottom().ok());  // 007/2026
    ASSERT_TRUE(pro->Lock().ok());
    ASSERT_TRUE(pro->PutField("TRESULTADO", Value::Number(2)).ok());
    ASSERT_TRUE(pro->PutField("OBJETO", Value::Text("CANETAS")).ok());
    ASSERT_TRUE(pro->Unlock().ok());
    ASSERT_TRUE(pro->Commit().ok());
  }
  AddActivity(3, "INFORMATICA", 7, "SUPRIMENTOS");
  AddCompany("11222333000181", "PADARIA");
  AddRecord("ESPECIAL", "ESP",
            {{"CNPJ", Value::Text("11222333000181")},
             {"GRUPO", Value::Number(3)},
             {"SUBGRUPO", Value::Number(7)}});
  LogInAs("002");
  AddNamedUser("002", "BIA", "BIA SOUZA", "COMPRAS");
  RunConsulta(2, {term::kKeyF12, term::kKeyEsc});
  RunConsulta(4, {term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 2u);
  const auto& p = snapshots_[0];
  EXPECT_EQ(p.screen_cols, 132);
  EXPECT_TRUE(p.Shows("TODOS OS PROCESSOS LICITATÓRIOS"_cp));
  EXPECT_EQ(RowsShowing(p, "CANETAS"), 1);
  EXPECT_EQ(RowsShowing(p, "FRACASSADA"), 1);
  EXPECT_EQ(RowsShowing(p, "/25"), 0);
  const auto& e = snapshots_[1];
  EXPECT_TRUE(e.Shows("ESPECIALIDADES DAS EMPRESAS"));
  int row = -1;
  for (int r = 0; r < e.screen_rows; ++r)
    if (e.rows[r].find("INFORMATICA") != std::string::npos) row = r;
  ASSERT_GE(row, 0);
  EXPECT_NE(e.rows[row].find("SUPRIMENTOS"), std::string::npos);
  EXPECT_NE(e.rows[row].find("PADARIA"), std::string::npos);
  EXPECT_NE(e.rows[row].find("11.222.333/0001-81"), std::string::npos);
}

// Mode 3: the register by name in 43 x 132; Del of a user outside the
// supervisor group deletes nothing.
TEST_F(ConsultaTest, RegisterByNameIn43Rows) {
  AddCompany("11444777000161", "ZEBRA LTDA");
  AddCompany("11222333000181", "ABACATE SA");
  AddGroup("002", true, true, true, true, true);
  AddUser("005", "EVA", "002");
  LogInAs("005");
  RunConsulta(3, {term::kKeyF12, term::kKeyDel, 'S', term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  EXPECT_EQ(s.screen_rows, 43);
  EXPECT_EQ(s.screen_cols, 132);
  EXPECT_TRUE(s.Shows("CADASTRO DAS EMPRESAS"));
  int abacate = -1, zebra = -1;
  for (int r = 0; r < s.screen_rows; ++r) {
    if (s.rows[r].find("ABACATE SA") != std::string::npos) abacate = r;
    if (s.rows[r].find("ZEBRA LTDA") != std::string::npos) zebra = r;
  }
  ASSERT_GE(abacate, 0);
  EXPECT_EQ(zebra, abacate + 1);
  EXPECT_EQ(Live("CADASTRO").size(), 2u);
  EXPECT_EQ(term::TheScreen().Rows(), 25);
}

// Enter on a row opens the detail window MOSTRALIC, which waits for a key
// without a time limit: F12 comes later than the window is drawn and still
// finds it on screen; that key closes it. Winners and participants windows
// hold 11 lines; more names show 10 and say how many more.
TEST_F(ConsultaTest, EnterShowsTheDetailUntilAKey) {
  AddProcess(Modality("DISPENSA"), "2026", 9, "A");
  for (int i = 0; i < 13; ++i) {
    AddRecord("EMPRESAS", "EMP",
              {{"MODALIDADE", Value::Text(Modality("DISPENSA"))},
               {"ANO", Value::Text("2026")},
               {"NUMERO", Value::Number(9)},
               {"COMPL", Value::Text("A")},
               {"CNPJ", Value::Text("11222333000181")},
               {"ITEMLOTE", Value::Number(1)},
               {"CONTRATADO", Value::Number(100)}});
  }
  AddCompany("11222333000181", "PADARIA");
  LogInAs("001");
  RunDetail(1);
  ASSERT_EQ(snapshots_.size(), 2u);
  const auto& s = snapshots_[0];
  EXPECT_EQ(RowsShowing(s, "PADARIA"), 10);
  EXPECT_EQ(s.Text(20, 2, 14), "... e mais 3  ");
  EXPECT_TRUE(s.Shows("DISPENSA 009/2026"));  // no complement in the title
  EXPECT_TRUE(s.Shows("Contratado R$ 1.300,00"));
  EXPECT_NE(s.Text(24, 0, s.screen_cols).find("Pressione qualquer tecla para sair."),
            std::string::npos);
  // The key closed the window: the browse is back.
  EXPECT_FALSE(snapshots_[1].Shows("Contratado R$"));
  EXPECT_TRUE(snapshots_[1].Shows("VENCEDORES E PARTICIPANTES"));
}

// Mode 2: Enter on a process without winner rows shows its newest
// progress row.
TEST_F(ConsultaTest, EnterOnAProcessShowsItsNewestProgress) {
  AddProcess(Modality("DISPENSA"), "2026", 4);
  for (auto [day, text] : {std::pair{2, "AUTUACAO"}, {9, "PARECER JURIDICO"}}) {
    AddRecord("POSICAO", "POS",
              {{"MODALIDADE", Value::Text(Modality("DISPENSA"))},
               {"ANO", Value::Text("2026")},
               {"NUMERO", Value::Number(4)},
               {"COMPL", Value::Text(" ")},
               {"DATA", Value::FromDate(base::Date::FromYmd(2026, 3, day))},
               {"HORA", Value::Text("10:00")},
               {"HISTORICO", Value::Text(text)},
               {"LUGAR", Value::Text("COMPRAS")}});
  }
  RunDetail(2);
  ASSERT_EQ(snapshots_.size(), 2u);
  const auto& s = snapshots_[0];
  EXPECT_TRUE(s.Shows("Andamento do Processo"));
  EXPECT_EQ(s.Text(10, 2, 31), "09/03/26 10:00 PARECER JURIDICO");
  EXPECT_NE(s.Text(11, 2, 40).find("LUGAR: COMPRAS"), std::string::npos);
  EXPECT_FALSE(snapshots_[1].Shows("Andamento do Processo"));
}

// Mode 4 opens the specialities, groups and subgroups itself when nothing
// before it has.
TEST_F(ConsultaTest, SpecialitiesOpenTheirOwnTables) {
  AddActivity(3, "INFORMATICA", 7, "SUPRIMENTOS");
  AddCompany("11222333000181", "PADARIA");
  AddRecord("ESPECIAL", "ESP",
            {{"CNPJ", Value::Text("11222333000181")},
             {"GRUPO", Value::Number(3)},
             {"SUBGRUPO", Value::Number(7)}});
  for (const char* alias : {"ESP", "GRP", "SGR"})
    ASSERT_TRUE(ui::TheWorkAreas().Close(alias).ok()) << alias;
  RunConsulta(4, {term::kKeyF12, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& e = snapshots_[0];
  int row = -1;
  for (int r = 0; r < e.screen_rows; ++r)
    if (e.rows[r].find("INFORMATICA") != std::string::npos) row = r;
  ASSERT_GE(row, 0);
  EXPECT_NE(e.rows[row].find("SUPRIMENTOS"), std::string::npos);
  EXPECT_NE(e.rows[row].find("PADARIA"), std::string::npos);
}

// USER of a blank code is "INEXISTENTE" even while a users record has no
// code yet (a user being inserted on another workstation): the audit
// column of a row nobody has changed never names anybody.
TEST_F(ConsultaTest, UserOfABlankCodeNamesNobody) {
  AddNamedUser("002", "BIA", "BIA SOUZA", "COMPRAS");
  AddNamedUser("   ", "NOVO", "NOVO USUARIO", "COMPRAS");
  EXPECT_EQ(User("   "), "INEXISTENTE");
  EXPECT_EQ(User(""), "INEXISTENTE");
  EXPECT_EQ(base::AllTrim(User("002")), "BIA");
}

// The detail window's lines, whole: the object, the legal basis, the start
// with the status and its date only when both are set, the estimate with
// PI and ND only when set, the contracted total with the last row's
// contract number when it has one; each winner from column 2 and each
// participant from column 42, from row 10 down.
TEST_F(ConsultaTest, DetailWritesWinnersAndParticipantsInTheirColumns) {
  struct Case {
    const char* name;
    int status;
    Value result;  // the result's date
    const char* pi;
    const char* nd;
    const char* ctr;  // the winner row's contract number
    std::vector<std::string> lines;  // rows 3 to 7, columns 1 to 78
  };
  const Value none, march = Value::FromDate(base::Date::FromYmd(2026, 3, 20));
  const Case cases[] = {
      {"everything set", 1, march, "12345678901", "339030", "01226",
       {"CANETAS AZUIS", "ART. 75, II", "Início: 02/03/26 Situação: REALIZADA (20/03/26)"_cp,
        "Estimado R$ 1.234,50 PI: 12345678901  ND: 339030 ",
        "Contratado R$ 100,00  Contrato nº 012/26"_cp}},
      {"a status without its date", 1, none, "", "", "",
       {"CANETAS AZUIS", "ART. 75, II", "Início: 02/03/26"_cp,
        "Estimado R$ 1.234,50 ", "Contratado R$ 100,00"}},
      {"a date without a status", 0, march, "", "339030", "",
       {"CANETAS AZUIS", "ART. 75, II", "Início: 02/03/26"_cp,
        "Estimado R$ 1.234,50  ND: 339030 ", "Contratado R$ 100,00"}},
  };
  AddCompany("11222333000181", "PADARIA");
  AddCompany("11444777000161", "OUTRA EMPRESA");
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++number;
    AddRecord("PROCESSO", "PRO",
              {{"MODALIDADE", Value::Text(Modality("DISPENSA"))},
               {"ANO", Value::Text("2026")},
               {"NUMERO", Value::Number(number)},
               {"COMPL", Value::Text(" ")},
               {"OBJETO", Value::Text("CANETAS AZUIS")},
               {"FULCRO", Value::Text("ART. 75, II")},
               {"INICIO", Value::FromDate(base::Date::FromYmd(2026, 3, 2))},
               {"TRESULTADO", Value::Number(c.status)},
               {"DRESULTADO", c.result},
               {"ESTIMADO", Value::Number(1234.5)},
               {"PI", Value::Text(c.pi)},
               {"ND", Value::Text(c.nd)}});
    AddRow("2026", number, "11222333000181", 1, 100);
    dbf::WorkArea* emp = ui::TheWorkAreas().Find("EMP");
    ASSERT_TRUE(emp->Lock().ok());
    ASSERT_TRUE(emp->PutField("CTR", Value::Text(c.ctr)).ok());
    ASSERT_TRUE(emp->Unlock().ok());
    ASSERT_TRUE(emp->Commit().ok());
    AddRow("2026", number, "11444777000161", 0, 0);
    snapshots_.clear();
    // Mode 2 lists the processes in number order: the one of this case is
    // the last.
    term::TheKeyboard().Clear();
    // F12 copies the window and closes it; Esc leaves the browse.
    backend_->FeedKeys({term::kKeyCtrlPgDn, term::kKeyEnter, term::kKeyF12,
                        term::kKeyEsc});
    Consulta(2);
    term::testing::ExpectEveryKeyRead();
    ASSERT_EQ(snapshots_.size(), 1u);
    const auto& s = snapshots_[0];
    for (int r = 3; r <= 7; ++r)
      EXPECT_EQ(s.Text(r, 1, 78),
                c.lines[r - 3] + std::string(78 - c.lines[r - 3].size(), ' '))
          << r;
    EXPECT_EQ(s.Text(10, 2, 8), "PADARIA ");
    EXPECT_EQ(s.Text(10, 42, 14), "OUTRA EMPRESA ");
    EXPECT_EQ(s.Text(11, 2, 8), "        ");
    EXPECT_EQ(s.Text(11, 42, 14), "              ");
  }
}

}  // namespace
}  // namespace vendarim::processes::testing
