/*
 * Tests the print front end in two layers: the LAYOUT.CFG defaults and parser called as plain
 * functions, then RELATORIO's output window driven on the headless terminal. Keys fed ahead answer
 * the menu and its fields, and F10 (kShot) runs `probe_` while the program waits, so a test can
 * look at the screen mid-call; `shots_` counts those waits. Open() returns the chosen output,
 * WriteReport() fills the printer device, and Close() makes the recording DORVA keep its arguments
 * and spool bytes in `handed_`. The last group covers ReportContext, which opens the output,
 * restores LL and NPAG, and closes or discards the output as its scope ends.
 */
#include "print/front_end.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/cp850.h"
#include "print/front_end_test_util.h"
#include "print/markup.h"
#include "print/report_context.h"
#include "ui/screen_golden_test_util.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testing::Handed;
using testing::PrintScreenTest;
using testpeers::ReadFileBytes;
using testpeers::WriteFileBytes;

// ---- LAYOUT.CFG ----

struct LayoutCase {
  // Becomes the instantiated test's name through the lambda closing INSTANTIATE_TEST_SUITE_P, so
  // it must be a valid test-name identifier.
  const char* name;
  int rows, cols;
  // The LAYOUT.CFG text laid over the defaults; empty text leaves the defaults as they are.
  std::string file;
  int nmovx, nmovy;
  bool shadow;
  std::string ccorf, ccorj;
};

class LayoutCfgTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCfgTest, Settings) {
  const LayoutCase& c = GetParam();
  // Every case starts from the same colour setting, so a case that leaves CCORJ alone expects
  // "W/B", the text before that setting's first comma.
  OutputLayout got = ApplyLayoutCfg(
      DefaultOutputLayout(c.rows, c.cols, "W/B,N/W,B,N,W/N"), c.file);
  EXPECT_EQ(got.nmovx, c.nmovx);
  EXPECT_EQ(got.nmovy, c.nmovy);
  EXPECT_EQ(got.shadow, c.shadow);
  EXPECT_EQ(got.ccorf, c.ccorf);
  EXPECT_EQ(got.ccorj, c.ccorj);
}

// Traces: 43x132 gives 132 / 4 = 33 and 44 / 4 = 11; 43x80 moves only down, by 11. "NMOVXX" and
// "CCOR" match no key. In "=3" the key is empty and the line is skipped. "CCORJ=W/B=X" keeps
// everything after the first '='.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutCfgTest,
    ::testing::Values(LayoutCase{"Defaults25x80", 25, 80, "", 0, 0, true,
                                 "W/B,N/W,B,N,W/N", "W/B"},
                      LayoutCase{"Defaults43x132", 43, 132, "", 33, 11, true,
                                 "W/B,N/W,B,N,W/N", "W/B"},
                      LayoutCase{"Defaults43x80", 43, 80, "", 0, 11, true,
                                 "W/B,N/W,B,N,W/N", "W/B"},
                      LayoutCase{"MoveAndNoShadow", 25, 80,
                                 "NMOVY=3\r\nLSOMBRA=.F.\r\n", 0, 3, false,
                                 "W/B,N/W,B,N,W/N", "W/B"},
                      LayoutCase{"OtherKeysChangeNothing", 25, 80,
                                 "CCOR=R/W\nXTEMP=/x/\nNMOVXX=4\n", 0, 0, true,
                                 "W/B,N/W,B,N,W/N", "W/B"},
                      LayoutCase{"KeysInAnyCaseTrimmed", 25, 80,
                                 "  nmovx = 5 \ncCorJ=GR+/B\nccorf=W/R,R/W\n",
                                 5, 0, true, "W/R,R/W", "GR+/B"},
                      LayoutCase{"LinesWithoutEqualsOrKeySkipped", 25, 80,
                                 "NMOVY 4\n=3\nLSOMBRA=.T.\n", 0, 0, true,
                                 "W/B,N/W,B,N,W/N", "W/B"},
                      LayoutCase{"ValuesOfTheWrongKindIgnored", 25, 80,
                                 "LSOMBRA=NAO\nCCORJ=.T.\nNMOVX=.T.\n", 0, 0,
                                 true, "W/B,N/W,B,N,W/N", "W/B"},
                      LayoutCase{"SplitAtTheFirstEquals", 25, 80,
                                 "CCORJ=W/B=X\n", 0, 0, true, "W/B,N/W,B,N,W/N",
                                 "W/B=X"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a comma in the colour setting, ccorj is empty text.
TEST(LayoutCfgDefaultTest, NoCommaGivesTheWindowKitsDefault) {
  EXPECT_EQ(DefaultOutputLayout(25, 80, "W/B").ccorj, "");
}

// ---- The output window ----

class OutputWindowTest : public PrintScreenTest {};

// At 25x80 the window is not moved: the frame runs from row 4, column 15 to row 12, column 65. The
// probe runs on the F10 fed before Esc, while the menu waits; Esc then cancels the menu.
TEST_F(OutputWindowTest, WindowAndMenuAt25x80) {
  probe_ = [this] {
    EXPECT_EQ(backend_->Text(4, 32, 15), " DORVA 5.02 XL ");
    EXPECT_EQ(backend_->Text(6, 28, 22), " 1. VISUALIZA NA TELA ");
    EXPECT_EQ(backend_->Text(7, 28, 22), " 2. IMPRIME NA PADRAO ");
    EXPECT_EQ(backend_->Text(8, 28, 22), " 3. IMPRIME EM OUTRA  ");
    EXPECT_EQ(backend_->Text(9, 28, 22), " 4. GRAVA EM ARQUIVO  ");
    EXPECT_EQ(backend_->Text(10, 28, 22), " -> CóPIAS ( 01 )     "_cp);
    EXPECT_EQ(backend_->Char(4, 15), '\xda');   // ┌
    EXPECT_EQ(backend_->Char(12, 65), '\xd9');  // ┘
    // Nothing is disabled: no X marks.
    EXPECT_EQ(backend_->Text(7, 26, 1), " ");
  };
  Feed({kShot, term::kKeyEsc});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(shots_, 1);
  EXPECT_EQ(names().Number("NSAIDA"), 0);
  // NMAXROW and NMAXCOL are left holding the screen size the window was laid out for.
  EXPECT_EQ(names().Number("NMAXROW"), 25);
  EXPECT_EQ(names().Number("NMAXCOL"), 80);
  // The window is gone after the call.
  EXPECT_EQ(backend_->Text(4, 32, 15), std::string(15, ' '));
}

// Each position is its 25x80 one moved by the layout defaults: the title goes from (4, 32) to (15,
// 65), and the bottom-right corner goes from (12, 65) to (23, 98).
TEST_F(OutputWindowTest, At43x132EverythingMovesDown11AndRight33) {
  ASSERT_TRUE(term::TheScreen().SetMode(43, 132).ok());
  probe_ = [this] {
    EXPECT_EQ(backend_->Text(15, 65, 15), " DORVA 5.02 XL ");
    EXPECT_EQ(backend_->Text(17, 61, 22), " 1. VISUALIZA NA TELA ");
    EXPECT_EQ(backend_->Text(21, 61, 9), " -> CóPIA"_cp);
    EXPECT_EQ(backend_->Char(15, 48), '\xda');
    EXPECT_EQ(backend_->Char(23, 98), '\xd9');
  };
  Feed({kShot, term::kKeyEsc});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(shots_, 1);
}

// NMOVY=3 moves the title from row 4 to row 7 and the first item from row 6 to row 9. LSOMBRA=.F.
// removes the shadow, so the cells to the right keep the colour read before the call. CCOR is not
// a key the parser takes, so the public CCOR keeps "W/N".
TEST_F(OutputWindowTest, LayoutFileMovesTheWindowAndDropsTheShadow) {
  WriteFileBytes("LAYOUT.CFG", "NMOVY=3\r\nLSOMBRA=.F.\r\nCCOR=R/W\r\n");
  names().SetPublic("CCOR", Value::Text("W/N"));
  // Read before the window opens, this is the colour an unshadowed cell keeps.
  std::string under = backend_->ColourAt(9, 67);
  probe_ = [this, under] {
    EXPECT_EQ(backend_->Text(7, 32, 15), " DORVA 5.02 XL ");
    EXPECT_EQ(backend_->Text(9, 28, 22), " 1. VISUALIZA NA TELA ");
    // No shadow right of the window.
    EXPECT_EQ(backend_->ColourAt(9, 66), under);
    EXPECT_EQ(backend_->ColourAt(9, 67), under);
  };
  Feed({kShot, term::kKeyEsc});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(shots_, 1);
  // The LSOMBRA public holds the layout's shadow flag after the call.
  EXPECT_FALSE(names().Logical("LSOMBRA"));
  EXPECT_EQ(names().Text("CCOR"), "W/N");
}

TEST_F(OutputWindowTest, WithoutLayoutFileTheWindowHasItsShadow) {
  std::string under = backend_->ColourAt(9, 67);
  probe_ = [this, under] { EXPECT_NE(backend_->ColourAt(6, 67), under); };
  Feed({kShot, term::kKeyEsc});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(shots_, 1);
  EXPECT_TRUE(names().Logical("LSOMBRA"));
}

// With "14" as the fourth argument, rows 7 and 8 (outputs 2 and 3) carry an X in R+/B at column
// 26, while row 6 (output 1) has none.
TEST_F(OutputWindowTest, DisabledOutputsAreMarkedAndRefused) {
  probe_ = [this] {
    // The first shot is taken at the menu. The second is taken during the refusal, which writes
    // "OPCAO DESABILITADA" in R/W over item 2.
    if (shots_ == 1) {
      EXPECT_EQ(backend_->Text(7, 26, 1), "X");
      EXPECT_EQ(backend_->ColourAt(7, 26), "R+/B");
      EXPECT_EQ(backend_->Text(8, 26, 1), "X");
      EXPECT_EQ(backend_->Text(6, 26, 1), " ");
    } else {
      EXPECT_EQ(backend_->Text(7, 28, 22), "  OPCAO DESABILITADA  ");
      EXPECT_EQ(backend_->ColourAt(7, 28), "R/W");
    }
  };
  // Output 2 is refused; the key read after the refusal (F10 here) brings
  // the menu back, where Esc cancels.
  Feed({kShot, '2', kShot, term::kKeyEsc});
  Value out =
      Call({Value::Number(1), {}, {}, Value::Text("14"), Value::Number(4)});
  EXPECT_EQ(out.number(), 0);
  // The refusal's wait took the second F10, so two shots were taken and Esc reached the menu,
  // which returns 0.
  EXPECT_EQ(shots_, 2);
}

// The second argument presets output 2, so no key is fed; "/p" is the switch that output 2 hands
// to DORVA.
TEST_F(OutputWindowTest, PresetOutputSkipsTheMenu) {
  Value out =
      Call({Value::Number(1), Value::Number(2), {}, {}, Value::Number(4)});
  EXPECT_EQ(out.number(), 2);
  WriteReport();
  Close();
  ASSERT_EQ(handed_.size(), 1u);
  EXPECT_EQ(handed_[0].args[1].text(), "/p");
}

// ---- Hand-over ----

TEST_F(OutputWindowTest, CopiesThenDefaultPrinterClosingSettingsLine) {
  // Both orientations run the same key sequence; `handed_` is cleared so each pass checks only its
  // own hand-over.
  for (bool landscape : {false, true}) {
    handed_.clear();
    // Four Downs reach the copies field and Enter edits it; "03" fills it, and '2' then picks the
    // default printer.
    Feed({term::kKeyDown, term::kKeyDown, term::kKeyDown, term::kKeyDown,
          term::kKeyEnter});
    Type("03");
    Feed({'2'});
    EXPECT_EQ(Open(), 2);
    std::string spool = names().Text("NOMEXXX");
    // The spool name is XTEMP, then "TEL", one to four digits and ".STM".
    EXPECT_TRUE(
        std::regex_match(spool, std::regex(temp_ + "TEL[0-9]{1,4}\\.STM")))
        << spool;
    WriteReport();
    Close(landscape);
    ASSERT_EQ(handed_.size(), 1u);
    const Handed& h = handed_[0];
    // The settings line follows a CRLF after the report bytes: PAISAGEM only when Close passes
    // true, then 0CPI, then the 3 copies typed in the field.
    EXPECT_EQ(h.bytes, std::string(kReportBytes) + "\r\n" +
                           (landscape ? "DORVA.CFG[PAISAGEM][0CPI][3COPIAS]"
                                      : "DORVA.CFG[0CPI][3COPIAS]"));
    // DORVA's ten arguments: the spool, the printer switch, 1, nil, a nine-element array whose
    // element 1 is the landscape flag, and the screen's rows and columns at 8 and 9.
    ASSERT_EQ(h.args.size(), 10u);
    EXPECT_EQ(h.args[0].text(), spool);
    EXPECT_EQ(h.args[1].text(), "/p");
    EXPECT_EQ(h.args[2].number(), 1);
    EXPECT_TRUE(h.args[3].is_nil());
    ASSERT_TRUE(h.args[4].is_array());
    ASSERT_EQ(h.args[4].array().size(), 9u);
    EXPECT_EQ(h.args[4].array()[1].logical(), landscape);
    EXPECT_EQ(h.args[8].number(), 25);
    EXPECT_EQ(h.args[9].number(), 80);
    EXPECT_EQ(names().Text("NMODO"), "4");
    // DORVA deletes the spool, so an empty XTEMP means the output left no other file behind.
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(OutputWindowTest, TheRunsTemporaryFolderStaysForTheWholeRun) {
  // DORVATMP names another folder: the spool still goes where the start-up
  // clean-up sweeps, and XTEMP is not switched.
  std::string other = dir_.path() + "/dorva/";
  // DORVATMP is set only around Open: the spool goes to the test's XTEMP, and the other folder is
  // never created.
  setenv("DORVATMP", other.c_str(), 1);
  Feed({'2'});
  EXPECT_EQ(Open(), 2);
  unsetenv("DORVATMP");
  EXPECT_EQ(names().Text("XTEMP"), temp_);
  EXPECT_EQ(names().Text("NOMEXXX").rfind(temp_ + "TEL", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(other));
  WriteReport();
  Close();
  ASSERT_EQ(handed_.size(), 1u);
}

TEST_F(OutputWindowTest, ZeroCopiesPrintsOne) {
  Feed({term::kKeyDown, term::kKeyDown, term::kKeyDown, term::kKeyDown,
        term::kKeyEnter});
  Type("00");
  Feed({'2'});
  EXPECT_EQ(Open(), 2);
  // The field keeps 0 in NCOPIAS, but the settings line asks for one copy.
  EXPECT_EQ(names().Number("NCOPIAS"), 0);
  WriteReport();
  Close();
  ASSERT_EQ(handed_.size(), 1u);
  EXPECT_EQ(handed_[0].bytes,
            std::string(kReportBytes) + "\r\nDORVA.CFG[0CPI][1COPIAS]");
}

// Output 1 hands the spool to "/P:PDF" with 4 as the third argument. No settings line is appended,
// even with landscape true.
TEST_F(OutputWindowTest, ScreenGoesToThePdfPrinterWithoutSettingsLine) {
  // The engine's own "PDF" destination is always installed.
  Feed({'1'});
  EXPECT_EQ(Open(), 1);
  WriteReport();
  Close(true);
  ASSERT_EQ(handed_.size(), 1u);
  const Handed& h = handed_[0];
  EXPECT_EQ(h.bytes, kReportBytes);
  EXPECT_EQ(h.args[1].text(), "/P:PDF");
  EXPECT_EQ(h.args[2].number(), 4);
  EXPECT_TRUE(h.args[3].is_nil());
  EXPECT_TRUE(h.args[4].is_array());
  EXPECT_EQ(h.args[8].number(), 25);
}

TEST_F(OutputWindowTest, OtherPrinterNamedByTheOpeningCall) {
  // The screen the report was started from.
  term::TheScreen().SayColour(2, 3, "Contratos assinados", "GR+/B");
  const std::string before = ui::testing::ScreenPictureOf(*backend_);
  std::string shown;
  // at_handover_ runs inside DORVA before the spool is deleted, so it sees the screen as it stands
  // while the engine prints.
  at_handover_ = [&] { shown = backend_->Text(8, 0); };
  Call({Value::Number(1),
        Value::Number(3),
        Value::Text("LASER"),
        {},
        Value::Number(4)});
  WriteReport();
  Close();
  ASSERT_EQ(handed_.size(), 1u);
  EXPECT_EQ(handed_[0].args[1].text(), "/P:LASER");
  EXPECT_EQ(handed_[0].args[2].number(), 4);
  // The printer's name stands on the screen while the engine prints; the
  // closing call then gives back the screen the opening call found.
  EXPECT_EQ(shown, std::string(25, ' ') + "IMPRESSORA: LASER" +
                       std::string(80 - 25 - 17, ' '));
  EXPECT_EQ(ui::testing::ScreenPictureOf(*backend_), before);
}

TEST_F(OutputWindowTest, ACaptureFileThatCannotBeCreatedIsSaidAndCancels) {
  // A temporary folder that does not exist, its name longer than the 70
  // characters of the message's second line.
  const std::string missing =
      temp_ + "ausente/" + std::string(70, 'X') + "/";
  names().SetPublic("XTEMP", Value::Text(missing));
  // The message box: the first 70 characters of the system's reason (here
  // all of them the folder's name), in "W+/R" with its shadow.
  probe_ = [this, missing] {
    // Inner rows are 75 wide: the title centred as 34 + 7 + 34, the 46-character reason padded
    // with 29 spaces, the folder cut to 70 characters plus 5 spaces, and a row of horizontal
    // lines.
    const std::string inner[] = {
        std::string(34, ' ') + "ALERTA!" + std::string(34, ' '),
        "N\xc6o foi poss\xa1vel criar o arquivo de impress\xc6o:" +
            std::string(75 - 46, ' '),
        missing.substr(0, 70) + std::string(5, ' '),
        std::string(75, '\xc4')};
    const std::string edges[][2] = {
        {"\xda", "\xbf"}, {"\xb3", "\xb3"}, {"\xb3", "\xb3"}, {"\xc0", "\xd9"}};
    for (int r = 10; r <= 13; ++r) {
      EXPECT_EQ(backend_->Text(r, 1, 78),
                " " + edges[r - 10][0] + inner[r - 10] + edges[r - 10][1])
          << "row " << r;
      for (int c = 2; c <= 78; ++c)
        EXPECT_EQ(backend_->ColourAt(r, c), "W+/R") << r << "," << c;
      // Column 79 is the shadow: N+/N from row 11 down, while row 10 keeps W/N, since the shadow
      // starts one row below the box's top.
      EXPECT_EQ(backend_->ColourAt(r, 79), r == 10 ? "W/N" : "N+/N") << r;
    }
  };
  Feed({'2', kShot});
  // A spool that cannot be made cancels the output: 0 is returned, Close hands nothing, and the
  // device ends closed.
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(shots_, 1);
  WriteReport();
  Close();
  EXPECT_TRUE(handed_.empty());
  EXPECT_FALSE(ThePrinterDevice().is_open());
}

// Esc still opens the device, so the report's writes are taken; Close discards them and leaves
// XTEMP empty.
TEST_F(OutputWindowTest, CancelledOutputCapturesAndDiscards) {
  Feed({term::kKeyEsc});
  EXPECT_EQ(Open(), 0);
  EXPECT_TRUE(ThePrinterDevice().is_open());
  WriteReport();
  Close();
  EXPECT_TRUE(handed_.empty());
  EXPECT_FALSE(ThePrinterDevice().is_open());
  EXPECT_TRUE(TempFiles().empty());
}

// ---- Saving to a file ----

TEST_F(OutputWindowTest, FileWithoutPointAsksTheFormatTxtStripsMarkup) {
  probe_ = [this] {
    EXPECT_NE(backend_->Dump().find("Você deve escolher uma opção!"_cp),
              std::string::npos)
        << backend_->DumpUtf8();
  };
  Feed({'4'});
  Type("RELAT   ");
  // Esc at the format question is refused with a message.
  Feed({term::kKeyEsc, kShot, term::kKeyEnter, 'T'});
  // A name without a point plus 'T' gives ".TXT". The text is upper-cased, markup tags are
  // stripped, and the BMP line is dropped entirely. The "[U]" written through SayData stays as
  // plain text.
  EXPECT_EQ(Open(), 4);
  EXPECT_EQ(shots_, 1);
  EXPECT_EQ(names().Text("NOMEXXX"), "RELAT.TXT");
  PrinterDevice& d = ThePrinterDevice();
  d.Say(0, 0, "[*BMP('LOGO.BMP',{,,40,30},7)]");
  d.Say(1, 0, "[B]Relatório[\\B] de processos"_cp);
  d.SayData(2, 0, "Empresa [U] Ltda");
  Close();
  EXPECT_TRUE(handed_.empty());
  EXPECT_EQ(ReadFileBytes("RELAT.TXT"),
            "RELATÓRIO DE PROCESSOS\r\nEMPRESA [U] LTDA"_cp);
  EXPECT_TRUE(TempFiles().empty());
}

// A name with its own extension skips the format question, and ".STM" keeps the raw bytes, markup
// tags included.
TEST_F(OutputWindowTest, FileWithPointStmKeepsTheRawText) {
  Feed({'4'});
  Type("REL.STM ");
  EXPECT_EQ(Open(), 4);
  WriteReport();
  Close();
  EXPECT_EQ(ReadFileBytes("REL.STM"), kReportBytes);
}

// 'X' gives ".XLSX". Column A holds one row per line: markup is gone, leading spaces are kept, and
// the page break adds no row.
TEST_F(OutputWindowTest, XlsWritesARealSpreadsheet) {
  Feed({'4'});
  Type("PLANILHA");
  Feed({'X'});
  EXPECT_EQ(Open(), 4);
  EXPECT_EQ(names().Text("NOMEXXX"), "PLANILHA.XLSX");
  WriteReport();
  Close();
  std::string out;
  ASSERT_EQ(testpeers::RunProgram(
                {"/usr/bin/python3", "-c",
                 "import openpyxl\n"
                 "ws = openpyxl.load_workbook('PLANILHA.XLSX').active\n"
                 "print([c.value for c in ws['A']])\n"},
                &out),
            0)
      << out;
  EXPECT_EQ(out, "['LINHA 1', '  LINHA 2', 'PAGINA 2']\n");
}

TEST_F(OutputWindowTest, SavingOverAnExistingFileAsksFirst) {
  WriteFileBytes("RELAT.TXT", "old");
  probe_ = [this] {
    EXPECT_NE(
        backend_->Dump().find("O arquivo RELAT.TXT já existe. Substituir?"_cp),
        std::string::npos)
        << backend_->DumpUtf8();
  };
  // "Não" goes back to the name; another name is saved, the old file stays.
  Feed({'4'});
  Type("RELAT   ");
  // 'T' picks the format, F10 captures the replace question, and 'N' returns to the name field for
  // "OUTRO".
  Feed({'T', kShot, 'N'});
  Type("OUTRO   ");
  Feed({'T'});
  EXPECT_EQ(Open(), 4);
  EXPECT_EQ(shots_, 1);
  WriteReport();
  Close();
  EXPECT_EQ(ReadFileBytes("RELAT.TXT"), "old");
  EXPECT_EQ(ReadFileBytes("OUTRO.TXT"), "LINHA 1\r\n  LINHA 2\f\r\nPAGINA 2");
  // "Sim" replaces it.
  Feed({'4'});
  Type("RELAT   ");
  Feed({'T', 'S'});
  EXPECT_EQ(Open(), 4);
  WriteReport();
  Close();
  // The text form upper-cases the words and strips the tags; the form feed stays, but its line
  // ends in "\f\r\n" where the raw bytes have "\f\r".
  EXPECT_EQ(ReadFileBytes("RELAT.TXT"), "LINHA 1\r\n  LINHA 2\f\r\nPAGINA 2");
}

// ---- The report context ----

class ReportContextTest : public PrintScreenTest {};

TEST_F(ReportContextTest, CountersArePrivateToTheReport) {
  names().SetPublic("LL", Value::Number(7));
  names().SetPublic("NPAG", Value::Number(9));
  Feed({'2'});
  {
    // The constructor opens the output through the menu ('2'). LL starts at 100 and NPAG at 0 for
    // the report, whatever the publics held.
    ReportContext report;
    EXPECT_EQ(report.output(), 2);
    EXPECT_EQ(report.ll(), 100);
    EXPECT_EQ(report.npag(), 0);
    report.set_ll(0);
    report.set_npag(1);
    report.set_page_length(60);
    // The letterhead and headers act on the names.
    EXPECT_EQ(names().Number("LL"), 0);
    EXPECT_EQ(names().Number("NMAXPROW"), 60);
    report.Say(0, "[B]T\xa1tulo[\\B]");
    report.Advance();
    // SayData writes the '[' in its data as \x1c, so "[B]" there is not read as markup; Say keeps
    // its tags raw. Column 2 gives the two leading spaces.
    report.SayData(2, "Nome [B] de dado");
    report.Add("VALOR", 1100.10);
    report.Add("VALOR", -1000.00);
    // Total sums what Add gave under the name: 1100.10 - 1000.00 = 100.10.
    EXPECT_EQ(report.Total("VALOR"), 100.10);
    EXPECT_TRUE(report.Close().ok());
  }
  EXPECT_EQ(names().Number("LL"), 7);
  EXPECT_EQ(names().Number("NPAG"), 9);
  ASSERT_EQ(handed_.size(), 1u);
  EXPECT_EQ(handed_[0].bytes,
            "[B]T\xa1tulo[\\B]\r\n  Nome \x1c"
            "B] de dado\r\nDORVA.CFG[0CPI][1COPIAS]");
}

TEST_F(ReportContextTest, AReportThatReturnsEarlyStillClosesItsOutput) {
  Feed({'2'});
  // The report leaves its scope without Close; the destructor still hands the output over, and the
  // constructor's true gives PAISAGEM.
  [] {
    ReportContext report(true);
    report.set_ll(0);
    report.Say(0, "antes do fim");
    return;  // no Close()
  }();
  EXPECT_FALSE(ThePrinterDevice().is_open());
  ASSERT_EQ(handed_.size(), 1u);
  EXPECT_EQ(handed_[0].bytes,
            "antes do fim\r\nDORVA.CFG[PAISAGEM][0CPI][1COPIAS]");
}

TEST_F(ReportContextTest, AReportStoppedByAnErrorDiscardsItsOutput) {
  Feed({'2'});
  // An exception leaving the scope discards the output: nothing is handed over, the device closes,
  // and XTEMP stays empty.
  EXPECT_THROW(
      {
        ReportContext report;
        report.Say(0, "meio relatorio");
        throw std::runtime_error("falha");
      },
      std::runtime_error);
  EXPECT_FALSE(ThePrinterDevice().is_open());
  EXPECT_TRUE(handed_.empty());
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
}  // namespace vendarim::print
