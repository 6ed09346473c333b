/*
 * Writes the shared pieces of the progress reports onto a print::ReportContext. Put places markup
 * and escaped data at row LL, each part starting at the printer device's column where the previous
 * part ended, and Line does the same and then advances LL. The process helpers read the current
 * records of the PRO and POS work areas, so callers must position those areas first.
 * ProcessHeadRows and JustificationRows tell a report how many rows those lines will take, so it
 * can turn the page before writing them.
 */
#include "reports/progress_lines.h"

#include <algorithm>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "print/device.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"
#include "term/terminal.h"

namespace vendarim::reports {

using namespace vendarim::literals;

void Put(print::ReportContext& ctx, int col, std::string_view pre,
         std::string_view data, std::string_view post) {
  print::PrinterDevice& d = print::ThePrinterDevice();
  // The row is read once, so pre, data and post all land on it; data and post each start at
  // d.Col(), where the part before them ended.
  int row = ctx.ll();
  ctx.SayAt(row, col, pre);
  if (!data.empty()) ctx.SayDataAt(row, d.Col(), data);
  if (!post.empty()) ctx.SayAt(row, d.Col(), post);
}

int ColumnAfter(int col, int gap) {
  // Example: col 40 with text ending at column 45 and gap 1 gives 46; text ending at column 30
  // leaves 40.
  return std::max(col, print::ThePrinterDevice().Col() + gap);
}

void PutTotal(print::ReportContext& ctx, int col, double value,
              std::string_view picture) {
  std::string shown = MoneyInFull(value, picture);
  // PictureNumber(0, picture) has the column's normal width, and MoneyInFull widens only on
  // overflow, so a longer text means the total no longer fits at col.
  if (shown.size() > PictureNumber(0, picture).size())
    col = ColumnAfter(col, 1);
  Put(ctx, col, shown);
}

void Line(print::ReportContext& ctx, int col, std::string_view pre,
          std::string_view data, std::string_view post) {
  Put(ctx, col, pre, data, post);
  ctx.Advance();
}

ScreenKeeper::ScreenKeeper() : saved_(term::TheScreen().SaveScreen()) {}
ScreenKeeper::~ScreenKeeper() { term::TheScreen().RestoreScreen(saved_); }

std::string ProcessKey(dbf::WorkArea* area) {
  return FieldText(area, "MODALIDADE") + FieldText(area, "ANO") +
         Zeros(FieldNumber(area, "NUMERO"), 3) + FieldText(area, "COMPL");
}

std::string StatusText(double status) {
  // The status is truncated to an int and used as a 1-based index into the public array ARESULTA.
  // Zero, a negative number, a missing array, an index past its end or a non-text element each
  // give an empty text.
  int n = static_cast<int>(status);
  if (n <= 0) return "";
  expr::Value list = expr::Interpreter::Get().names().Get("ARESULTA");
  if (!list.is_array() || n > static_cast<int>(list.array().size())) return "";
  const expr::Value& v = list.array()[n - 1];
  return v.is_text() ? base::AllTrim(v.text()) : "";
}

std::string Emission() {
  return "Emissão: "_cp + Day(base::Clock::Today()) + " " + base::Clock::Time();
}

std::string WorkingYear() {
  return expr::Interpreter::Get().names().Text("XANO");
}

void ProcessTitle(print::ReportContext& ctx) {
  dbf::WorkArea* pro = Area("PRO");
  Put(ctx, 0, "[B]",
      base::AllTrim(FieldText(pro, "MODALIDADE")) + " " +
          Zeros(FieldNumber(pro, "NUMERO"), 3) + "/" + FieldText(pro, "ANO") +
          FieldText(pro, "COMPL"),
      "[\\B]");
  // The object continues on the title's row right after its closing markup, and only this call
  // advances LL, so the title takes one row.
  Line(ctx, print::ThePrinterDevice().Col(), "",
       " " + base::AllTrim(FieldText(pro, "OBJETO")));
}

namespace {

std::string StatusPart(dbf::WorkArea* pro) {
  double status = FieldNumber(pro, "TRESULTADO");
  if (status == 0) return "";
  std::string s = " SITUAÇÃO: "_cp + StatusText(status);
  base::Date d = FieldDate(pro, "DRESULTADO");
  if (!d.empty()) s += " " + Day(d);
  return s;
}

std::string When(std::string_view label, base::Date d) {
  return d.empty() ? "" : std::string(label) + Day(d);
}

}  // namespace

int ProcessHeadRows() {
  // This must agree with what the three process lines write: ProcessStart writes nothing when
  // INICIO is empty, so the block takes 2 rows then and 3 otherwise.
  return FieldDate(Area("PRO"), "INICIO").empty() ? 2 : 3;
}

int JustificationRows() {
  std::string m = Kind4(Area("PRO"));
  // This gives 2 rows when the value from Kind4 is INEX or DISP and 0 otherwise.
  return m == "INEX" || m == "DISP" ? 2 : 0;
}

void ProcessStart(print::ReportContext& ctx) {
  dbf::WorkArea* pro = Area("PRO");
  base::Date start = FieldDate(pro, "INICIO");
  if (start.empty()) return;
  std::string modality = FieldText(pro, "MODALIDADE");
  std::string s = "Início: "_cp + Day(start);
  // Modalities starting with INEX put the status before the publication date; the others show the
  // call and session dates first and the status last.
  if (modality.substr(0, 4) == "INEX") {
    s += StatusPart(pro);
    s += When(" Publicação: "_cp, FieldDate(pro, "PUBLICACAO"));
  } else {
    s += When(" Ato convocatório: "_cp, FieldDate(pro, "PUBLICACAO"));
    s += When(" Licitação "_cp, FieldDate(pro, "SESSAO"));
    s += StatusPart(pro);
  }
  // Each When part is empty when its date is empty, so a missing date drops out together with its
  // label.
  s += When(" Empenho: ", FieldDate(pro, "FIM"));
  Line(ctx, 5, "", s);
}

void ProcessEstimate(print::ReportContext& ctx) {
  dbf::WorkArea* pro = Area("PRO");
  std::string s =
      "Estimado R$ " +
      base::AllTrim(PictureNumber(FieldNumber(pro, "ESTIMADO"), "999,999,999.99"));
  std::string pi = base::AllTrim(FieldText(pro, "PI"));
  std::string nd = base::AllTrim(FieldText(pro, "ND"));
  if (!pi.empty()) s += " Recurso Orçamentário:  PI: "_cp + pi;
  if (!nd.empty()) s += " ND: " + nd;
  std::string srp = FieldText(pro, "SRP");
  if (srp == "S" || srp == "s") s += " SRP";
  Line(ctx, 5, "", s);
}

void ProgressEntry(print::ReportContext& ctx) {
  dbf::WorkArea* pos = Area("POS");
  std::string s;
  base::Date d = FieldDate(pos, "DATA");
  if (!d.empty()) s += Day(d);
  std::string hora = base::AllTrim(FieldText(pos, "HORA"));
  // The test uses the trimmed HORA, but the untrimmed field is appended, so it keeps its fixed
  // width; TELEFONE and LUGAR below do the same.
  if (!hora.empty()) s += " " + FieldText(pos, "HORA");
  // Only the first 100 characters of HISTORICO are taken, and they are trimmed.
  std::string hist = base::AllTrim(FieldText(pos, "HISTORICO").substr(0, 100));
  if (!hist.empty()) s += " " + hist;
  std::string contato = base::AllTrim(FieldText(pos, "CONTATO"));
  if (!contato.empty()) s += " CONTATO: " + contato;
  if (!base::AllTrim(FieldText(pos, "TELEFONE")).empty())
    s += " " + FieldText(pos, "TELEFONE");
  if (!base::AllTrim(FieldText(pos, "LUGAR")).empty())
    s += " LOCAL: " + FieldText(pos, "LUGAR");
  Line(ctx, 5, "", s);
}

}  // namespace vendarim::reports
