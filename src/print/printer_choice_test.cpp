/*
 * Tests TROCAPRN through the screen fixture. Each test sets up a CUPS scheduler with named queues
 * and a PRINTER.DBF in the temporary data folder, feeds keys in order, and runs probes at kShot
 * marks to check exact screen text and colours. The cases cover the list window, the abort
 * confirmation, dot-matrix detection in modes 1 and 4, the mode question, Text mode's row and
 * port, and a missing table. Each test then checks the returned text, NOMEXXX and the PRN row left
 * open.
 */
#include "print/printer_choice.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "dbf/table.h"
#include "page/cups_test_util.h"
#include "print/device.h"
#include "print/front_end_test_util.h"
#include "ui/tables.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using expr::Value;
using page::testing::CupsScheduler;
using testing::PrintScreenTest;

// XPATH points at the temporary folder where PrinterTable writes PRINTER.DBF. NOMEXXX starts
// empty, so a test can tell whether a dot-matrix path set it.
class PrinterChoiceTest : public PrintScreenTest {
 protected:
  void SetUp() override {
    PrintScreenTest::SetUp();
    names().SetPublic("XPATH", Value::Text(dir_.path()));
    names().SetPublic("LSOMBRA", Value::Logical(true));
    names().SetPublic("NOMEXXX", Value::Text(""));
  }
  void TearDown() override {
    (void)ui::TheWorkAreas().CloseAll();
    cups_.reset();
    PrintScreenTest::TearDown();
  }
  // A scheduler with these queues (their port is "FILE:", not a parallel
  // port); the first is the default.
  void Printers(const std::vector<std::string>& queues) {
    // Each call starts a fresh scheduler. The first queue becomes the default, which modes 1 and
    // Text use.
    cups_ = std::make_unique<CupsScheduler>();
    ASSERT_TRUE(cups_->Start()) << cups_->error();
    for (const auto& name : queues) {
      ASSERT_TRUE(cups_->AddQueue(name)) << cups_->error();
    }
    ASSERT_TRUE(cups_->SetDefault(queues.front())) << cups_->error();
  }
  // PRINTER.DBF in the data folder with rows (EMPRESA, IMPRESS, EMULA).
  void PrinterTable(const std::vector<std::vector<std::string>>& rows) {
    std::string path = dir_.path() + "/PRINTER.DBF";
    // The DRAFT column exists but is left empty by every row.
    ASSERT_TRUE(dbf::Table::Create(path, {{"EMPRESA", 'C', 15, 0},
                                          {"IMPRESS", 'C', 30, 0},
                                          {"EMULA", 'C', 10, 0},
                                          {"DRAFT", 'C', 10, 0}})
                    .ok());
    auto& areas = ui::TheWorkAreas();
    // The table is filled under the alias MK and closed again, so TrocaPrn opens its own PRN.
    ASSERT_TRUE(areas.Use(path, "MK").ok());
    dbf::WorkArea& a = *areas.Current();
    for (const auto& row : rows) {
      ASSERT_TRUE(a.Append().ok());
      ASSERT_TRUE(a.PutField("EMPRESA", Value::Text(row[0])).ok());
      ASSERT_TRUE(a.PutField("IMPRESS", Value::Text(row[1])).ok());
      ASSERT_TRUE(a.PutField("EMULA", Value::Text(row[2])).ok());
    }
    ASSERT_TRUE(a.Unlock().ok());
    ASSERT_TRUE(areas.Close("MK").ok());
  }
  std::string Choose(Value mode) {
    std::vector<Value> args = {std::move(mode)};
    auto r = TrocaPrn(expr::Args(args.data(), args.size()));
    EXPECT_TRUE(r.ok());
    // "?" stands for a failed call or a non-text result, so the mismatch shows in the expectation.
    return r.ok() && r->is_text() ? r->text() : "?";
  }
  std::string PrnImpress() {
    dbf::WorkArea* prn = ui::TheWorkAreas().Find("PRN");
    if (prn == nullptr) return "<not open>";
    std::string text = prn->GetField("IMPRESS")->text();
    // The field is 30 wide, so trailing spaces are trimmed. An all-blank field gives npos + 1 = 0
    // and so an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  std::unique_ptr<CupsScheduler> cups_;
};

// With no scheduler the list holds only the engine's PDF destination. The dump taken before the
// call must match the one after, because the screen is restored.
TEST_F(PrinterChoiceTest, WithoutSchedulerOnlyTheOwnPdfDestination) {
  probe_ = [this] {
    EXPECT_EQ(backend_->Text(12, 21, 5), "PDF  ");
    EXPECT_EQ(backend_->Text(13, 21, 5), "     ");
  };
  std::string before = backend_->Dump();
  Feed({kShot, term::kKeyEnter});
  EXPECT_EQ(Choose(Value::Number(4)), "PDF");
  EXPECT_EQ(shots_, 1);
  EXPECT_EQ(backend_->Dump(), before);
}

TEST_F(PrinterChoiceTest, ListOfPrintersWindowAndChoice) {
  // The list shows PDF and then JATO, LASER, MATRICIAL, not the order the queues were added in.
  // Two Downs from PDF land on LASER.
  Printers({"LASER", "JATO", "MATRICIAL"});
  probe_ = [this] {
    EXPECT_EQ(backend_->Text(11, 21, 39),
              std::string(8, '\xc4') +
                  " Escolha a impressora: " + std::string(8, '\xc4'));
    EXPECT_EQ(backend_->ColourAt(11, 30), "W+/BG");
    EXPECT_EQ(backend_->Char(11, 20), '\xda');
    // Four printers: the mark that more follow.
    EXPECT_EQ(backend_->Char(14, 60), '\x1f');
    EXPECT_EQ(backend_->ColourAt(14, 60), "N/W");
    EXPECT_EQ(backend_->Text(12, 21, 5), "PDF  ");
    EXPECT_EQ(backend_->Text(13, 21, 5), "JATO ");
    EXPECT_EQ(backend_->Text(14, 21, 5), "LASER");
    // The whole window with its shadow: three names in rows 12 to 14 (the
    // fourth waits below the mark), the bottom edge on row 15 untouched.
    auto name = [](const std::string& n) {
      return "\xb3" + n + std::string(39 - n.size(), ' ');
    };
    const std::string rows[] = {
        "\xda" + std::string(8, '\xc4') + " Escolha a impressora: " +
            std::string(8, '\xc4') + "\xbf",
        name("PDF") + "\xb3", name("JATO") + "\xb3", name("LASER") + "\x1f",
        "\xc0" + std::string(39, '\xc4') + "\xd9"};
    for (int r = 11; r <= 15; ++r) {
      EXPECT_EQ(backend_->Text(r, 20, 41), rows[r - 11]) << "row " << r;
      for (int c = 20; c <= 60; ++c) {
        // The highlight bar is on row 12, the first entry, and it shares the N/W colour only with
        // the mark cell.
        const bool bar = r == 12 && c >= 21 && c <= 59;
        const bool mark = r == 14 && c == 60;
        EXPECT_EQ(backend_->ColourAt(r, c), bar || mark ? "N/W" : "W+/BG")
            << r << "," << c;
      }
    }
    // The shadow is columns 61–62 on rows 12–16, plus the bottom row 16 from column 22.
    for (int r = 12; r <= 16; ++r) {
      for (int c = r == 16 ? 22 : 61; c <= 62; ++c)
        EXPECT_EQ(backend_->ColourAt(r, c), "N+/N") << r << "," << c;
    }
  };
  Feed({kShot, term::kKeyDown, term::kKeyDown, term::kKeyEnter});
  EXPECT_EQ(Choose(Value::Number(4)), "LASER");
  EXPECT_EQ(shots_, 1);
}

TEST_F(PrinterChoiceTest, EscInTheListAsksToAbort) {
  probe_ = [this] {
    EXPECT_NE(backend_->Dump().find("ABORTA IMPRESSAO?"), std::string::npos);
  };
  // Esc brings the question, the probe sees it, 'N' returns to the list, and a second Esc followed
  // by 'S' aborts with "-1".
  Feed({term::kKeyEsc, kShot, 'N', term::kKeyEsc, 'S'});
  EXPECT_EQ(Choose(Value::Number(4)), "-1");
  EXPECT_EQ(shots_, 1);
}

TEST_F(PrinterChoiceTest, DefaultDotMatrixPrinterNotOnLptGoesAsARawJob) {
  // The model name is cut before "(": a row for LX300 matches.
  Printers({"LX300(Copia2)", "LASER"});
  PrinterTable({{"EPSON", "LX300", "ESC/P"}});
  EXPECT_EQ(Choose(Value::Number(1)), "TXT");
  EXPECT_EQ(names().Text("NOMEXXX"), "LX300(Copia2)");
  // PRN stays open on the printer's row.
  EXPECT_EQ(PrnImpress(), "LX300");
}

TEST_F(PrinterChoiceTest, DefaultPrinterWithoutARowIsAGraphicPrinter) {
  Printers({"LASER"});
  PrinterTable({{"EPSON", "LX300", "ESC/P"}});
  EXPECT_EQ(Choose(Value::Number(1)), "LASER");
  // A default with no matching row goes as a graphic job and leaves NOMEXXX untouched.
  EXPECT_EQ(names().Text("NOMEXXX"), "");
}

TEST_F(PrinterChoiceTest, InTheListANameIsNotCutBeforeItsParenthesis) {
  Printers({"LX300(Copia2)"});
  PrinterTable({{"EPSON", "LX300", "ESC/P"}});
  // Down moves from PDF to the queue. The full name "LX300(Copia2)" does not match the row
  // "LX300", so this is a graphic job.
  Feed({term::kKeyDown, term::kKeyEnter});
  EXPECT_EQ(Choose(Value::Number(4)), "LX300(Copia2)");
  EXPECT_EQ(names().Text("NOMEXXX"), "");
}

// Mode 4: a listed printer that a PRINTER.DBF row names is a dot-matrix
// job; not on a parallel port, its data goes as a raw job to that printer.
TEST_F(PrinterChoiceTest, InTheListAPrinterWithARowIsADotMatrixJob) {
  Printers({"LX300"});
  PrinterTable({{"EPSON", "LX300", "ESC/P"}});
  Feed({term::kKeyDown, term::kKeyEnter});
  EXPECT_EQ(Choose(Value::Number(4)), "TXT");
  EXPECT_EQ(names().Text("NOMEXXX"), "LX300");
  EXPECT_EQ(PrnImpress(), "LX300");
}

TEST_F(PrinterChoiceTest, ModeAskedFirstGraphicChoosesWithoutDetection) {
  Printers({"LX300"});
  PrinterTable({{"EPSON", "LX300", "ESC/P"}});
  probe_ = [this] {
    EXPECT_NE(backend_->Dump().find("Escolha o modo de impressao:"),
              std::string::npos);
  };
  // 'G' answers "Grafico", which goes to the list without detection, even though a row exists.
  Feed({kShot, 'G', term::kKeyDown, term::kKeyEnter});
  EXPECT_EQ(Choose(Value()), "LX300");
  EXPECT_EQ(shots_, 1);
  EXPECT_EQ(names().Text("NOMEXXX"), "");
}

TEST_F(PrinterChoiceTest, TextModeRowAndPort) {
  Printers({"LASER"});
  PrinterTable({{"EPSON", "LX300", "ESC/P"}, {"OKI", "MICROLINE", "IBM"}});
  probe_ = [this] {
    if (shots_ == 1) {
      EXPECT_NE(backend_->Dump().find("ESCOLHA A IMPRESSORA:"),
                std::string::npos);
      EXPECT_NE(
          backend_->Dump().find("IMPRESSORA        MODELO           EMULA"),
          std::string::npos);
      // EMPRESA is padded to 15 columns before the " │ " separator that the DbChoice expression
      // adds.
      EXPECT_NE(backend_->Dump().find("OKI             \xb3 MICROLINE"),
                std::string::npos)
          << backend_->DumpUtf8();
    } else {
      EXPECT_EQ(backend_->Text(18, 12, 33),
                "Qual porta? (LPT1, LPT2, USB etc)");
      EXPECT_EQ(backend_->Text(18, 46, 4), "LPT1");
    }
  };
  // 'T' answers "Texto", and the first shot sees the table list. Down moves to the OKI row. The
  // second shot sees the port GET prefilled with "LPT1", and "USB " then takes its place.
  Feed({'T', kShot, term::kKeyDown, term::kKeyEnter, kShot});
  Type("USB ");
  EXPECT_EQ(Choose(Value::Number(0)), "TXT");
  EXPECT_EQ(shots_, 2);
  // Not a parallel port: a raw job for the default printer.
  EXPECT_EQ(names().Text("NOMEXXX"), "LASER");
  EXPECT_EQ(PrnImpress(), "MICROLINE");
}

// A printer row wider than the pick list (15 + 3 + 30 + 3 + 10 = 61 of
// 52 columns) is cut at the list's edge: the scroll bar and the window's
// right border stay whole on every row, nothing is drawn past them.
TEST_F(PrinterChoiceTest, TextModeRowsWiderThanTheListStayInsideTheWindow) {
  Printers({"LASER"});
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 8; ++i) {
    std::string n = std::to_string(i);
    rows.push_back({"EMPRESA " + n, "IMPRESSORA MATRICIAL MODELO " + n, "ESC/P"});
  }
  PrinterTable(rows);
  auto pad = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  // The window (rows 10 to 18, columns 10 to 65) as the list shows it on
  // the first row: the scroll bar in column 64, its thumb at the top.
  std::vector<std::string> window = {
      "┌──────────────┤ ESCOLHA A IMPRESSORA: ├───────────────┐"_cp,
      "│ "_cp + pad("IMPRESSORA        MODELO           EMULA", 52) + "\x1e" + "│"_cp};
  for (int i = 1; i <= 6; ++i) {
    // On the first row the thumb is at the top list row and the down arrow at the last one.
    std::string bar = i == 1 ? "\xb2" : i == 6 ? "\x1f" : " ";
    window.push_back("│ "_cp + pad("EMPRESA " + std::to_string(i), 15) + " \xb3 " +
                     pad("IMPRESSORA MATRICIAL MODELO " + std::to_string(i), 30) + " \xb3 E" +
                     bar + "│"_cp);
  }
  window.push_back("└"_cp + std::string(54, '\xc4') + "┘"_cp);
  // Colour of a window cell.
  auto colour = [](int r, int c) -> std::string {
    if (c == 64 && r >= 11 && r <= 17) {
      return r == 11 || r == 17 ? "N/W*" : r == 12 ? "N+/W*" : "W/N*";
    }
    if (r == 12 && c >= 12 && c <= 63) return "N/W";
    return "GR+/R";
  };
  // Colours are captured before the call, so the probe can prove that no cell outside the window
  // changed.
  std::vector<std::string> outside;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) outside.push_back(backend_->ColourAt(r, c));
  }
  probe_ = [&] {
    for (int r = 0; r < 25; ++r) {
      std::string want(80, ' ');
      if (r >= 10 && r <= 18) want.replace(10, 56, window[r - 10]);
      EXPECT_EQ(backend_->Text(r, 0, 80), want)
          << "row " << r << ": " << base::Cp850ToUtf8(backend_->Text(r, 0, 80));
      for (int c = 0; c < 80; ++c) {
        bool in = r >= 10 && r <= 18 && c >= 10 && c <= 65;
        EXPECT_EQ(backend_->ColourAt(r, c), in ? colour(r, c) : outside[r * 80 + c])
            << "row " << r << " col " << c;
      }
    }
  };
  // Esc in the table list, then 'S', aborts without ever reaching the port prompt.
  Feed({'T', kShot, term::kKeyEsc, 'S'});
  EXPECT_EQ(Choose(Value::Number(0)), "-1");
  EXPECT_EQ(shots_, 1);
}

TEST_F(PrinterChoiceTest, TextModeWithoutTheTable) {
  Printers({"LASER"});
  probe_ = [this] {
    EXPECT_NE(backend_->Dump().find("FALTA ARQUIVO DA IMPRESSORA PRINTER.DBF"),
              std::string::npos);
  };
  // Enter dismisses the missing-table alert, and TROCAPRN gives up with "-1".
  Feed({'T', kShot, term::kKeyEnter});
  EXPECT_EQ(Choose(Value::Number(0)), "-1");
  EXPECT_EQ(shots_, 1);
}

}  // namespace
}  // namespace vendarim::print
