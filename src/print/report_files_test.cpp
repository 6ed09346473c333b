// The reports the own "PDF" destination keeps: their names, the title read
// from a spool, the folder they go to, a name that is taken, a writer
// killed half-way, and the rows a long note takes on the screen.

#include "print/report_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "peers/child.h"
#include "peers/peer.h"
#include "print/engine.h"
#include "print/markup.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using testpeers::ReadFileBytes;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

base::DateTime At(int y, int m, int d, int h, int min, int s) {
  return {base::Date::FromYmd(y, m, d), h * 3600.0 + min * 60 + s};
}

TEST(ReportFileStemTest, Cases) {
  struct Case {
    std::string title;
    std::string stem;
  };
  const std::vector<Case> cases = {
      {"RELATÓRIO DE TODOS OS PROCESSOS LICITATÓRIOS"_cp,
       "RELATORIO_DE_TODOS_OS_PROCESSOS_LICITATORIOS_2026-05-04_09-05-07"},
      {"relação de prioridades"_cp,
       "RELACAO_DE_PRIORIDADES_2026-05-04_09-05-07"},
      {"RELATÓRIO PROCESSOS À EMPENHAR / 2026"_cp,
       "RELATORIO_PROCESSOS_A_EMPENHAR_2026_2026-05-04_09-05-07"},
      {"  ../../etc/passwd  ", "ETC_PASSWD_2026-05-04_09-05-07"},
      {"", "RELATORIO_2026-05-04_09-05-07"},
      {"[]/ .-", "RELATORIO_2026-05-04_09-05-07"},
      // A long title keeps the whole words that fit; one long word is cut.
      {"RELATÓRIO SINTÉTICO POR MODALIDADES DE LICITAÇÃO DEFLAGRADOS "
       "ENTRE 01/01/2026 E 31/12/2026"_cp,
       "RELATORIO_SINTETICO_POR_MODALIDADES_DE_LICITACAO_2026-05-04_09-05-07"},
      {std::string(47, 'X') + " ABCD EFG",
       std::string(47, 'X') + "_ABCD_2026-05-04_09-05-07"},
      {std::string(70, 'X'), std::string(52, 'X') + "_2026-05-04_09-05-07"},
      {std::string(59, 'X') + " YZ",
       std::string(52, 'X') + "_2026-05-04_09-05-07"},
  };
  for (const Case& c : cases) {
    const std::string stem = ReportFileStem(c.title, At(2026, 5, 4, 9, 5, 7));
    EXPECT_EQ(stem, c.stem) << base::Cp850ToUtf8(c.title);
    // With a "_nnn" of a taken name and ".PDF", one row of 80 columns.
    EXPECT_LE(stem.size() + 4 + 4, 80u) << stem;
  }
  EXPECT_EQ(ReportFileStem("A", At(2026, 12, 31, 23, 59, 59.99)),
            "A_2026-12-31_23-59-59");
}

TEST(ReportTitleTest, TheFirstBoldGroupOpenedAndClosedOnOneLine) {
  struct Case {
    const char* name;
    std::string spool;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"after a letterhead whose bold name runs over two lines",
       "[*BMP('logo.bmp',{,,40,10},7)][10CPI][ARIAL][B]" +
           EscapeData(" PREFEITURA [B] DE VENDARIM") + "\r\n" +
           EscapeData(" SECRETARIA") + "[\\B]\r\n[20CPI]\r\n" +
           "[10CPI][COURIER][B]RELATÓRIO DE TODOS OS PROCESSOS[\\B]\r\n"_cp +
           "[B]Modalidade: DISPENSA[\\B]\r\n",
       "RELATÓRIO DE TODOS OS PROCESSOS"_cp},
      {"markup inside the group is no part of it",
       "[*CPI(25)][TIMES][C][B]RELAÇÃO DE [I]PRIORIDADES[\\I][\\B]"_cp,
       "RELAÇÃO DE PRIORIDADES"_cp},
      {"data in the group shows as written",
       "[B]" + EscapeData("ATA [1]") + "[\\B]", "ATA [1]"},
      {"no bold group", "Linha 1\r\nLinha 2", ""},
      {"a group never closed", "[B]Linha 1\r\nLinha 2", ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir / "TEL1.STM";
    WriteFileBytes(path, c.spool);
    EXPECT_EQ(ReportTitle(path), c.title) << c.name;
  }
  EXPECT_EQ(ReportTitle(dir / "NONE.STM"), "");
}

// A report with nothing to print: markup, blanks, page breaks and objects
// only. Any character of text, data included, is something to print.
TEST(SpoolHasTextTest, Cases) {
  struct Case {
    const char* name;
    std::string spool;
    bool text;
  };
  const std::vector<Case> cases = {
      {"nothing", "", false},
      {"markup, blanks, an object and a page break",
       "[20CPI]\r\n   \r\n[B][\\B][*CPI(20)]\f\r[C]\r\n"
       "DORVA.CFG[0CPI][1COPIAS]",
       false},
      {"only the settings line", "DORVA.CFG[PAISAGEM][0CPI][1COPIAS]", false},
      {"a logo line", "[*BMP(LOGO.BMP,1,1,20,20)]\r\n", false},
      {"a footer", "\r\n\r\n[20CPI]Página 1"_cp, true},
      {"one letter after a page break", "\f\r   x", true},
      {"data that looks like markup", EscapeData("[B]"), true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir / "TEL1.STM";
    WriteFileBytes(path, c.spool);
    EXPECT_EQ(SpoolHasText(path), c.text) << c.name;
  }
  EXPECT_FALSE(SpoolHasText(dir / "NONE.STM"));
}

TEST(NoteRowsTest, Cases) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"Relatório gravado em /d/R/A.PDF", 80, {"Relatório gravado em /d/R/A.PDF"}},
      {"gravado em /dados/RELATORIOS/NOME_LONGO.PDF", 30,
       {"gravado em /dados/RELATORIOS/", "NOME_LONGO.PDF"}},
      {"gravado em /dados/NOME_MUITO_MUITO_LONGO.PDF", 20,
       {"gravado em /dados/", "NOME_MUITO_MUITO_LON", "GO.PDF"}},
      {"uma frase com palavras", 10, {"uma frase", "com", "palavras"}},
      {std::string(25, 'x'), 10,
       {std::string(10, 'x'), std::string(10, 'x'), std::string(5, 'x')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteRows(c.text, c.width), c.rows) << c.text;
  }
}

class ReportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(data_.path().c_str(), 02750);
    expr::Interpreter::Get().names().SetPublic(
        "XPATH", expr::Value::Text(data_.path()));
  }
  void TearDown() override { expr::Interpreter::Get().Reset(); }

  // Writes `text` as the report `stem` and publishes it; its path.
  std::string Keep(const std::string& stem, const std::string& text) {
    auto file = ReportFile::Create(stem);
    EXPECT_TRUE(file.ok()) << file.status().ToString();
    if (!file.ok()) return "";
    WriteFileBytes(file->path(), text);
    auto kept = file->Publish();
    EXPECT_TRUE(kept.ok()) << kept.status().ToString();
    return kept.ok() ? *kept : "";
  }
  std::vector<std::string> Folder() {
    auto names = os::ListMatching(data_ / "RELATORIOS", "*");
    return names.ok() ? *names : std::vector<std::string>{};
  }

  TempDir data_;
};

// The folder takes the data folder's mode; a report the folder's mode
// without the execute bits; a name that is taken is never written over.
TEST_F(ReportFileTest, ANameThatIsTakenGetsTheNextNumber) {
  const std::string stem = "RELATORIO_2026-05-04_10-00-00";
  EXPECT_EQ(Keep(stem, "first"), data_ / "RELATORIOS/" + stem + ".PDF");
  EXPECT_EQ(Keep(stem, "second"), data_ / "RELATORIOS/" + stem + "_2.PDF");
  EXPECT_EQ(Keep(stem, "third"), data_ / "RELATORIOS/" + stem + "_3.PDF");
  EXPECT_EQ(ReadFileBytes(data_ / "RELATORIOS/" + stem + ".PDF"), "first");
  EXPECT_EQ(ReadFileBytes(data_ / "RELATORIOS/" + stem + "_2.PDF"), "second");
  EXPECT_EQ(Folder(), (std::vector<std::string>{stem + ".PDF", stem + "_2.PDF",
                                                stem + "_3.PDF"}));
  struct stat st {};
  ASSERT_EQ(::stat((data_ / "RELATORIOS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02750u);
  ASSERT_EQ(::stat((data_ / "RELATORIOS/" + stem + ".PDF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A report whose writer was killed half-way leaves a temporary; the next
// report written into the folder removes it, and keeps a live writer's.
TEST_F(ReportFileTest, AKilledWritersTemporaryGoesWithTheNextReport) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  testpeers::Child writer;
  if (writer.Fork() == 0) {
    auto file = ReportFile::Create("HALF");
    if (!file.ok()) _exit(2);
    WriteFileBytes(file->path(), "half a report");
    (void)!::write(ready[1], "x", 1);
    ::pause();  // killed here, half-way
    _exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  auto live = ReportFile::Create("LIVE");
  ASSERT_TRUE(live.ok());
  ASSERT_EQ(Folder().size(), 2u);
  writer.Kill();
  const std::string kept = Keep("NEXT", "next");
  std::vector<std::string> left = Folder();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], "LIVE.PDF" + live->path().substr(live->path().rfind(".tmp")));
  EXPECT_EQ(data_ / "RELATORIOS/" + left[1], kept);
  live->Discard();
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace vendarim::print
