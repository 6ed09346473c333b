// The priorities screen on real tables through the headless screen: the
// three views on F4, each process's newest progress row through the
// descending relation, the priority cell moving a process between views,
// Del switched off, F2 under the print right, and the tables closed after.

#include "processes/conpriori.h"

#include <dirent.h>

#include "base/cp850.h"
#include "processes/posicao.h"
#include "processes/screen_test_util.h"
#include "reports/lic.h"

namespace vendarim::processes {
namespace {

using namespace vendarim::literals;
using namespace testing;
using expr::Value;

Fields Process(const char *modality, int number, const char *year,
               double status, const char *object, Value start,
               const char *priority = " ") {
  return {{"MODALIDADE", T(modality)},
          {"NUMERO", N(number)},
          {"ANO", T(year)},
          {"COMPL", T(" ")},
          {"TRESULTADO", N(status)},
          {"OBJETO", T(object)},
          {"INICIO", start},
          {"PRIORIDADE", T(priority)}};
}

Fields Progress(const char *modality, int number, Value date, const char *hour,
                const char *text, const char *place) {
  return {
      {"MODALIDADE", T(modality)}, {"NUMERO", N(number)}, {"ANO", T("2026")},
      {"COMPL", T(" ")},           {"DATA", date},        {"HORA", T(hour)},
      {"HISTORICO", T(text)},      {"LUGAR", T(place)}};
}

// Del, then Enter: the default delete would take Enter as "Sim".
constexpr int kKeyDelAndConfirm[] = {term::kKeyDel, term::kKeyEnter};

class ConprioriTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WriteCatalogued(
        dir_, "PROCESSO",
        {Process("CONVITE", 3, "2026", 6, "REFORMA DA ESCOLA", D(2026, 4, 1)),
         Process("DISPENSA", 7, "2026", 6, "COMPRA DE CANETAS", D(2026, 3, 2),
                 "2"),
         Process("PREGÃO ELETRÔNICO"_cp.c_str(), 12, "2026", 6,
                 "MERENDA ESCOLAR", D(2026, 1, 15)),
         Process("CONVITE", 5, "2026", 1, "CONCLUIDO NAO APARECE",
                 D(2026, 2, 1), "1"),
         Process("CONVITE", 9, "2025", 6, "DO ANO PASSADO", D(2025, 6, 1))});
    WriteCatalogued(
        dir_, "POSICAO",
        {Progress("DISPENSA", 7, D(2026, 3, 5), "10:30", "ACOSTAR DOCUMENTOS",
                  "COMPRAS"),
         Progress("CONVITE", 3, D(2026, 4, 1), "08:00", "AUTUACAO", "CPL"),
         Progress("DISPENSA", 7, D(2026, 3, 9), "09:00", "PARECER JURIDICO",
                  "JURIDICO"),
         Progress("DISPENSA", 7, D(2026, 3, 2), "09:00", "AUTUACAO", "CPL"),
         Progress("CONVITE", 3, D(2026, 4, 20), "16:00", "EDITAL PUBLICADO",
                  "IMPRENSA")});
    auto &registry = expr::Interpreter::Get().registry();
    RegisterConpriori(registry);
    RegisterPosicao(registry);  // USER of the audit columns
    reports::RegisterLic(registry);
    registry.Register("PRNPRIO", [this](expr::Args) -> Result<Value> {
      ++printed_;
      return Value();
    });
  }
  int printed_ = 0;
};

std::vector<std::string> FileField(const std::string &dir, const char *table,
                                   const char *field) {
  return FileRows(dir, table, [field](dbf::WorkArea &a) {
    return a.GetField(field)->text();
  });
}

TEST_F(ConprioriTest, ListsTheProcessesInProgressWithTheirNewestRow) {
  Login("002");
  Run(Conpriori, {term::kKeyF10, term::kKeyEsc});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(Row(0, 2),
            "┌─CLASSIFICAÇÃO DE PRIORIDADE DOS PROCESSOS EM ANDAMENTO───<F4> "
            "Para alternar─────────────────────────────────────────────────────"
            "─┐");
  EXPECT_EQ(
      Row(0, 3),
      "│PRI   PROCESSO     OBJETO                              INICIO     "
      "POSIÇÃO    SITUAÇÃO                            LUGAR            │");
  // TODOS: process key order; each process with its newest progress row,
  // the one without rows with blank position columns; the concluded
  // process and the other year's are not listed.
  EXPECT_EQ(
      Row(0, 5),
      "│    │ CL 003/26  │ REFORMA DA ESCOLA                 │ 01/04/26 │ "
      "20/04/26 │ EDITAL PUBLICADO                  │ IMPRENSA         │");
  EXPECT_EQ(
      Row(0, 6),
      "│2   │ DL 007/26  │ COMPRA DE CANETAS                 │ 02/03/26 │ "
      "09/03/26 │ PARECER JURIDICO                  │ JURIDICO         │");
  EXPECT_EQ(
      Row(0, 7),
      "│    │ PE 012/26  │ MERENDA ESCOLAR                   │ 15/01/26 │ "
      "  /  /   │                                   │                  │");
  EXPECT_EQ(Row(0, 8).rfind("│    │            │    ", 0), 0u);
  EXPECT_EQ(
      Row(0, 24),
      "    Na coluna PRI(oridade): tecle <Enter> e classifique de 0 "
      "(máxima) a 9 (mínima). Trabalhe com <F4> alterando a visibilidade.");
  EXPECT_EQ(Colour(0, 24, 4), "W+/BG");
  // The screen is back to 80 columns and both tables are closed, their
  // temporary orders removed.
  EXPECT_EQ(term::TheScreen().Cols(), 80);
  EXPECT_EQ(ui::TheWorkAreas().Find("PRO"), nullptr);
  EXPECT_EQ(ui::TheWorkAreas().Find("POS"), nullptr);
  int bags = 0;
  DIR *d = opendir(dir_.c_str());
  while (dirent *e = readdir(d)) {
    bags += std::string(e->d_name).rfind("TEMP", 0) == 0;
  }
  closedir(d);
  EXPECT_EQ(bags, 0);
}

TEST_F(ConprioriTest, WorkingYearEmptyListsEveryYear) {
  expr::Interpreter::Get().names().SetPublic("XANO", Value::Text("    "));
  Login("002");
  Run(Conpriori, {term::kKeyF10, term::kKeyEsc});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(Row(0, 5).rfind("│    │ CL 009/25  │ DO ANO PASSADO   ", 0), 0u);
  EXPECT_NE(Row(0, 6).find("CL 003/26"), std::string::npos);
  EXPECT_EQ(Shows(0, "CONCLUIDO"), false);
}

TEST_F(ConprioriTest, APriorityMovesTheProcessBetweenTheViews) {
  Login("003");
  using namespace term;
  Run(Conpriori,
      {// DEMAIS (third view): by start date, without priority.
       kKeyF4, kKeyDown, kKeyDown, kKeyEnter, kKeyF10,
       // Priority 1 for MERENDA, the first row: in the prioritised view it
       // comes before DISPENSA's 2, whatever the process keys' order.
       kKeyEnter, '1', kKeyF10,
       // PRIORIDADE (second view; the chooser starts on the view in force).
       kKeyF4, kKeyUp, kKeyUp, kKeyEnter, kKeyF10,
       // Cleared again on its row (the first one), back to DEMAIS.
       kKeyEnter, kKeyDel, kKeyEnter, kKeyF10, kKeyF4, kKeyUp, kKeyUp,
       kKeyEnter, kKeyF10, term::kKeyEsc});
  ASSERT_EQ(shots_.size(), 5u);
  EXPECT_NE(Row(0, 5).find("│    │ PE 012/26  │ MERENDA"), std::string::npos);
  EXPECT_NE(Row(0, 6).find("│    │ CL 003/26  │ REFORMA"), std::string::npos);
  EXPECT_EQ(Row(0, 7).find("DL 007"), std::string::npos);
  EXPECT_NE(Row(2, 5).find("│1   │ PE 012/26  │ MERENDA"), std::string::npos);
  EXPECT_NE(Row(2, 6).find("│2   │ DL 007/26  │ COMPRA"), std::string::npos);
  EXPECT_EQ(Row(2, 7).find("REFORMA"), std::string::npos);
  EXPECT_NE(Row(4, 5).find("│    │ PE 012/26  │ MERENDA"), std::string::npos);
  EXPECT_NE(Row(4, 6).find("│    │ CL 003/26  │ REFORMA"), std::string::npos);
  std::vector<std::string> stored = FileField(dir_, "PROCESSO", "PRIORIDADE");
  EXPECT_EQ(stored, (std::vector<std::string>{" ", "2", " ", "1", " "}));
}

TEST_F(ConprioriTest, DelIsOffEvenWithTheDeleteRight) {
  Login("001");  // supervisor group: the delete right and group "001"
  Run(Conpriori, {kKeyDelAndConfirm[0], kKeyDelAndConfirm[1], term::kKeyF10,
                  term::kKeyEsc, term::kKeyEsc});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_FALSE(Shows(0, "Confirma remover"));
  EXPECT_EQ(FileField(dir_, "PROCESSO", "OBJETO").size(), 5u);
}

TEST_F(ConprioriTest, TheSupervisorGroupSeesTheAuditColumns) {
  // Right to the last column, panning the browse.
  std::vector<int> keys(12, term::kKeyRight);
  keys.push_back(term::kKeyF10);
  keys.push_back(term::kKeyEsc);
  Login("002");
  Run(Conpriori, keys);
  Login("001");
  Run(Conpriori, keys);
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_FALSE(Shows(0, "USUÁRIO/SISTEMA"));
  EXPECT_TRUE(Shows(1, "USUÁRIO/SISTEMA"));
  EXPECT_TRUE(Shows(1, "COMPUTADOR"));
  EXPECT_TRUE(Shows(1, "MUDANÇA"));
}

TEST_F(ConprioriTest, F2PrintsOnlyWithThePrintRight) {
  Login("002");
  Run(Conpriori, {term::kKeyF2, term::kKeyEsc});
  EXPECT_EQ(printed_, 0);
  Login("004");
  Run(Conpriori, {term::kKeyF2, term::kKeyEsc});
  EXPECT_EQ(printed_, 1);
}

}  // namespace
}  // namespace vendarim::processes
