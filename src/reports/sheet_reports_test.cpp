// The two workbooks read back with openpyxl: values, fonts, wrapping,
// borders, merged ranges, print titles, orientation and header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "reports/reports_fixture.h"
#include "reports/year_reports.h"
#include "sheet/sheet_test_util.h"
#include "term/terminal.h"
#include "ui/screen_golden_test_util.h"

namespace vendarim::reports {
namespace {

using expr::Value;
using testing::YearReportsTest;

class SheetReportsTest : public YearReportsTest {
 protected:
  void SetUp() override {
    YearReportsTest::SetUp();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }

  // The workbook the last report wrote into the temporary folder (named
  // on the message bar), read back; the file is removed.
  nlohmann::json Written() {
    std::string path;
    for (auto& e : std::filesystem::directory_iterator(temp_))
      if (e.path().extension() == ".XLSX") path = e.path().string();
    EXPECT_FALSE(path.empty()) << "no workbook";
    if (path.empty()) return {};
    EXPECT_TRUE(Shows("Planilha gravada em ")) << path;
    nlohmann::json book = sheet::testing::ReadWorkbook(path);
    std::filesystem::remove(path);
    EXPECT_FALSE(book.contains("error")) << book.dump();
    return book;
  }
  bool Shows(const std::string& text) {
    for (int r = 0; r < backend_->rows(); ++r)
      if (backend_->Text(r).find(text) != std::string::npos) return true;
    return false;
  }
  // Runs the year's listing, which must fail with the error box (seen at
  // the moment its key is read) and nothing else on the screen to answer.
  void ListingFailsWithTheErrorBox() {
    int shown = 0;
    term::TheKeyboard().Clear();
    backend_->FeedKeys({term::kKeyF12, term::kKeyEnter});
    on_snapshot_ = [&] { ++shown; };
    RltListaXl();
    on_snapshot_ = nullptr;
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(
        snapshots_.back().Shows(T("ERRO! Excel não disponível.").text()));
  }
  static std::string V(const nlohmann::json& book, const char* cell) {
    const auto& c = book["cells"];
    if (!c.contains(cell) || c[cell]["v"].is_null()) return "";
    return c[cell]["v"].get<std::string>();
  }
  static void ExpectPage(const nlohmann::json& book) {
    EXPECT_EQ(book["title_rows"], "$1:$8");
    EXPECT_EQ(book["orientation"], "landscape");
    EXPECT_EQ(book["header"]["right"], " Pág.:&P/&N");
    EXPECT_TRUE(book["merged"].empty());
    EXPECT_EQ(book["margins"]["left"], 0.5);
    EXPECT_EQ(book["margins"]["right"], 0.25);
    EXPECT_EQ(book["margins"]["top"], 0.75);
    EXPECT_EQ(book["margins"]["bottom"], 0.5);
    EXPECT_EQ(book["margins"]["header"], 0.5);
    EXPECT_EQ(book["margins"]["footer"], 0.25);
  }
};

TEST_F(SheetReportsTest, AuditModelWorkbook) {
  YearData();
  AudiOptions o;
  o.ini = base::Date::FromYmd(2026, 1, 1);
  o.fim = base::Date::FromYmd(2026, 4, 30);
  o.lpctr = true;
  o.lxls = true;
  RltAudiFor(3, o);
  nlohmann::json book = Written();
  ExpectPage(book);
  const auto& cells = book["cells"];
  EXPECT_EQ(V(book, "A1"), "PREFEITURA MUNICIPAL DE VENDARIM");
  EXPECT_TRUE(cells["A1"]["b"]);
  EXPECT_EQ(cells["A1"]["font"], "Arial");
  EXPECT_EQ(cells["A1"]["size"], 14.0);
  EXPECT_EQ(V(book, "A4"), "Telefone: (11) 3333-4444  FAX: (11) 3333-4445 ");
  EXPECT_EQ(V(book, "G4"), "Emitido em 04/05/26 às 10:00:00");
  EXPECT_TRUE(cells["G4"]["i"]);
  EXPECT_EQ(V(book, "A5"), "CNPJ 12345678000199 IE ISENTO        ");
  EXPECT_FALSE(cells["A5"]["b"]);
  EXPECT_EQ(V(book, "A7"),
            "RELATÓRIO DE LICITAÇÕES REALIZADAS ENTRE 01/01/26 E 30/04/26");
  EXPECT_EQ(V(book, "A8"),
            "Modalidade (com fundamento legal, para dispensa e "
            "inexigibilidade)");
  EXPECT_EQ(V(book, "I8"), "Estágio de Execução do Objeto do contrato");
  for (const char* c : {"A8", "B8", "C8", "D8", "H8", "I8"}) {
    EXPECT_TRUE(cells[c]["b"]) << c;
    EXPECT_TRUE(cells[c]["wrap"]) << c;
    EXPECT_EQ(cells[c]["border"], "LRTB") << c;
  }
  EXPECT_EQ(cells["A8"]["h"], "left");
  EXPECT_EQ(cells["D8"]["h"], "center");
  EXPECT_EQ(cells["H8"]["h"], "left");
  // The realised processes only, by modality, with totals.
  EXPECT_EQ(V(book, "A9"), "CONVITE");
  EXPECT_TRUE(cells["A9"]["b"]);
  EXPECT_EQ(V(book, "A10"), "CONVITE");
  EXPECT_EQ(V(book, "B10"), "PA-101");
  EXPECT_EQ(V(book, "C10"), "001/2026");
  EXPECT_EQ(cells["C10"]["h"], "center");
  EXPECT_EQ(V(book, "E10"), "R$ 85.000,25");
  EXPECT_EQ(V(book, "F10"), "COMERCIAL BOA VISTA ME (55.666.777/0001-88)");
  EXPECT_EQ(V(book, "G10"), "PAPELARIA [CENTRAL] LTDA (11.222.333/0001-44)");
  EXPECT_EQ(V(book, "H10"), "001/26");
  EXPECT_TRUE(cells["D10"]["wrap"]);
  EXPECT_EQ(cells["D10"]["vert"], "center");
  EXPECT_EQ(V(book, "A11"),
            "TOTAL DE R$ 85.000,25 EM 001 PROCESSO(S) DE CONVITE");
  EXPECT_TRUE(cells["A11"]["i"]);
  std::string all = book["cells"].dump();
  // The dispensation with its justification; the inexigibility contract
  // with a stage before the period end; the contract without contracted
  // value executes 0.00%.
  EXPECT_NE(all.find("DISPENSA. FUNDAMENTAÇÃO: ART. 75, II DA LEI "
                     "14.133/2021. FUNDAMENTADOR: JOSÉ DA SILVA, CPF: "
                     "123.456.789-09."),
            std::string::npos);
  EXPECT_NE(all.find("R$ 7.500,00 25.00%"), std::string::npos);
  EXPECT_EQ(all.find("REVOGADA"), std::string::npos);
  EXPECT_NE(all.find("NOTA: Só o processo que tem contrato, mostra o "
                     "estágio de sua execução."),
            std::string::npos);
}

TEST_F(SheetReportsTest, AuditStageShareWithoutContractedValueIsZero) {
  YearData();
  // A contract row of the inexigibility without contracted value.
  Bid("INEXIGIBILIDADE", "2026", 1, 2, "11222333000144", 0,
      {{"CTR", T("00826")}});
  Add("ESTAGIO", "EST",
      {{"CTR", T("00826")},
       {"EXECUTADO", N(50)},
       {"DEXECUTADO", D(2026, 4, 22)}});
  AudiOptions o;
  o.ini = base::Date::FromYmd(2026, 1, 1);
  o.fim = base::Date::FromYmd(2026, 4, 30);
  o.lpctr = true;
  o.lxls = true;
  RltAudiFor(1, o);
  std::string all = Written()["cells"].dump();
  EXPECT_NE(all.find("R$ 50,00 0.00%"), std::string::npos) << all;
  EXPECT_EQ(all.find("inf"), std::string::npos);
  EXPECT_EQ(all.find("nan"), std::string::npos);
  o.lxls = false;
  std::string text = Readable(Spool([o] { RltAudiFor(1, o); }));
  EXPECT_NE(text.find("Estágio de Execução: 0.00%"), std::string::npos) << text;
  EXPECT_EQ(text.find("inf%"), std::string::npos);
}

TEST_F(SheetReportsTest, YearListingWorkbook) {
  YearData();
  RltListaXl();
  nlohmann::json book = Written();
  ExpectPage(book);
  const auto& cells = book["cells"];
  EXPECT_EQ(V(book, "B1"), "PREFEITURA MUNICIPAL DE VENDARIM");
  EXPECT_EQ(cells["B1"]["h"], "left");
  EXPECT_TRUE(cells["B1"]["b"]);
  EXPECT_EQ(V(book, "B2"), "SECRETARIA DE ADMINISTRAÇÃO");
  EXPECT_EQ(V(book, "A7"),
            "LISTAGEM DE TODOS OS PROCESSOS DE LICITAÇÃO E CONTRATAÇÃO "
            "DIRETA 2026");
  EXPECT_TRUE(cells["A7"]["b"]);
  EXPECT_EQ(cells["A7"]["size"], 12.0);
  EXPECT_EQ(V(book, "A8"), "Modalidade");
  EXPECT_EQ(V(book, "B8"), "N° do Processo");
  EXPECT_EQ(V(book, "C8"), "Objeto");
  EXPECT_EQ(V(book, "D8"), "Valor estimado");
  EXPECT_EQ(cells["C8"]["h"], "left");
  EXPECT_EQ(cells["D8"]["h"], "center");
  EXPECT_EQ(cells["D8"]["border"], "LRTB");
  EXPECT_TRUE(cells["D8"]["wrap"]);
  EXPECT_NEAR(book["widths"]["C"].get<double>(), 45.71, 0.01);
  // CONCORRÊNCIA 001A/26 first, then a single-process total.
  EXPECT_EQ(V(book, "A9"), "CONCORRÊNCIA 001/2026A");
  EXPECT_EQ(V(book, "D9"), "1.000,50");
  EXPECT_EQ(cells["C9"]["h"], "justify");
  EXPECT_EQ(V(book, "A10"), "TOTAL DE 1 PROCESSO(S) DE CONCORRÊNCIA");
  EXPECT_TRUE(cells["A10"]["i"]);
  EXPECT_EQ(cells["A10"]["border"], "L");
  EXPECT_EQ(V(book, "A11"), "");
  EXPECT_EQ(V(book, "A12"), "CONVITE 001/2026");
  std::string all = cells.dump();
  EXPECT_NE(all.find("TOTAL DE 24 PROCESSO(S) DE PREGÃO ELETRÔNICO"),
            std::string::npos);
  EXPECT_EQ(all.find("2025"), std::string::npos);
}

TEST_F(SheetReportsTest, AnEmptyYearGivesTheHeadingRowsOnly) {
  RltListaXl();
  nlohmann::json book = Written();
  for (auto& [cell, v] : book["cells"].items()) {
    int row = std::atoi(cell.c_str() + cell.find_first_of("0123456789"));
    EXPECT_LE(row, 8) << cell;
  }
}

TEST_F(SheetReportsTest, TheWorkbooksNameStaysUntilAKeyOrAFewSeconds) {
  YearData();
  // Without a key the name stays a few seconds: with the clock fixed, the
  // wait shows as time gone by.
  const double before = base::Clock::Seconds();
  RltListaXl();
  EXPECT_GE(base::Clock::Seconds() - before, 5);
  Written();
  // A key ends the wait at once, the name is still there to read, and the
  // key stays for the screen that comes next.
  term::TheKeyboard().Clear();
  backend_->FeedKeys({term::kKeyEnter});
  const double keyed = base::Clock::Seconds();
  RltListaXl();
  EXPECT_EQ(base::Clock::Seconds(), keyed);
  EXPECT_EQ(term::TheKeyboard().Inkey(), term::kKeyEnter);
  Written();
}

TEST_F(SheetReportsTest, AWorkbookNeverTakesANameInUse) {
  YearData();
  // Every name the workbook could take holds another workstation's file.
  for (int n = 1; n <= 9999; ++n) {
    std::ofstream out(temp_ + "TEL" + std::to_string(n) + ".XLSX");
    out << "OTHER";
  }
  ListingFailsWithTheErrorBox();
  int files = 0, kept = 0;
  for (auto& e : std::filesystem::directory_iterator(temp_)) {
    ++files;
    std::ifstream in(e.path());
    std::string text((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
    if (text == "OTHER") ++kept;
  }
  EXPECT_EQ(files, 9999);
  EXPECT_EQ(kept, 9999);
}

TEST_F(SheetReportsTest, AWorkbookThatCannotBeWrittenShowsTheErrorBox) {
  YearData();
  expr::Interpreter::Get().names().SetPublic("XTEMP",
                                             Value::Text(temp_ + "missing/"));
  ListingFailsWithTheErrorBox();
}

// The whole workbooks, every cell with its value and format, the column
// widths and the page set-up, against goldens: the year's listing, and the
// audit model of each kind with and without the execution stages.
TEST_F(SheetReportsTest, WholeWorkbooksGoldens) {
  YearData();
  struct Case {
    const char* name;
    int kind;  // 0: the year's listing
    bool lpctr;
  };
  const Case kCases[] = {{"rltlistaxl", 0, false},
                         {"rltxls_1", 1, false},
                         {"rltxls_2", 2, true},
                         {"rltxls_3", 3, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.kind == 0) {
      RltListaXl();
    } else {
      AudiOptions o;
      o.ini = base::Date::FromYmd(2026, 1, 1);
      o.fim = base::Date::FromYmd(2026, 4, 30);
      o.lpctr = c.lpctr;
      o.lxls = true;
      RltAudiFor(c.kind, o);
    }
    ui::testing::ExpectScreenGolden(std::string(VENDARIM_REPORT_GOLDENS) +
                                        "/" + c.name + ".book.json",
                                    Written().dump(1) + "\n");
  }
}

}  // namespace
}  // namespace vendarim::reports
