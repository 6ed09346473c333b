// RLTLISTAXL: every process of the working year with its estimate, as a
// workbook, with a count per modality.

#include <optional>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"
#include "reports/sheet_reports.h"
#include "reports/year_reports.h"
#include "term/terminal.h"

namespace vendarim::reports {

using namespace vendarim::literals;

namespace {

// Builds the whole sheet. It shows a waiting message on the screen's last row, writes the
// institution rows from row 1, the title at row 6 and the heading at row 7, then one row per
// process from row 8, with a total row after each consecutive run of one modality.
sheet::Sheet ListaSheet() {
  using sheet::CellStyle;
  using sheet::HAlign;
  using sheet::VAlign;
  term::Screen& s = term::TheScreen();
  std::string msg = "Preparando relatório... aguarde!"_cp;
  // Centres the message on the last row. For example, with MaxCol 79 and the 32-byte message,
  // (80-32)/2 = 24; max(0, …) keeps the column at 0 when the message is wider than the screen.
  s.SayColour(s.MaxRow(),
              std::max(0, (s.MaxCol() + 1 - static_cast<int>(msg.size())) / 2),
              msg, "W+/BG");
  // The predicate accepts every record, so every process YearProcesses returns is listed, in its
  // order.
  std::vector<uint32_t> procs =
      YearProcesses([](dbf::WorkArea*) { return true; });
  dbf::WorkArea* pro = Area("PRO");
  sheet::Sheet xs = ReportSheet("&L");
  auto centre = [](CellStyle& c) { c.h = HAlign::kCenter; };
  auto left = [](CellStyle& c) { c.h = HAlign::kLeft; };
  xs.Columns(1, 2, centre);
  xs.Columns(7, 8, centre);
  const double widths[] = {17, 7.5, 45, 15, 12, 12};
  for (int c = 0; c < 6; ++c) xs.Width(c, widths[c]);
  InstitutionRows(xs, 1);
  xs.Text(
      6, 0,
      "LISTAGEM DE TODOS OS PROCESSOS DE LICITAÇÃO E CONTRATAÇÃO DIRETA "_cp +
          WorkingYear());
  xs.Range(6, 0, 6, 0, [](CellStyle& c) { Font(c, "Arial", 12, true); });
  const char* heads[] = {"Modalidade", "N° do Processo", "Objeto",
                         "Valor estimado"};
  for (int c = 0; c < 4; ++c) {
    xs.Text(7, c, Cp(heads[c]));
    xs.Range(7, c, 7, c, [c](CellStyle& st) {
      st.bold = true;
      st.v = VAlign::kCenter;
      st.wrap = true;
      if (c == 2) st.h = HAlign::kCenter;
    });
  }
  xs.Range(7, 0, 7, 8, centre);
  // These run after the centring across the row, so columns 0–2 and 7–8 end up left-aligned while
  // column 3 stays centred.
  xs.Range(7, 0, 7, 2, left);
  xs.Range(7, 7, 7, 8, left);
  xs.Range(7, 0, 7, 3,
           [](CellStyle& c) { c.left = c.right = c.top = c.bottom = true; });
  int row = 8;
  std::string cmodal;
  int count = 0;
  // Writes the total row for the modality run that ends and steps to the next row.
  auto total = [&] {
    xs.Text(row, 0,
            "TOTAL DE " + Whole(count) + " PROCESSO(S) DE " + base::RightTrim(cmodal));
    xs.Range(row, 0, row, 0, [](CellStyle& c) {
      c.italic = true;
      c.left = true;
    });
    ++row;
  };
  for (uint32_t rec : procs) {
    (void)pro->GoTo(rec);
    std::string modality = FieldText(pro, "MODALIDADE");
    // A total is written only when the modality changes after at least one counted row. Counts are
    // per consecutive run, not per distinct modality.
    if (modality != cmodal && count > 0) {
      total();
      // Leaves a blank row between a total and the next group.
      ++row;
      count = 0;
    }
    cmodal = modality;
    auto put = [&](int col, const std::string& text, bool wrap, bool justify) {
      xs.Text(row, col, text);
      xs.Range(row, col, row, col, [=](CellStyle& c) {
        c.v = VAlign::kCenter;
        if (wrap) c.wrap = true;
        if (justify) c.h = HAlign::kJustify;
      });
    };
    // The number is zero-padded to three digits, so 7 becomes 007.
    put(0,
        base::AllTrim(modality) + " " + Zeros(FieldNumber(pro, "NUMERO"), 3) + "/" +
            FieldText(pro, "ANO") + base::RightTrim(FieldText(pro, "COMPL")),
        true, false);
    put(1, base::AllTrim(FieldText(pro, "PROCESSO")), false, false);
    put(2, base::AllTrim(FieldText(pro, "OBJETO")), true, true);
    xs.Text(
        row, 3,
        base::AllTrim(PictureNumber(FieldNumber(pro, "ESTIMADO"), "@E 999,999,999.99")));
    ++count;
    ++row;
  }
  // Closes the last group; with no processes, count stays 0 and no total row appears.
  if (count > 0) total();
  return xs;
}

}  // namespace

void RltListaXl() {
  if (!OpenTables({{"PROCESSO", "PRO"}})) return;
  // The optional lets the sheet outlive the block holding the ScreenKeeper, so it is shown after
  // that object is gone.
  std::optional<sheet::Sheet> xs;
  {
    ScreenKeeper saved;
    xs.emplace(ListaSheet());
  }
  (void)ShowWorkbook(*xs);
}

}  // namespace vendarim::reports
