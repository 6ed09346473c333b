// The reports menu walked headless with the real routines: every report
// item reaches its report (its spool is handed over with its title, or the
// workbook is written).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "shell/menu.h"
#include "reports/reports_fixture.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::reports {
namespace {

using testing::YearReportsTest;

struct Walk {
  const char* path;          // keys from the main menu
  std::vector<int> answers;  // the report's form, then the output choice
  const char* title;         // UTF-8, found in the spool
};

TEST_F(YearReportsTest, EveryReportItemReachesItsReport) {
  YearData();
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const int kE = term::kKeyEnter;
  auto typed = [](const char* s, std::vector<int> more) {
    std::vector<int> keys;
    for (const char* p = s; *p; ++p)
      keys.push_back(*p == '\n' ? term::kKeyEnter : *p);
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  const std::vector<Walk> walks = {
      {"6111", {'2'}, "RELATÓRIO SINTÉTICO DE PROCESSOS EM ANDAMENTO 2026"},
      {"6112", {'2'}, "EM ANDAMENTO POR LOCALIZAÇÃO 2026"},
      {"612", {'2'}, "RELATÓRIO DE POSIÇÃO ATUAL DOS PROCESSOS"},
      {"613", {'2'}, "RELATÓRIO DE ANDAMENTO COMPLETO DOS PROCESSOS"},
      {"621", {'2'}, "RELATÓRIO SINTÉTICO DE PROCESSOS CONCLUÍDOS 2026"},
      {"622", {'2'}, "RELATÓRIO DE PROCESSOS LICITATÓRIOS JÁ CONCLUÍDOS"},
      {"631", {'2'}, "RELATÓRIO DE TODOS OS PROCESSOS LICITATÓRIOS"},
      {"641",
       {kE, kE, kE, kE, kE, '2'},
       "CONTRATAÇÕES DIRETAS REALIZADAS ENTRE 01/01/26 E 31/12/26"},
      {"642",
       {kE, kE, kE, kE, kE, '2'},
       "[B]RELATÓRIO DE LICITAÇÕES REALIZADAS ENTRE 01/01/26 E 31/12/26"},
      {"643",
       {kE, kE, kE, kE, kE, '2'},
       "LICITAÇÕES E CONTRATAÇÕES DIRETAS REALIZADAS ENTRE"},
      {"65", {kE, kE, '2'}, "RELATÓRIO MENSAL DE JANEIRO/2026"},
      {"66", {kE, '2'}, "RELATÓRIO PROCESSOS À EMPENHAR / 2026"},
      {"67", typed("010126\n300426\n", {'2'}),
       "RELATÓRIO SINTÉTICO DE PROCESSOS LICITATÓRIOS DEFLAGRADOS"},
      {"68", typed("010126\n300426\n", {'2'}),
       "POR MODALIDADES DE LICITAÇÃO DEFLAGRADOS NO PERÍODO"},
      {"69", {kE, kE, '2'}, "POR MODALIDADES DE LICITAÇÃO CONCLUÍDOS - 2026"},
      {"6A", {'2'}, "RELATÓRIO DE ORDENS EMITIDAS COM VALOR TOTAL"},
      {"6B7", {'2'}, "RELATÓRIO DE TERMOS ADITIVOS"},
      {"6B8", {'2'}, "RELATÓRIO DE CONTRATOS COM REGISTRO DE PREÇOS"},
      {"6C", {'2'}, "RELATÓRIO DE CONTROLE DOS REGISTROS DO ARQUIVO"},
      {"6D", {'2'}, "RELATÓRIO DE LICITAÇÕES MARCADAS"},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.path);
    handed_ = 0;
    spool_.clear();
    term::TheKeyboard().Clear();
    Keys(w.path);
    Keys(w.answers);
    Keys({term::kKeyEsc, term::kKeyEsc});  // leaves Relatórios, then the menu
    shell::RunMainMenu();
    EXPECT_EQ(handed_, 1);
    EXPECT_NE(Readable(spool_).find(w.title), std::string::npos);
  }
  // The listing workbook: written into the temporary folder.
  term::TheKeyboard().Clear();
  Keys("632");
  // The workbook's name stays on the message bar until a key, which is
  // left for the menu: the first Esc ends it and leaves Relatórios, the
  // second the menu.
  Keys({term::kKeyEsc, term::kKeyEsc});
  shell::RunMainMenu();
  int books = 0;
  for (auto& e : std::filesystem::directory_iterator(temp_))
    if (e.path().extension() == ".XLSX") ++books;
  EXPECT_EQ(books, 1);
}

}  // namespace
}  // namespace vendarim::reports
