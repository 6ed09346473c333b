// The engine end to end against a scheduler of the test's own: graphic jobs,
// dot-matrix raw jobs, the own "PDF" destination, and printers that are
// missing or paused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "page/cups_test_util.h"
#include "peers/peer.h"
#include "print/engine.h"
#include "print/held_note_test_util.h"
#include "print/markup.h"
#include "term/keyboard.h"
#include "term/terminal.h"
#include "ui/tables.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testpeers::ReadFileBytes;
using testpeers::RunProgram;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

dbf::Structure PrinterTable() {
  dbf::Structure s = {
      {"IMPRESS", 'C', 30}, {"EMPRESA", 'C', 20}, {"EMULA", 'C', 20}};
  for (const char* f :
       {"DRAFT", "CARTA", "CONDON", "CONDOFF", "C10PP", "C12PP", "DWIDEON",
        "DWIDEOFF", "L6PP", "L8PP", "L12PP", "BOLDON", "BOLDOFF", "ITALON",
        "ITALOFF", "SUBSCRON", "SUBSCROFF"})
    s.push_back({f, 'C', 10});
  return s;
}

class EngineCupsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cups_ = new page::testing::CupsScheduler();
    ASSERT_TRUE(cups_->Start()) << cups_->error();
    ASSERT_TRUE(cups_->AddQueue("Office"));
    ASSERT_TRUE(cups_->AddQueue("Matrix"));
    ASSERT_TRUE(cups_->AddQueue("Paused"));
    ASSERT_TRUE(cups_->Pause("Paused"));
    ASSERT_TRUE(cups_->AddQueue("Closed"));
    ASSERT_TRUE(cups_->Reject("Closed"));
    ASSERT_TRUE(cups_->SetDefault("Office"));
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }

  void SetUp() override {
    backend_ = &term::InstallHeadless();
    auto& names = expr::Interpreter::Get().names();
    names.SetPublic("XTEMP", Value::Text(tmp_.path()));
    names.SetPublic("XPATH", Value::Text(data_.path()));
    names.SetPublic("LSOMBRA", Value::Logical(true));
    RegisterPrintEngine(expr::Interpreter::Get().registry());
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // What an alert shows, read while it waits for its key.
    term::TheKeyboard().SetKey(
        term::kKeyF10, [this](int) { alerts_.push_back(backend_->Dump()); });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF10, {});
    (void)ui::TheWorkAreas().CloseAll();
    expr::Interpreter::Get().registry().Register("TROCAPRN", nullptr);
  }

  // PRINTER.DBF of the data folder open as PRN, on its one record: the
  // dot-matrix printer "Matrix" with `escapes` (field, text) stored.
  void MatrixPrinter(
      const std::vector<std::pair<const char*, std::string>>& escapes) {
    const std::string table = data_ / "PRINTER.DBF";
    ASSERT_TRUE(dbf::Table::Create(table, PrinterTable()).ok());
    auto& areas = ui::TheWorkAreas();
    ASSERT_TRUE(areas.Use(table, "PRN").ok());
    dbf::WorkArea* prn = areas.Find("PRN");
    ASSERT_TRUE(prn->Append().ok());
    ASSERT_TRUE(prn->PutField("IMPRESS", Value::Text("Matrix")).ok());
    for (const auto& [field, text] : escapes)
      ASSERT_TRUE(prn->PutField(field, Value::Text(text)).ok()) << field;
    ASSERT_TRUE(prn->Commit().ok());
  }
  // The printer choice directs the job to "Matrix" on `port` and answers
  // "TXT".
  static void ChooseMatrix(std::string port) {
    expr::Interpreter::Get().registry().Register(
        "TROCAPRN", [port](expr::Args) -> Result<Value> {
          DirectDotMatrix({port, "Matrix"});
          return Value::Text("TXT");
        });
  }

  std::string Spool(const std::string& text) {
    const std::string path = tmp_ / "TEL1.STM";
    WriteFileBytes(path, text);
    return path;
  }

  // Runs IMP_TXT and gives the note it held, read while it was held.
  std::string ImpTxtNote(const PrintCall& call) {
    std::string note;
    backend_->WatchWaits([&](double) {
      if (note.empty()) note = testing::HeldNote(*backend_, kKeptPrefix);
    });
    ImpTxt(call);
    backend_->WatchWaits(nullptr);
    return note;
  }
  const std::string kKeptPrefix = "Relatório gravado em "_cp;

  // Files the job left in the temporary folder.
  std::vector<std::string> Leftovers() {
    auto files = os::ListMatching(tmp_.path(), "*");
    return files.ok() ? *files : std::vector<std::string>{};
  }

  static page::testing::CupsScheduler* cups_;
  TempDir tmp_, data_;
  term::HeadlessBackend* backend_ = nullptr;
  std::vector<std::string> alerts_;
};
page::testing::CupsScheduler* EngineCupsTest::cups_ = nullptr;

TEST_F(EngineCupsTest, GraphicJobReachesTheQueueAsPdfWithOptions) {
  PrintCall call;
  call.file = Spool(
      "[B]Relatorio de compras[\\B]\r\n"
      "Item " +
      EscapeData("[1]") +
      " caneta\r\n"
      "Fim\f\rSegunda pagina\r\n"
      "DORVA.CFG[PAISAGEM][0CPI][A5][4TINTA][2COPIAS]");
  call.switch_text = "/P:office";
  call.mode = 4;
  Dorva(call, 0, 0);
  EXPECT_FALSE(os::FileExists(call.file));  // the spool is gone
  EXPECT_TRUE(Leftovers().empty());         // and so is the work PDF
  std::map<std::string, std::string> attrs;
  ASSERT_TRUE(cups_->WaitCompleted(1, &attrs) ||
              cups_->WaitCompleted(2, &attrs));
  const std::string out = cups_->DeviceFile("Office");
  ASSERT_EQ(ReadFileBytes(out).substr(0, 5), "%PDF-");
  EXPECT_EQ(attrs["copies"], "2");
  EXPECT_EQ(attrs["media"], "iso_a5_148x210mm");
  EXPECT_EQ(attrs["print-quality"], "high");
  EXPECT_EQ(attrs["document-format-supplied"], "application/pdf");
  std::string text;
  ASSERT_EQ(RunProgram({"pdftotext", "-layout", out, "-"}, &text), 0);
  const size_t a = text.find("Relatorio de compras");
  const size_t b = text.find("Item [1] caneta");
  const size_t c = text.find("Segunda pagina");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos) << text;
  ASSERT_NE(c, std::string::npos) << text;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  std::string info;
  RunProgram({"pdfinfo", out}, &info);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("595.276 x 419.528"), std::string::npos)
      << info;  // A5 landscape
}


TEST_F(EngineCupsTest, DotMatrixJobSendsTheEscapesAsARawJob) {
  MatrixPrinter({{"DRAFT", "\x1bx0"},
                 {"BOLDON", "\x1b"
                            "E"},
                 {"BOLDOFF", "\x1b"
                             "F"}});
  if (HasFatalFailure()) return;
  ChooseMatrix("");
  PrintCall call;
  call.file = Spool("[B]Nota[\\B] " + EscapeData("[B]") +
                    "\r\nDORVA.CFG[0CPI][1COPIAS]");
  call.switch_text = "/P:";
  Dorva(call, 0, 0);
  EXPECT_TRUE(Leftovers().empty());  // the raw file went with the job
  std::map<std::string, std::string> attrs;
  bool done = false;
  for (int id = 1; id < 10 && !done; ++id) {
    done = cups_->WaitCompleted(id, &attrs) &&
           attrs["job-printer-uri"].find("Matrix") != std::string::npos;
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(attrs["document-format-supplied"], "application/vnd.cups-raw");
  EXPECT_EQ(ReadFileBytes(cups_->DeviceFile("Matrix")),
            "\x1bx0\r\n\x1b"
            "ENota\x1b"
            "F [B]");
}

// The copies of the settings line go with a dot-matrix printer's raw job.
TEST_F(EngineCupsTest, DotMatrixRawJobTakesTheCopies) {
  MatrixPrinter({});
  if (HasFatalFailure()) return;
  ChooseMatrix("");
  PrintCall call;
  // A spool name of its own: the scheduler may hold the jobs of earlier
  // tests, and a job is named after its spool file.
  const std::string name = "TEL77.STM";
  call.file = tmp_ / name;
  WriteFileBytes(call.file, "Nota\r\nDORVA.CFG[0CPI][3COPIAS]");
  call.switch_text = "/P:";
  Dorva(call, 0, 0);
  std::map<std::string, std::string> attrs;
  bool done = false;
  for (int id = 1; id < 10 && !done; ++id) {
    done = cups_->WaitCompleted(id, &attrs) &&
           attrs["job-printer-uri"].find("Matrix") != std::string::npos &&
           attrs["job-name"].find(name) != std::string::npos;
  }
  ASSERT_TRUE(done) << name;
  EXPECT_EQ(attrs["document-format-supplied"], "application/vnd.cups-raw");
  EXPECT_EQ(attrs["copies"], "3");
}

TEST_F(EngineCupsTest, OwnPdfDestinationWithoutDesktopNamesTheFile) {
  PrintCall call;
  call.file = Spool("Visualizacao\r\n");
  call.switch_text = "/P:PDF";
  call.mode = 0;
  // The note stays on the bar for a while before the caller's screen comes
  // back: with the clock fixed, the wait shows as time gone by.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600);
  const std::string note = ImpTxtNote(call);
  const double waited = base::Clock::Seconds() - 10 * 3600;
  base::Clock::UseSystem();
  EXPECT_GE(waited, 5);
  // The report is kept in the data folder, under a name of its own; the
  // note names the whole path over as many rows as it takes.
  ASSERT_EQ(note.rfind(kKeptPrefix, 0), 0u) << backend_->DumpUtf8();
  const std::string path = note.substr(kKeptPrefix.size());
  EXPECT_EQ(path, data_ / "RELATORIOS/RELATORIO_2026-05-04_10-00-00.PDF");
  std::string text;
  ASSERT_EQ(RunProgram({"pdftotext", path, "-"}, &text), 0);
  EXPECT_NE(text.find("Visualizacao"), std::string::npos);
  // Nothing but the spool, which IMP_TXT leaves to its caller, stays in the
  // temporary folder.
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"TEL1.STM"});
}

// A report whose title is longer than a row: its file takes the title's
// whole words that fit, and the note shows the folder on one row and the
// name whole on the next, within the 80 columns of the screen; the name
// is the file's.
TEST_F(EngineCupsTest, AKeptReportsWholeNameShowsOnAnEightyColumnScreen) {
  PrintCall call;
  call.file = Spool(
      "[B]RELATÓRIO SINTÉTICO POR MODALIDADES DE LICITAÇÃO DEFLAGRADOS "
      "ENTRE 01/01/2026 E 31/12/2026[\\B]\r\nLinha\r\n"_cp);
  call.switch_text = "/P:PDF";
  call.mode = 0;
  ASSERT_EQ(backend_->cols(), 80);
  std::vector<std::string> rows;
  backend_->WatchWaits([&](double) {
    if (!rows.empty()) return;
    for (int r = 0; r < backend_->rows(); ++r) {
      std::string text = backend_->Text(r);
      if (rows.empty() && text.rfind(kKeptPrefix, 0) != 0) continue;
      rows.push_back(text);
    }
  });
  base::Clock::SetFixed(base::Date::FromYmd(2026, 12, 16), 16 * 3600 + 12 * 60 + 39);
  ImpTxt(call);
  base::Clock::UseSystem();
  backend_->WatchWaits(nullptr);
  const std::string name =
      "RELATORIO_SINTETICO_POR_MODALIDADES_DE_LICITACAO_2026-12-16_16-12-39.PDF";
  const std::string folder = data_ / "RELATORIOS/";
  ASSERT_LE(kKeptPrefix.size() + folder.size(), 80u) << folder;
  auto padded = [](std::string text) {
    text.resize(80, ' ');
    return text;
  };
  EXPECT_EQ(rows, (std::vector<std::string>{padded(kKeptPrefix + folder),
                                            padded(name)}))
      << backend_->DumpUtf8();
  EXPECT_TRUE(os::FileExists(folder + name));
  auto kept = os::ListMatching(folder, "*");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, std::vector<std::string>{name});
}

// A report with nothing to print (markup, blank lines and a page break
// only) is not kept as a blank page: the message bar says it is empty.
TEST_F(EngineCupsTest, AnEmptyReportSaysSoAndKeepsNoFile) {
  PrintCall call;
  call.file = Spool(
      "[20CPI]\r\n   \r\n[B][\\B][*CPI(20)]\f\r[C]\r\n"
      "DORVA.CFG[0CPI][1COPIAS]");
  call.switch_text = "/P:PDF";
  call.mode = 0;
  std::string bar;
  backend_->WatchWaits([&](double) {
    if (bar.empty()) bar = backend_->Text(backend_->rows() - 1);
  });
  ImpTxt(call);
  backend_->WatchWaits(nullptr);
  const std::string said = "Relatório vazio, não há dados."_cp;
  std::string want(80, ' ');
  want.replace((80 - said.size()) / 2, said.size(), said);
  EXPECT_EQ(bar, want) << backend_->DumpUtf8();
  auto kept = os::ListMatching(data_ / "RELATORIOS", "*");
  EXPECT_TRUE(!kept.ok() || kept->empty());
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"TEL1.STM"});
}

TEST_F(EngineCupsTest, MissingPausedOrRefusingPrinterAlertsAndDropsTheOutput) {
  struct Case {
    std::string printer;
    std::string alert;
  };
  const Case cases[] = {
      {"Nowhere", "Nao existe impressora com o nome \"Nowhere\""},
      {"Paused", "Falha ao iniciar documento."},
      {"Closed", "Falha ao iniciar documento."},
  };
  for (const auto& c : cases) {
    alerts_.clear();
    backend_->FeedKeys({term::kKeyF10, term::kKeyEnter});
    PrintCall call;
    call.file = Spool("texto\r\n");
    call.switch_text = "/P:" + c.printer;
    Dorva(call, 0, 0);
    ASSERT_EQ(alerts_.size(), 1u) << c.printer;
    EXPECT_NE(alerts_[0].find(c.alert), std::string::npos) << alerts_[0];
    EXPECT_FALSE(os::FileExists(call.file));
    EXPECT_TRUE(Leftovers().empty()) << c.printer;
    EXPECT_EQ(backend_->starved_reads(), 0);
  }
}

// A dot-matrix job pointed at LPT1 on a machine without the port: the
// alert names the port that is missing, not the printer, which the
// scheduler has.
TEST_F(EngineCupsTest, MissingPortIsReportedAsTheMissingPort) {
  if (os::FileExists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
  MatrixPrinter({});
  if (HasFatalFailure()) return;
  ChooseMatrix("LPT1");
  backend_->FeedKeys({term::kKeyF10, term::kKeyEnter});
  PrintCall call;
  call.file = Spool("Nota\r\n");
  call.switch_text = "/P:";
  Dorva(call, 0, 0);
  ASSERT_EQ(alerts_.size(), 1u);
  // Wholly in the clerk's words: no system text in English.
  const std::string said =
      "Impressora LPT1 indisponível: a porta não existe neste computador."_cp;
  EXPECT_EQ(testing::AlertMessage(alerts_[0]), said) << alerts_[0];
  EXPECT_EQ(alerts_[0].find("Nao existe impressora"), std::string::npos);
  EXPECT_FALSE(os::FileExists(call.file));
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(backend_->starved_reads(), 0);
}

TEST_F(EngineCupsTest, MaxProwFromThePrintableArea) {
  EXPECT_EQ(MaxProwFor(page::PrintableArea(), false), 69);
  EXPECT_EQ(MaxProwFor(page::PrintableArea(), true), 48);
  // The page the test queue's jobs take: its default paper as the
  // scheduler reports it (A5, 210 mm) with 0.5 inch at the top:
  // (4960 - 600 + 2) / 100 - 1.
  EXPECT_EQ(MaxProw(false, "Office"), 42);
  EXPECT_EQ(MaxProw(false, ""), 42);  // the default printer
  auto result = expr::Interpreter::Get().registry().Call("MAXPROW", {});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->number(), 42);
  EXPECT_EQ(expr::Interpreter::Get().names().Number("NMAXPROW"), 42);
  // The own PDF: A4 less a sixth of an inch on every side.
  EXPECT_EQ(MaxProw(false, "PDF"), 67);
}

// The PDF file of a job that went to `queue` (the newest one).
std::string JobPdf(page::testing::CupsScheduler* cups,
                   const std::string& queue) {
  std::map<std::string, std::string> attrs;
  for (int id = 1; id < 30; ++id) {
    if (cups->WaitCompleted(id, &attrs) &&
        attrs["job-printer-uri"].find(queue) != std::string::npos)
      break;
  }
  return cups->DeviceFile(queue);
}

int PdfPages(const std::string& pdf) {
  std::string info;
  RunProgram({"pdfinfo", pdf}, &info);
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

TEST_F(EngineCupsTest, PageLengthComesFromTheQueuesPaper) {
  // The queue's paper is not A4: its page length, not A4's.
  const int last = MaxProw(false, "Office");
  EXPECT_EQ(last, 42);
  // Three report pages of rows 0 to MAXPROW are three sheets of its paper.
  std::string spool;
  for (int page = 1; page <= 3; ++page) {
    if (page > 1) spool += "\f\r";
    for (int row = 0; row <= last; ++row) {
      spool += "Pagina " + std::to_string(page) + " linha " +
               std::to_string(row);
      if (row < last) spool += "\r\n";
    }
  }
  PrintCall call;
  call.file = Spool(spool);
  call.switch_text = "/P:Office";
  call.mode = 1;
  Dorva(call, 0, 0);
  const std::string pdf = JobPdf(cups_, "Office");
  EXPECT_EQ(PdfPages(pdf), 3);
  std::string text;
  ASSERT_EQ(RunProgram({"pdftotext", "-f", "3", "-l", "3", pdf, "-"}, &text),
            0);
  EXPECT_NE(text.find("Pagina 3 linha 0"), std::string::npos) << text;
  EXPECT_NE(text.find("Pagina 3 linha 42"), std::string::npos) << text;
}

// A page of the own PDF rendered at 72 dots per inch (595 x 842 for A4):
// dark dots by row.
struct Sheet {
  int w = 0, h = 0;
  std::string grey;
  bool Ink(int x, int y) const {
    return static_cast<unsigned char>(grey[static_cast<size_t>(y) * w + x]) <
           128;
  }
  bool InkIn(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (Ink(x, y)) return true;
    return false;
  }
};

Sheet RenderSheet(const std::string& pdf, const std::string& folder) {
  const std::string base = folder + "/sheet";
  EXPECT_EQ(RunProgram({"pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1",
                        "-singlefile", pdf, base}),
            0);
  const std::string pgm = ReadFileBytes(base + ".pgm");
  (void)os::RemoveFile(base + ".pgm");
  Sheet s;
  int maxval = 0, consumed = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &s.w, &s.h, &maxval,
                  &consumed) == 3)
    s.grey = pgm.substr(static_cast<size_t>(consumed) + 1);
  EXPECT_EQ(s.grey.size(), static_cast<size_t>(s.w) * s.h);
  return s;
}

TEST_F(EngineCupsTest, OwnPdfKeepsItsInkInsideThePrintableArea) {
  // Accented capitals on the first line, column 0 on every line, the last
  // row of the page, and a line far wider than the page.
  std::string spool = "[10CPI][ARIAL][B]\xb5\x90\xd6 PREFEITURA[\\B]\r\n";
  for (int row = 1; row < MaxProw(false, "PDF"); ++row)
    spool += "Mg linha " + std::to_string(row) + "\r\n";
  spool += std::string(200, 'M');
  PrintCall call;
  call.file = Spool(spool);
  call.switch_text = "/P:PDF";
  call.mode = 0;
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600);
  const std::string note = ImpTxtNote(call);
  base::Clock::UseSystem();
  ASSERT_EQ(note.rfind(kKeptPrefix, 0), 0u) << note;
  const std::string pdf = note.substr(kKeptPrefix.size());
  EXPECT_EQ(PdfPages(pdf), 1);
  const Sheet sheet = RenderSheet(pdf, tmp_.path());
  ASSERT_NEAR(sheet.w, 595, 1);
  ASSERT_NEAR(sheet.h, 842, 1);
  // Nothing within 3 mm (8 dots) of any edge of the paper.
  constexpr int kEdge = 8;
  EXPECT_FALSE(sheet.InkIn(0, 0, sheet.w, kEdge));
  EXPECT_FALSE(sheet.InkIn(0, sheet.h - kEdge, sheet.w, sheet.h));
  EXPECT_FALSE(sheet.InkIn(0, 0, kEdge, sheet.h));
  EXPECT_FALSE(sheet.InkIn(sheet.w - kEdge, 0, sheet.w, sheet.h));
  // The page is used up to its printable area: ink near the top left, and
  // the wide line reaches the right margin.
  EXPECT_TRUE(sheet.InkIn(kEdge, kEdge, 3 * kEdge, 3 * kEdge));
  EXPECT_TRUE(sheet.InkIn(sheet.w - 4 * kEdge, sheet.h - 6 * kEdge,
                          sheet.w - kEdge, sheet.h - kEdge));
  (void)os::RemoveFile(pdf);
}

TEST(ParallelDevice, Ports) {
  EXPECT_EQ(ParallelDevice("LPT1"), "/dev/lp0");
  EXPECT_EQ(ParallelDevice("lpt2:"), "/dev/lp1");
  EXPECT_EQ(ParallelDevice("USB001"), "");
}

}  // namespace
}  // namespace vendarim::print
