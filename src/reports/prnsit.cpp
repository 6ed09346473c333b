#include "reports/prnsit.h"

#include <string>
#include <vector>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "print/report_context.h"
#include "reports/letterhead.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using namespace vendarim::literals;

namespace {

// "HISTÓRICO DO PROCESSO DE CONVITE 001/2026": the report's title.
std::string Title() {
  dbf::WorkArea* pro = Area("PRO");
  return "HISTÓRICO DO PROCESSO DE "_cp +
         base::AllTrim(FieldText(pro, "MODALIDADE")) + " " +
         Zeros(FieldNumber(pro, "NUMERO"), 3) +
         base::AllTrim(FieldText(pro, "COMPL")) + "/" + FieldText(pro, "ANO");
}

void Heading(print::ReportContext& ctx) {
  dbf::WorkArea* pro = Area("PRO");
  ctx.Advance();
  Line(ctx, 0, "[10CPI][ARIAL]", Title());
  ctx.Advance();
  Line(ctx, 0, "[17CPI]", base::AllTrim(FieldText(pro, "OBJETO")));
  std::string adm =
      "PROCESSO ADMINISTRATIVO: " + base::AllTrim(FieldText(pro, "PROCESSO")) +
      ". PROTOCOLO: " + base::AllTrim(FieldText(pro, "PROTOCOLO"));
  base::Date dproc = FieldDate(pro, "DPROCESSO");
  if (!dproc.empty()) adm += ". DATA: " + Day(dproc);
  Line(ctx, 0, "[20CPI]", adm);
  Line(ctx, 0, "[20CPI]",
       "Em " + Day(FieldDate(pro, "INICIO")) +
           " foi constituído o processo licitatório."_cp);
  ctx.Advance();
  Put(ctx, 0, "[20CPI][COURIER][B]DATA     HORA  HISTÓRICO"_cp);
  Put(ctx, 186, "LUGAR");
  Put(ctx, 202, "CONTATO");
  Put(ctx, 223, "TELEFONE");
  Line(ctx, 238, "┌─ DIAS ─┐[\\B]"_cp);
}

}  // namespace

void Prnsit() {
  dbf::WorkArea* pos = Area("POS");
  dbf::WorkArea* pro = Area("PRO");
  if (pos == nullptr || pro == nullptr) return;
  uint32_t remembered = pos->RecNo();
  // The rows in the browse's order (the process's date and hour order).
  std::vector<uint32_t> rows;
  std::string key = ProcessKey(pro);
  for (Status s = pos->GoTop(); s.ok() && !pos->Eof(); s = pos->Skip()) {
    if (ProcessKey(pos) == key) rows.push_back(pos->RecNo());
  }
  {
    // Its pages print the title plain and the column headings in bold:
    // the file a kept report takes is named after the title.
    print::ReportContext ctx(true, Title());
    ctx.MaxProw();
    ctx.set_npag(1);
    Cab(ctx);
    Heading(ctx);
    base::Date start = FieldDate(pro, "INICIO");
    base::Date previous = start;
    for (uint32_t r : rows) {
      (void)pos->GoTo(r);
      ui::Rodando();
      // CABECALHO writes the footer right below the last row, so the page
      // turns while the row and that footer still fit on it.
      if (!ctx.Fits(1, ctx.page_length())) {
        Cabecalho(ctx);
        Heading(ctx);
      }
      base::Date date = FieldDate(pos, "DATA");
      Put(ctx, 0, "",
          Day(date) + " " + FieldText(pos, "HORA") + " " +
              FieldText(pos, "HISTORICO").substr(0, 150));
      Put(ctx, 167, "", FieldText(pos, "LUGAR"));
      Put(ctx, 183, "", FieldText(pos, "CONTATO"));
      Put(ctx, 204, "", FieldText(pos, "TELEFONE"));
      Put(ctx, 220, "", DaysBetween(previous, date));
      Line(ctx, 225, "", DaysBetween(start, date));
      previous = date;
    }
    ctx.SayAt(
        std::max(ctx.ll(), ctx.page_length()), 0,
        "[20CPI]Página "_cp + Whole(ctx.npag()) + " - FINAL DO RELATÓRIO."_cp);
    (void)ctx.Close();
  }
  (void)pos->GoTo(remembered);
}

void RegisterPrnsit(expr::Registry& registry) {
  registry.Register("PRNSIT", [](expr::Args) -> Result<expr::Value> {
    Prnsit();
    return expr::Value();
  });
}

}  // namespace vendarim::reports
