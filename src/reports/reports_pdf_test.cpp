#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "base/cp850.h"
#include "reports/prnsit.h"
#include "reports/progress_fixture.h"
#include "reports/progress_reports.h"
#include "reports/year_reports.h"

namespace vendarim::reports {
namespace {

using testing::ProgressReportsTest;

// The reports through the print engine's own PDF destination, read back
// with pdftotext: the markup is gone and the texts are on the pages.
TEST_F(ProgressReportsTest, ReportsPrintToPdf) {
  OpenData();
  OnFirstConvite();
  struct Case {
    const char* name;
    std::function<void()> report;
    std::vector<const char*> texts;  // UTF-8
  };
  const Case cases[] = {
      {"RLTPOS 1",
       [] { RltPos(1); },
       {"POSIÇÃO ATUAL DOS PROCESSOS", "Modalidade: PREGÃO ELETRÔNICO",
        "-FINAL DO RELATÓRIO", "PREFEITURA MUNICIPAL DE VENDARIM"}},
      {"RLTPOS 2", [] { RltPos(2); }, {"Continuação", "DESPACHO 40"}},
      {"RLTPOS 3",
       [] { RltPos(3); },
       {"JÁ CONCLUÍDOS", "Vencedor.....:", "PAPELARIA [CENTRAL] LTDA"}},
      {"RLTPOSS 2",
       [] { RltPoss(2); },
       {"PROCESSOS EM ANDAMENTO 2026", "032 PROCESSOS ESTÃO EM ANDAMENTO",
        "Página 2 - Final do relatório."}},
      {"RLTPOSS 5",
       [] { RltPoss(5); },
       {"POR LOCALIZAÇÃO", "Total de Processos em LICITACOES: 020"}},
      {"RLTSCONC",
       [] { RltSconc(); },
       {"339030 = R$ 49.060,00", "449052 = R$ 68.359,50",
        "Página 2 - Final do relatório."}},
      {"PRNSIT",
       [this] {
         OnFirstConvite();
         Prnsit();
       },
       {"HISTÓRICO DO PROCESSO DE CONVITE 001/2026", "Página 1", "Página 2",
        "Página 3 - FINAL DO RELATÓRIO."}},
  };
  for (const Case& c : cases) {
    std::string text = PdfText(c.report);
    // Words may be spread by the layout; compare with single blanks.
    std::string flat;
    for (char ch : text) {
      if (ch == '\n' || ch == '\f') ch = ' ';
      if (ch == ' ' && !flat.empty() && flat.back() == ' ') continue;
      flat += ch;
    }
    if (std::getenv("SHOW_PDF")) std::cerr << flat << "\n";
    for (const char* t : c.texts)
      EXPECT_NE(flat.find(t), std::string::npos) << c.name << ": " << t;
    EXPECT_EQ(flat.find("[B]"), std::string::npos) << c.name;
  }
}

// The reports folder holds `file` alone; emptied after.
void ExpectKept(const std::string& folder, const char* name,
                const std::string& file) {
  std::vector<std::string> kept;
  std::error_code none;
  for (auto& e : std::filesystem::directory_iterator(folder, none))
    kept.push_back(e.path().filename().string());
  EXPECT_EQ(kept, std::vector<std::string>{file}) << name;
  std::filesystem::remove_all(folder);
}

// The progress history prints its title plain and its column headings in
// bold: its kept PDF is named after the title, not the headings.
TEST_F(ProgressReportsTest, TheProgressHistorysPdfIsNamedAfterItsTitle) {
  OpenData();
  OnFirstConvite();
  RunToOwnPdf([] { Prnsit(); });
  std::vector<std::string> kept;
  std::error_code none;
  for (auto& e : std::filesystem::directory_iterator(Path("RELATORIOS"), none))
    kept.push_back(e.path().filename().string());
  EXPECT_EQ(kept, std::vector<std::string>{
                      "HISTORICO_DO_PROCESSO_DE_CONVITE_001_2026_"
                      "2026-05-04_10-00-00.PDF"});
  std::filesystem::remove_all(Path("RELATORIOS"));
}

// The period reports over a period without processes print no heading,
// only their closing line; their files are named after their titles all
// the same (the whole words that fit), never "RELATORIO_<time>".
TEST_F(ProgressReportsTest, EmptyPeriodReportsAreNamedAfterTheirTitles) {
  OpenData();
  struct Case {
    const char* name;
    std::function<void()> report;
    std::string file;
  };
  const base::Date ini = base::Date::FromYmd(2020, 1, 1);
  const base::Date fim = base::Date::FromYmd(2020, 1, 31);
  const Case cases[] = {
      {"RLTSIMPLES", [&] { RltSimplesFor(ini, fim); },
       "RELATORIO_SINTETICO_DE_PROCESSOS_LICITATORIOS_2026-05-04_10-00-00.PDF"},
      {"RLTMOD", [&] { RltModFor(ini, fim); },
       "RELATORIO_SINTETICO_POR_MODALIDADES_DE_LICITACAO_"
       "2026-05-04_10-00-00.PDF"},
  };
  for (const Case& c : cases) {
    RunToOwnPdf(c.report);
    ExpectKept(Path("RELATORIOS"), c.name, c.file);
  }
}

// The year reports in a working year without processes likewise.
TEST_F(ProgressReportsTest, EmptyYearReportsAreNamedAfterTheirTitles) {
  OpenData();
  expr::Names& names = expr::Interpreter::Get().names();
  const expr::Value year = names.Get("XANO");
  names.SetPublic("XANO", expr::Value::Text("2019"));
  struct Case {
    const char* name;
    std::function<void()> report;
    std::string file;
  };
  const Case cases[] = {
      {"RLTPOS 1", [] { RltPos(1); },
       "RELATORIO_DE_POSICAO_ATUAL_DOS_PROCESSOS_DE_2026-05-04_10-00-00.PDF"},
      {"RLTPOS 3", [] { RltPos(3); },
       "RELATORIO_DE_PROCESSOS_LICITATORIOS_JA_CONCLUIDOS_"
       "2026-05-04_10-00-00.PDF"},
      {"RLTODOS", [] { RltTodos(); },
       "RELATORIO_DE_TODOS_OS_PROCESSOS_LICITATORIOS_2026-05-04_10-00-00.PDF"},
  };
  for (const Case& c : cases) {
    RunToOwnPdf(c.report);
    ExpectKept(Path("RELATORIOS"), c.name, c.file);
  }
  names.SetPublic("XANO", year);
}


}  // namespace
}  // namespace vendarim::reports
