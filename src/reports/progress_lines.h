#pragma once
// Pieces shared by the progress reports: a line of markup and data at LL,
// the process key and its block of lines.

#include <string>
#include <string_view>

#include "dbf/work_area.h"
#include "print/report_context.h"

namespace vendarim::reports {

// At row LL from `col`: markup `pre`, escaped `data`, markup `post`; LL
// does not move.
void Put(print::ReportContext& ctx, int col, std::string_view pre,
         std::string_view data = {}, std::string_view post = {});
// `col`, or the column `gap` places after the text already written on the
// row when that text reaches further: a total shown in full never runs
// into the column that follows it.
int ColumnAfter(int col, int gap);
// A money total at `col` in its column's `picture` (MoneyInFull); a total
// wider than the column starts one blank after the text before it instead.
void PutTotal(print::ReportContext& ctx, int col, double value,
              std::string_view picture);
// Put, then LL advances one row.
void Line(print::ReportContext& ctx, int col, std::string_view pre,
          std::string_view data = {}, std::string_view post = {});

// MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL of the current record.
std::string ProcessKey(dbf::WorkArea* area);
// The trimmed status text of ARESULTA for a status number ("" when unset).
std::string StatusText(double status);
// "Emissão: dd/mm/yy hh:mm:ss" of the clock.
std::string Emission();
// The working year XANO.
std::string WorkingYear();

// Saves the whole screen and puts it back when the report returns.
class ScreenKeeper {
 public:
  ScreenKeeper();
  ~ScreenKeeper();
  ScreenKeeper(const ScreenKeeper&) = delete;
  ScreenKeeper& operator=(const ScreenKeeper&) = delete;

 private:
  std::string saved_;
};

// Lines 1 to 3 of the process block of PRO's current record.
void ProcessTitle(print::ReportContext& ctx);
void ProcessStart(print::ReportContext& ctx);
void ProcessEstimate(print::ReportContext& ctx);
// The rows those three lines take: the start line only with a start date.
int ProcessHeadRows();
// The rows of the justification lines (2 for INEX and DISP, else 0).
int JustificationRows();
// A progress entry of POS's current record at column 5.
void ProgressEntry(print::ReportContext& ctx);

}  // namespace vendarim::reports
