/*
 * Prints PRO's processes in progress in two sections, first in order PRIORIDADE and then in order
 * DEMAIS, each ended by its count. Section walks one order from the top and writes one line per
 * process. Each line holds PRO's fields and the related POS row's date, history and place. When
 * the page fills, Section repeats the letterhead and SectionHead's title and column heading.
 * Prnprio sets the page length, writes both sections and restores PRO's order and record.
 */
#include "reports/prnprio.h"

#include <string>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "print/report_context.h"
#include "reports/letterhead.h"
#include "reports/lic.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using namespace vendarim::literals;

namespace {

void SectionHead(print::ReportContext& ctx, const std::string& title) {
  Line(ctx, 0, title);
  Line(ctx, 0, "[17CPI][COURIER][L]");
  Line(ctx, 0,
       "[B]PRI PROCESSO   OBJETO                                             "
       "   INICIO   POSIÇÃO  SITUAÇÃO                               "
       "LUGAR[\\B]"_cp);
}

// One list: the processes of `order` from the top; returns their count.
int Section(print::ReportContext& ctx, dbf::WorkArea* pro, const char* order,
            const std::string& title) {
  dbf::WorkArea* pos = Area("POS");
  int lines_per_page = ctx.page_length();
  int count = 0;
  // An order that cannot be set yields an empty section counted as 0.
  if (!pro->SetOrder(order).ok()) return 0;
  for (Status s = pro->GoTop(); s.ok() && !pro->Eof(); s = pro->Skip()) {
    ui::Rodando();
    // With a page length of 60, the letterhead returns once ll passes 57.
    if (ctx.ll() > lines_per_page - 3) {
      Cab(ctx);
      SectionHead(ctx, title);
    }
    // The object is cut to 53 characters and the history to 38 so the line fits the heading's
    // columns.
    std::string line =
        FieldText(pro, "PRIORIDADE") + " " +
        Lic(FieldText(pro, "MODALIDADE"), FieldNumber(pro, "NUMERO"),
            FieldText(pro, "COMPL"), FieldText(pro, "ANO")) +
        " " + FieldText(pro, "OBJETO").substr(0, 53) + " " +
        Day(FieldDate(pro, "INICIO")) + " " + Day(FieldDate(pos, "DATA")) +
        " " + FieldText(pos, "HISTORICO").substr(0, 38) + " " +
        FieldText(pos, "LUGAR");
    Line(ctx, 2, "", line);
    ++count;
  }
  return count;
}

}  // namespace

void Prnprio() {
  dbf::WorkArea* pro = Area("PRO");
  if (pro == nullptr) return;
  ui::MsgRoda("Preparando relatório, aguarde..."_cp);
  // Saved because Section switches PRO's order and moves it; both are put back after the context's
  // block.
  int order = pro->OrdNumber();
  uint32_t recno = pro->RecNo();
  {
    print::ReportContext ctx;
    // The page length of a landscape page, on a portrait report.
    std::vector<expr::Value> args = {expr::Value::Logical(true)};
    auto& registry = expr::Interpreter::Get().registry();
    // MAXPROW, when registered and returning a number, sets the page length; otherwise the
    // context's own length stays.
    if (registry.Contains("MAXPROW")) {
      auto rows = registry.Call("MAXPROW", expr::Args(args.data(), 1));
      if (rows.ok() && rows->is_number()) {
        ctx.set_page_length(static_cast<int>(rows->number()));
      }
    }
    // Two lines come off whichever length stands, e.g. 62 becomes 60.
    ctx.set_page_length(ctx.page_length() - 2);
    Cab(ctx);
    ctx.Advance();
    Line(ctx, 0,
         "[*CPI(20)][TIMES][C][B]RELAÇÃO DE PROCESSOS EM ANDAMENTO[\\B]"_cp);
    Line(ctx, 0,
         "[17CPI][COURIER][L]Emitido em: " + Day(base::Clock::Today()) +
             " às "_cp + base::Clock::Time());
    ctx.Advance();
    const std::string first =
        "[*CPI(25)][TIMES][C][B]RELAÇÃO DE PRIORIDADES[\\B]"_cp;
    SectionHead(ctx, first);
    // Each section sets its own order and starts from the top, so the second does not depend on
    // where the first left PRO.
    int count = Section(ctx, pro, "PRIORIDADE", first);
    Line(ctx, 0, "[I]" + Whole(count) + " processo(s) com prioridade. [\\I]");
    ctx.Advance();
    const std::string second =
        "[*CPI(25)][TIMES][C][B]LISTA DOS DEMAIS PROCESSOS EM ANDAMENTO POR "
        "DATA DE INÍCIO[\\B]"_cp;
    SectionHead(ctx, second);
    count = Section(ctx, pro, "DEMAIS", second);
    Put(ctx, 0,
        "[I]" + Whole(count) +
            " processo(s) em andamento além do(s) prioritário(s). [\\I]"_cp);
    Line(ctx, 0, "--x--x--");
    (void)ctx.Close();
  }
  (void)pro->SetOrder(order);
  (void)pro->GoTo(recno);
  ui::MsgRoda(
      "Na coluna PRI(oridade): tecle <Enter> e classifique de 0 (máxima) a 9 "
      "(mínima)"_cp);
}

void RegisterPrnprio(expr::Registry& registry) {
  registry.Register("PRNPRIO", [](expr::Args) -> Result<expr::Value> {
    Prnprio();
    return expr::Value();
  });
}

}  // namespace vendarim::reports
