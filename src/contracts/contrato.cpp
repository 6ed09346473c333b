/*
 * Prints the report of contracts signed in the year held by XANO, in one of six orderings,
 * optionally followed by the contracts in force with updated values. Contrato opens the tables and
 * builds the work tables with BuildSigned and BuildInForce. It orders each work table by the tag
 * of the chosen ordering, then drives a Run that writes headers, titles, rows, totals, the legend
 * and the footer through one ReportContext. Before each row, Run checks whether the page is full
 * and starts a new page with Header, which first prints the ending page's number. At the end the
 * work tables are dropped and TA and EMP are closed.
 */
#include "contracts/contrato.h"

#include <string>
#include <utility>
#include <vector>

#include "base/cp850.h"
#include "base/number.h"
#include "contracts/contract_kit.h"
#include "contracts/in_force.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "print/markup.h"
#include "print/report_context.h"
#include "reports/letterhead.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "tui/alert.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::contracts {

using namespace vendarim::literals;
using print::EscapeData;
using reports::Day;
using reports::FieldDate;
using reports::FieldNumber;
using reports::FieldText;
using reports::PictureNumber;
using reports::PictureText;

namespace {

// Work-table tags, in ordering order: ordering n uses kTags[n - 1].
constexpr const char* kTags[] = {"CONTRATO", "EMPRESA", "OBJETO",
                                 "FIM",      "EXTRATO", "ESTAGIO"};

const char* Suffix(int ordering) {
  static const char* kSuffix[] = {
      "Por ordem de contrato",
      "Por ordem alfabética de empresa contratada",
      "Por ordem alfabética de objeto contratual",
      "Por ordem de data final do contrato",
      "Por ordem de publicação no D.O.U.",
      "Por ordem de estágio de execução contratual"};
  // Expects ordering to be 1 to 6; Contrato clamps it before any call.
  return kSuffix[ordering - 1];
}

// A heading: words at their columns.
std::string Heading(std::initializer_list<std::pair<int, const char*>> words,
                    int width) {
  // The line starts as `width` spaces, and each word, once converted to CP850, overwrites from its
  // column; for example, "VALOR" at 14 fills columns 14 to 18.
  std::string line(width, ' ');
  for (const auto& [col, utf8] : words) {
    std::string w = base::Utf8ToCp850(utf8);
    line.replace(col, w.size(), w);
  }
  return "[20CPI][B]" + line + "[\\B]";
}

std::string HeadingOf(int ordering) {
  // Ordering 5 shows the publication date in place of value and term, and ordering 6 shows
  // executed value and percentage in place of PI and ND.
  if (ordering == 5)
    return Heading({{0, "Nº CTR"},
                    {7, "PUBLICAÇÃO"},
                    {18, "LICITAÇÃO"},
                    {29, "EMPRESA"},
                    {70, "OBJETO"},
                    {212, "PI"},
                    {223, "ND"}},
                   225);
  if (ordering == 6)
    return Heading({{0, "Nº CTR"},
                    {14, "VALOR"},
                    {20, "VIGÊNCIA"},
                    {40, "LICITAÇÃO"},
                    {51, "CNPJ"},
                    {70, "EMPRESA"},
                    {111, "OBJETO"},
                    {209, "VALOR EXECUTADO"},
                    {228, "%"}},
                   229);
  return Heading({{0, "Nº CTR"},
                  {14, "VALOR"},
                  {20, "VIGÊNCIA"},
                  {40, "LICITAÇÃO"},
                  {51, "CNPJ"},
                  {70, "EMPRESA"},
                  {111, "OBJETO"},
                  {212, "PI"},
                  {223, "ND"}},
                 225);
}

std::string Pad(std::string s, size_t width) {
  // Only widens; longer text is kept whole, which is why callers cut the object with substr first.
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// A row of the work table `w` in the layout of the ordering.
std::string RowOf(dbf::WorkArea* w, int ordering) {
  std::string ctr = PictureText(FieldText(w, "CTR"), "@R 999/99");
  std::string object = FieldText(w, "OBJETO");
  std::string pi = Pad(base::RightTrim(FieldText(w, "PI")), 10);
  std::string nd = FieldText(w, "ND");
  // Publication layout: contract, publication date, process, company, then the object cut and
  // padded to 141, PI and ND.
  if (ordering == 5)
    return ctr + " " + Day(FieldDate(w, "EXTRATO")) + "   " +
           FieldText(w, "PROCESSO") + " " + FieldText(w, "EMPRESA") + " " +
           Pad(object.substr(0, 141), 141) + " " + pi + " " + nd;
  double value = FieldNumber(w, "VALOR");
  std::string s =
      ctr + " " + PictureNumber(value, "@E 9,999,999.99") + " " +
      Day(FieldDate(w, "VIGEINI")) + " A " + Day(FieldDate(w, "VIGEFIM")) +
      " " + FieldText(w, "PROCESSO") + " " +
      PictureText(FieldText(w, "CNPJ"), "@R 99.999.999/9999-99") + " " +
      FieldText(w, "EMPRESA") + " " + Pad(object.substr(0, 100), 100) + " ";
  // Every ordering other than 6 ends with PI and ND after the 100-column object.
  if (ordering != 6) return s + pi + " " + nd;
  double executed = FieldNumber(w, "EXECUTADO");
  // The share is SafeDivide(executed, value) times 100, printed at width 6 with 2 decimals; 150,00
  // executed of 1.000,00 gives "  15.00".
  return s + PictureNumber(executed, "@E 9,999,999.99") + " " +
         base::Str(base::SafeDivide(executed, value) * 100, 6, 2);
}

// One report pass: the context, the ordering and the year label that every line and title uses.
struct Run {
  print::ReportContext& ctx;
  int ordering;
  std::string year;

  // Each call writes at column 0 and moves down one row.
  void Line(const std::string& markup) {
    ctx.Say(0, markup);
    ctx.Advance();
  }

  void Header() {
    // The page that ends gets its number on its last row before the counter goes up; the first
    // call, with npag 0, prints none.
    if (ctx.npag() > 0)
      ctx.SayAt(ctx.page_length(), 0,
                "[20CPI]Página "_cp + reports::Whole(ctx.npag()));
    ctx.set_ll(0);
    ctx.set_npag(ctx.npag() + 1);
    (void)ui::AbreDbf("UNIDADE", "UG");
    reports::Cab(ctx);
    Line("[10CPI][COURIER][B]RELATÓRIO DE CONTRATOS ASSINADOS / "_cp + year +
         "[\\B] - " + base::Utf8ToCp850(Suffix(ordering)));
    Line("[17CPI]" + reports::Emission());
  }

  void Title(bool continuation) {
    // Ordering 5 has separate first-page and continuation titles. Ordering 6 always uses the
    // EXTRATO title, and the others use it only on the first page.
    if (ordering == 5) {
      Line(continuation
               ? "[12CPI][B]RELATÓRIO DE PUBLICAÇÃO DE EXTRATO DOS CONTRATOS "
                 "NO D.O.U. - "_cp +
                     year + "[\\B]"
               : "[12CPI][B]RELATÓRIO DE CONTROLE DE PUBLICAÇÃO DE EXTRATO "
                 "DE CONTRATO NO D.O.U. - "_cp +
                     year + "[\\B]");
    } else if (ordering == 6 || !continuation) {
      Line("[12CPI][B]EXTRATO DOS CONTRATOS ASSINADOS EM " + year + "[\\B]");
    } else {
      Line("[12CPI][B]CONTRATOS ASSINADOS EM " + year + "[\\B]");
    }
    Line(HeadingOf(ordering));
  }

  // The page counts as full once the line counter passes page length minus 3.
  bool Full() const { return ctx.ll() > ctx.page_length() - 3; }
  // Header unless `rows` more rows stay above the closing line's row (the
  // last but one; a page that ends has its footer on the last).
  void Room(int rows) {
    // Fits is checked against the row before the last, where the closing line goes.
    if (!ctx.Fits(rows, ctx.page_length() - 1)) Header();
  }

  void Rows(const WorkTable& t, bool in_force) {
    dbf::WorkArea* w = ui::TheWorkAreas().Find(t.alias);
    if (w == nullptr) return;
    // Stops at end of file or at the first failed move.
    for (Status s = w->GoTop(); s.ok() && !w->Eof(); s = w->Skip()) {
      if (Full()) {
        Header();
        // On a new page the in-force section repeats its own title and an empty 20 CPI line, while
        // the signed section repeats its continuation title and column heading.
        if (in_force) {
          Line(
              "[12CPI][B]CONTRATOS VIGENTES NO MOMENTO C/ VALORES "
              "ATUALIZADOS[\\B]");
          Line("[20CPI]");
        } else {
          Title(true);
        }
      }
      Line(EscapeData(RowOf(w, ordering)));
    }
  }

  void Total(const char* what, int count, long long cents) {
    // The count is zero-filled to 3 digits, and the cents are turned back into a value, formatted
    // and trimmed.
    Line("[B]TOTAL DE CONTRATOS "_cp + what + ":" + reports::Zeros(count, 3) +
         ", OBRIGAÇÃO CONTRAÍDA: R$ "_cp +
         base::AllTrim(PictureNumber(base::FromCents(cents), "@E 999,999,999.99")));
  }
};

}  // namespace

void Contrato(int ordering) {
  // Any ordering outside 1 to 6 becomes 1, which keeps the Suffix and kTags indexes in range.
  if (ordering < 1 || ordering > 6) ordering = 1;
  reports::ScreenKeeper saved;
  ui::RoutineScope routine("CONTRATO");
  for (auto [file, alias] : {std::pair{"ESTAGIO", "EST"},
                             {"PROCESSO", "PRO"},
                             {"POSICAO", "POS"},
                             {"EMPRESAS", "EMP"},
                             {"CADASTRO", "CRC"},
                             {"UNIDADE", "UG"},
                             {"TERMOS", "TA"}})
    if (!ui::AbreDbf(file, alias)) return;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  Report(areas.Find("EST")->SetOrder("POSICAO"));
  WorkTable first = BuildSigned("TEMP");
  if (dbf::WorkArea* w = areas.Find("TEMP"))
    Report(w->SetOrder(kTags[ordering - 1]));
  WorkTable second;
  // Only the first choice, Sim, counts as yes; any other answer prints the signed section alone.
  bool in_force =
      tui::Alert("Imprime contratos vigentes?", {"Sim", "Não"_cp}) == 1;
  if (in_force) {
    second = BuildInForce("TEMP2", /*spin=*/true);
    if (dbf::WorkArea* w = areas.Find("TEMP2"))
      Report(w->SetOrder(ordering == 5 ? "CONTRATO" : kTags[ordering - 1]));
  }
  {
    // The block ends the context's life before the work tables are dropped.
    print::ReportContext ctx(true);
    ctx.MaxProw();
    Run run{ctx, ordering, expr::Interpreter::Get().names().Text("XANO")};
    ctx.set_ll(0);
    run.Header();
    run.Title(false);
    run.Rows(first, false);
    // No total line is printed when the signed sum is not above zero.
    if (first.cents > 0) {
      run.Room(1);
      run.Total("ASSINADOS", first.count, first.cents);
    }
    if (in_force) {
      // The titles of the contracts in force stay with their first row.
      if (second.count > 0) run.Room(4);
      // The blank separator is written even when no contract is in force.
      ctx.Advance();
      if (second.count > 0) {
        run.Line(
            "[12CPI][B]CONTRATOS VIGENTES NO MOMENTO C/ VALORES "
            "ATUALIZADOS[\\B]");
        run.Line(HeadingOf(ordering));
        run.Rows(second, true);
      }
      if (second.cents > 0) {
        run.Room(1);
        run.Total("VIGENTES", second.count, second.cents);
      }
    }
    run.Room(1);
    run.Line(
        "[U]LEGENDA:[\\U][\\B] [B]DL[\\B]=DISPENSA; [B]IL[\\B]="
        "INEXIGIBILIDADE; [B]CL[\\B]=CONVITE; [B]TP[\\B]=TOMADA DE PREÇOS; "
        "[B]CP[\\B]=CONCORRÊNCIA; [B]PP[\\B]=PREGÃO PRESENCIAL; [B]PE[\\B]="
        "PREGÃO ELETRÔNICO; [B]CC[\\B]=CONCURSO; [B]LL[\\B]=LEILÃO; "
        "[B]RP[\\B]=RDC PRESENCIAL; [B]RE[\\B]=RDC ELETRÔNICA; [B]LE[\\B]="
        "LICITAÇÃO ELETRÔNICA."_cp);
    // The final page puts its number and end note on the row before the last, and the separator on
    // the last row.
    int len = ctx.page_length();
    ctx.SayAt(len - 1, 0,
              "[20CPI][C]Página "_cp + reports::Whole(ctx.npag()) +
                  " Final do relatório."_cp);
    ctx.SayAt(len, 0, "[20CPI][C]--X--X--");
    (void)ctx.Close();
  }
  // Both tables are dropped; the second stays default-built when the in-force section was
  // declined.
  DropWorkTable(first);
  DropWorkTable(second);
  // Only TA and EMP are closed here; the other opened tables stay open.
  for (const char* alias : {"TA", "EMP"})
    if (areas.Find(alias) != nullptr) Report(areas.Close(alias));
}

void RegisterContrato(expr::Registry& registry) {
  registry.Register("CONTRATO", [](expr::Args a) -> Result<expr::Value> {
    // Takes the first argument as an integer, defaulting to 1.
    Contrato(ui::ArgInt(a, 0, 1));
    return expr::Value();
  });
}

}  // namespace vendarim::contracts
