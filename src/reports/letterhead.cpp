/*
 * Writes the institution letterhead rows from the UG area's record and moves the page counters.
 * Piece and the font markup chain at the printer device's current column, so each write starts
 * where the previous one ended. Cab and Cabecalho lay out the same fields differently: Cabecalho
 * starts one row lower and masks CEP as 99999-999 instead of 99.999-999. It also leaves out a
 * blank phone, fax or IE, where Cab prints their labels anyway.
 */
#include "reports/letterhead.h"

#include <string>

#include "base/cp850.h"
#include "print/device.h"
#include "reports/report_fields.h"
#include "ui/record_helpers.h"

namespace vendarim::reports {

using namespace vendarim::literals;

namespace {

// Row `row` from `col`: markup, then data (escaped), then markup, each
// piece where the previous one ended.
void Piece(print::ReportContext& ctx, int row, int col, std::string_view pre,
           std::string_view data, std::string_view post = {}) {
  print::PrinterDevice& d = print::ThePrinterDevice();
  ctx.SayAt(row, col, pre);
  ctx.SayDataAt(row, d.Col(), data);
  if (!post.empty()) ctx.SayAt(row, d.Col(), post);
}

// LOGOTIPO is trimmed, and LOGOW and LOGOH are written as whole numbers inside the BMP markup.
std::string Logo(dbf::WorkArea* ug) {
  return "[*BMP('" + base::AllTrim(FieldText(ug, "LOGOTIPO")) + "',{,," +
         Whole(FieldNumber(ug, "LOGOW")) + "," +
         Whole(FieldNumber(ug, "LOGOH")) + "},7)]";
}

}  // namespace

void Cab(print::ReportContext& ctx) {
  dbf::WorkArea* ug = Area("UG");
  // LL is zeroed before writing and set to 6 at the end, so the caller's next line goes below the
  // letterhead.
  ctx.set_ll(0);
  print::PrinterDevice& d = print::ThePrinterDevice();
  ctx.SayAt(0, 0, Logo(ug));
  ctx.SayAt(0, d.Col(), "[10CPI][ARIAL][B]");
  ctx.SayDataAt(0, 13, " " + base::AllTrim(FieldText(ug, "NOME")));
  Piece(ctx, 1, 13, "", " " + base::AllTrim(FieldText(ug, "FILIAL")), "[\\B]");
  ctx.SayAt(2, 0, "[20CPI]");
  ctx.SayDataAt(3, 25,
                " " + base::AllTrim(FieldText(ug, "ENDERECO")) + " - " +
                    base::AllTrim(FieldText(ug, "BAIRRO")) + ". " +
                    base::AllTrim(FieldText(ug, "CIDADE")) + "/" + FieldText(ug, "UF") +
                    ". CEP " +
                    PictureText(FieldText(ug, "CEP"), "@R 99.999-999"));
  ctx.SayDataAt(
      4, 25,
      " Telefax " + FieldText(ug, "TELEFONE") + " FAX " + FieldText(ug, "FAX"));
  Piece(ctx, 5, 25, "",
        " CNPJ " + PictureText(FieldText(ug, "CNPJ"), "@R 99.999.999/9999-99") +
            " IE " + base::AllTrim(FieldText(ug, "IE")),
        "[COURIER]");
  ctx.set_ll(6);
}

void NextPage(print::ReportContext& ctx, int footer_row) {
  if (ctx.npag() > 0)
    ctx.SayAt(footer_row, 0, "[20CPI]Página "_cp + Whole(ctx.npag()));
  ctx.set_ll(0);
  ctx.set_npag(ctx.npag() + 1);
}

void Cabecalho(print::ReportContext& ctx) {
  // The footer lands on the current LL, the row right after the last line written.
  NextPage(ctx, ctx.ll());
  (void)ui::AbreDbf("UNIDADE", "UG");
  dbf::WorkArea* ug = Area("UG");
  ctx.SayAt(0, 0, Logo(ug));
  Piece(ctx, 1, 13, "[10CPI][ARIAL][B]", base::AllTrim(FieldText(ug, "NOME")));
  Piece(ctx, 2, 13, "", base::AllTrim(FieldText(ug, "FILIAL")), "[\\B]");
  ctx.SayAt(3, 0, "[20CPI]");
  ctx.SayDataAt(
      4, 25,
      base::AllTrim(FieldText(ug, "ENDERECO")) + " - " + base::AllTrim(FieldText(ug, "BAIRRO")) +
          ". " + base::AllTrim(FieldText(ug, "CIDADE")) + "/" + FieldText(ug, "UF") +
          ". CEP " + PictureText(FieldText(ug, "CEP"), "@R 99999-999"));
  std::string phones;
  std::string fax = base::AllTrim(FieldText(ug, "FAX"));
  std::string phone = base::AllTrim(FieldText(ug, "TELEFONE"));
  // With only the phone set, the text is " Fone " plus the phone, with a leading blank; with both
  // empty, row 5 stays blank.
  if (!fax.empty()) phones += "Telefax " + fax;
  if (!phone.empty()) phones += " Fone " + phone;
  ctx.SayDataAt(5, 25, phones);
  std::string ie = base::AllTrim(FieldText(ug, "IE"));
  ctx.SayDataAt(
      6, 25,
      "CNPJ " + PictureText(FieldText(ug, "CNPJ"), "@R 99.999.999/9999-99") +
          (ie.empty() ? "" : " IE " + ie));
  ctx.SayAt(7, 0, "[10CPI][COURIER]");
  ctx.set_ll(8);
}

}  // namespace vendarim::reports
