/*
 * Prints one line per LIC row, from its top, with the formatted CNPJ and the name, contact, one
 * phone and city of CRC's current row, then the company count. Cablic ends the filled page with
 * its foot and starts the next under its heading whenever the line counter passes 60. LIC goes
 * back to its record afterwards.
 */
#include "reports/prnlic.h"

#include <string>

#include "base/clock.h"
#include "base/cp850.h"
#include "print/device.h"
#include "reports/letterhead.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"

namespace vendarim::reports {

using namespace vendarim::literals;

namespace {

// The foot of the page that ends: three rows below the last line written.
void Foot(print::ReportContext& ctx) {
  ctx.SayAt(ctx.ll() + 2, 0, "[20CPI]Página "_cp + Whole(ctx.npag()));
}

// Text after what the current row already holds.
void More(print::ReportContext& ctx, std::string_view pre,
          std::string_view data = {}, std::string_view post = {}) {
  // Starts at the printer device's current column, so each part continues the row the CNPJ began
  // instead of writing over it.
  Put(ctx, print::ThePrinterDevice().Col(), pre, data, post);
}

}  // namespace

void Cablic(print::ReportContext& ctx) {
  dbf::WorkArea* pro = Area("PRO");
  // While npag is 0 no page has ended, so the first call writes no foot; each call then counts one
  // page more.
  if (ctx.npag() > 0) Foot(ctx);
  // The counter restarts before the letterhead, so the check against 60 in Prnlic measures only
  // the new page.
  ctx.set_ll(0);
  ctx.set_npag(ctx.npag() + 1);
  Cab(ctx);
  Line(ctx, 0, "[10CPI][COURIER]");
  Line(ctx, 0, "[B]SOLICITARAM O EDITAL DO PROCESSO LICITATÓRIO DE "_cp,
       base::AllTrim(FieldText(pro, "MODALIDADE")) + " " +
           Zeros(FieldNumber(pro, "NUMERO"), 3) + "/" + FieldText(pro, "ANO"),
       "[\\B]");
  Line(ctx, 0, "[20CPI]", FieldText(pro, "OBJETO"));
  Line(ctx, 0, "[20CPI]",
       "Emissão: "_cp + Day(base::Clock::Today()) + " " + base::Clock::Time());
  Line(ctx, 0, "[17CPI]");
}

void Prnlic() {
  dbf::WorkArea* lic = Area("LIC");
  dbf::WorkArea* crc = Area("CRC");
  if (lic == nullptr) return;
  // Kept because the loop walks LIC from its top; once the context's block ends, LIC goes back to
  // this record.
  uint32_t remembered = lic->RecNo();
  {
    print::ReportContext ctx;
    int count = 0;
    for (Status s = lic->GoTop(); s.ok() && !lic->Eof(); s = lic->Skip()) {
      if (ctx.ll() > 60) Cablic(ctx);
      Put(ctx, 0, "",
          PictureText(FieldText(lic, "CNPJ"), "@R 99.999.999/9999-99"));
      // Name, contact, phones and city come from CRC's current row; each optional part below is
      // left out when its trimmed text is empty.
      More(ctx, " [B]", base::AllTrim(FieldText(crc, "RAZAO")), "[\\B]");
      std::string contact = base::AllTrim(FieldText(crc, "CONTATO"));
      if (!contact.empty()) More(ctx, " - CONTATO: ", contact);
      std::string mobile = base::AllTrim(FieldText(crc, "CELULAR"));
      std::string phone = base::AllTrim(FieldText(crc, "TELEFONE"));
      // One number only: the mobile when there is one, else the telephone, else none.
      if (!mobile.empty()) {
        More(ctx, " ", mobile);
      } else if (!phone.empty()) {
        More(ctx, " ", phone);
      }
      std::string city = base::AllTrim(FieldText(crc, "CIDADE"));
      if (!city.empty()) More(ctx, " ", city + "/" + FieldText(crc, "UF"));
      ctx.Advance();
      ++count;
    }
    // Two digits at least, every digit of a count of 100 or more.
    Line(ctx, 0, Zeros(count, 2) + " empresa(s)");
    // The last page is numbered like the others.
    if (ctx.npag() > 0) Foot(ctx);
    (void)ctx.Close();
  }
  (void)lic->GoTo(remembered);
}

void RegisterPrnlic(expr::Registry& registry) {
  registry.Register("PRNLIC", [](expr::Args) -> Result<expr::Value> {
    Prnlic();
    return expr::Value();
  });
}

}  // namespace vendarim::reports
