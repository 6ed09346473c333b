/*
 * Writes parts of PRO's current process block through a BlockRun, which holds the report's
 * context, its page header and the break limit. Once the line counter passes the limit, Continue
 * turns the page and repeats the process title with a "Continuação" line. WinnerLines and
 * ParticipantLines call it before their rows, so long lists carry over pages. WinnerText builds
 * one winner line, wide or trimmed. Justification, NewestEntryWide and StartLineWide write lines
 * from PRO and from the newest POS entry.
 */
#include "reports/process_block.h"

#include <cctype>

#include "base/cp850.h"
#include "print/device.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"

namespace vendarim::reports {

using namespace vendarim::literals;

void BlockRun::Continue() {
  // Nothing is written until ll passes the limit (60 by default), so callers may call this before
  // every row.
  if (!Full()) return;
  header();
  dbf::WorkArea* pro = Area("PRO");
  Put(ctx, 0, "[B]",
      base::AllTrim(FieldText(pro, "MODALIDADE")) + " " +
          Zeros(FieldNumber(pro, "NUMERO"), 3) + "/" + FieldText(pro, "ANO"),
      "[\\B]");
  Line(ctx, print::ThePrinterDevice().Col(), "",
       " " + base::AllTrim(FieldText(pro, "OBJETO")));
  Line(ctx, 0, "[I]Continuação[\\I]"_cp);
}

void BlockRun::Justification(const std::string& cpf_sep) {
  dbf::WorkArea* pro = Area("PRO");
  std::string m = Kind4(pro);
  if (m != "INEX" && m != "DISP") return;
  Line(ctx, 5, "", "Fundamentação: "_cp + base::RightTrim(FieldText(pro, "FULCRO")));
  // The closing period is added only with the ", CPF: " separator; with the default " - CPF: " the
  // line ends at the CPF.
  Line(ctx, 5, "",
       "Fundamentador: " + base::RightTrim(FieldText(pro, "RESPNOME")) + cpf_sep +
           PictureText(FieldText(pro, "RESPCPF"), "@R 999.999.999-99") +
           (cpf_sep == ", CPF: " ? "." : ""));
}

std::string WinnerText(const BidRow& bid, const std::string& word, bool wide) {
  std::string name = CompanyName(bid.cnpj);
  if (wide) {
    // Pads to 40 and then keeps 30, so each wide name takes exactly 30 columns: a 12-character
    // name gets 18 spaces, and a 35-character one loses its last 5.
    name.resize(40, ' ');
    name = name.substr(0, 30);
  } else {
    name = base::AllTrim(name);
  }
  std::string tipo = bid.tipo;
  std::string contrato = bid.contrato;
  if (wide) {
    tipo = base::Upper(tipo);
    contrato = PictureText(contrato, "@R 999/99");
  }
  std::string s = word + ": " + Zeros(bid.item, 3) + " R$ " +
                  base::AllTrim(PictureNumber(bid.value, "@E 999,999,999.99")) +
                  " " + name + " " + Cnpj(bid.cnpj) + " " + tipo + " " + contrato;
  if (wide && !base::AllTrim(bid.ctr).empty())
    s += " CONTRATO " + PictureText(bid.ctr, "@R 999/99");
  // ASSINATURA is always written; each date follows only when set, so VIGENTE ATÉ can appear
  // without a start date.
  s += " ASSINATURA ";
  if (!bid.vigeini.empty()) s += Day(bid.vigeini);
  if (!bid.vigefim.empty()) s += " VIGENTE ATÉ "_cp + Day(bid.vigefim);
  return s;
}

void WinnerLines(BlockRun& run, const std::vector<BidRow>& bids,
                 const std::string& word, bool wide, bool stop_at_esc,
                 double* sum) {
  size_t from = 0;
  // Begins at the first row of item 1; without one, from stays 0 and every row is examined.
  for (size_t i = 0; i < bids.size(); ++i) {
    if (bids[i].item == 1) {
      from = i;
      break;
    }
  }
  Put(run.ctx, 5, "Vencedor.....:");
  for (size_t i = from; i < bids.size(); ++i) {
    if (stop_at_esc && Escaped()) break;
    // Zero-value rows are not winners and are skipped; only printed rows add to *sum, which is not
    // reset here.
    if (bids[i].value == 0) continue;
    run.Continue();
    Line(run.ctx, 20, "", WinnerText(bids[i], word, wide));
    if (sum != nullptr) *sum += bids[i].value;
  }
  run.Continue();
}

void ParticipantLines(BlockRun& run, const std::vector<BidRow>& bids,
                      const std::string& word, bool pregao, bool stop_at_esc) {
  std::vector<const BidRow*> listed;
  for (const BidRow& b : bids) {
    // Pregão style lists the rows without value; the other style lists the rows of item 0.
    if (pregao ? b.value == 0 : b.item == 0) listed.push_back(&b);
  }
  if (listed.empty()) return;
  Put(run.ctx, 5, "Participantes:");
  for (const BidRow* b : listed) {
    if (stop_at_esc && pregao && Escaped()) break;
    // Rows with a blank EMPRESA skip the page check.
    if (!base::AllTrim(b->empresa).empty()) run.Continue();
    std::string s;
    int item = static_cast<int>(b->item);
    if (pregao && item != 0) s = word + ": " + Zeros(item, 3) + " ";
    s += base::AllTrim(CompanyName(b->cnpj)) + " " + Cnpj(b->cnpj);
    Line(run.ctx, 20, "", s);
  }
}

void NewestEntryWide(print::ReportContext& ctx, const std::string& key) {
  std::vector<uint32_t> entries = Entries(key);
  if (entries.empty()) return;
  dbf::WorkArea* pos = Area("POS");
  (void)pos->GoTo(entries.back());
  base::Date d = FieldDate(pos, "DATA");
  if (d.empty()) return;
  std::string s = Day(d);
  if (!base::AllTrim(FieldText(pos, "HORA")).empty()) s += " " + FieldText(pos, "HORA");
  s += " " + base::AllTrim(FieldText(pos, "HISTORICO"));
  if (!base::AllTrim(FieldText(pos, "CONTATO")).empty())
    s += " CONTATO: " + FieldText(pos, "CONTATO");
  if (!base::AllTrim(FieldText(pos, "TELEFONE")).empty())
    s += " " + FieldText(pos, "TELEFONE");
  if (!base::AllTrim(FieldText(pos, "LUGAR")).empty())
    s += " LUGAR: " + FieldText(pos, "LUGAR");
  Line(ctx, 5, "", s);
}

void StartLineWide(print::ReportContext& ctx, bool monthly) {
  dbf::WorkArea* pro = Area("PRO");
  base::Date start = FieldDate(pro, "INICIO");
  if (start.empty()) return;
  double status = FieldNumber(pro, "TRESULTADO");
  base::Date result = FieldDate(pro, "DRESULTADO");
  std::string status_part;
  // The status part needs both a non-zero status and a result date.
  if (status != 0 && !result.empty()) {
    status_part =
        monthly ? " " + StatusWide(status) + " em " + Day(result)
                : " SITUAÇÃO: "_cp + StatusText(status) + " " + Day(result);
  }
  std::string s = "Início: "_cp + Day(start);
  // INEX puts the status before its publication date; other kinds put the call notice, the session
  // date and hour first and the status last.
  if (Kind4(pro) == "INEX") {
    s += status_part;
    base::Date pub = FieldDate(pro, "PUBLICACAO");
    if (!pub.empty()) s += " Publicação: "_cp + Day(pub);
  } else {
    base::Date pub = FieldDate(pro, "PUBLICACAO");
    if (!pub.empty()) s += " Ato convocatório: "_cp + Day(pub);
    base::Date sessao = FieldDate(pro, "SESSAO");
    if (!sessao.empty()) {
      s += " Licitação "_cp + Day(sessao);
      std::string hora = base::AllTrim(FieldText(pro, "SESSAOHORA"));
      if (!hora.empty()) s += " às "_cp + hora;
    }
    s += status_part;
  }
  std::string req = base::AllTrim(FieldText(pro, "REQUERENTE"));
  if (!req.empty()) s += " REQUERENTE: " + req;
  Line(ctx, 5, "", s);
}

}  // namespace vendarim::reports
