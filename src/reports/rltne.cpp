// RLTNE: the expense still to be committed: the uncommitted winning bids of
// the realised processes and the processes in progress, by situation and
// plan (analytic model), then the homologated bids by proposal validity.

#include <algorithm>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "print/device.h"
#include "reports/letterhead.h"
#include "reports/lic.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"
#include "reports/year_reports.h"
#include "tui/alert.h"
#include "ui/record_helpers.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using namespace vendarim::literals;

namespace {

struct NeRow {
  std::string processo, objeto, pi, nd, cnpj, empresa;
  int situacao = 0;
  int item = 0;
  base::Date dresultado, validade;
  double valor = 0;
};

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The proposal's validity: the result date (inexigibility) or the public
// opening date plus the process's validity days (60 when unset). Counted
// from an empty date it stays empty.
base::Date Validity(dbf::WorkArea* pro) {
  base::Date from = Kind4(pro) == "INEX" ? FieldDate(pro, "DRESULTADO")
                                         : FieldDate(pro, "SESSAO");
  double days = FieldNumber(pro, "VALIDADE");
  return from + static_cast<long>(days == 0 ? 60 : days);
}

std::vector<NeRow> Select() {
  std::vector<NeRow> rows;
  std::string year = WorkingYear();
  base::Date today = base::Clock::Today();
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* emp = Area("EMP");
  for (uint32_t rec : YearProcesses([](dbf::WorkArea* p) {
         double st = FieldNumber(p, "TRESULTADO");
         return st == 1 || st == 6;
       })) {
    (void)pro->GoTo(rec);
    NeRow base_row;
    base_row.processo =
        Lic(FieldText(pro, "MODALIDADE"), FieldNumber(pro, "NUMERO"),
            FieldText(pro, "COMPL"), FieldText(pro, "ANO"));
    base_row.objeto = FieldText(pro, "OBJETO");
    base_row.pi = Pad(FieldText(pro, "PI").substr(0, 10), 10);
    base_row.nd = FieldText(pro, "ND");
    base_row.dresultado = FieldDate(pro, "DRESULTADO");
    base_row.validade = Validity(pro);
    if (FieldNumber(pro, "TRESULTADO") == 1) {
      for (uint32_t r : Participants(ProcessKey(pro))) {
        if (Escaped()) break;
        (void)emp->GoTo(r);
        if (FieldNumber(emp, "ITEMLOTE") < 1) continue;
        if (FieldNumber(emp, "CONTRATADO") == 0) continue;
        if (FieldText(emp, "ANO") != year) continue;
        if (!FieldDate(emp, "EMPENHO").empty()) continue;
        NeRow row = base_row;
        row.situacao = 1;
        row.item = static_cast<int>(FieldNumber(emp, "ITEMLOTE"));
        row.cnpj = FieldText(emp, "CNPJ");
        row.empresa = Pad(CompanyName(row.cnpj), 40);
        row.valor = FieldNumber(emp, "CONTRATADO");
        rows.push_back(row);
      }
    } else {
      NeRow row = base_row;
      base::Date sessao = FieldDate(pro, "SESSAO");
      row.situacao = sessao.empty() ? 4 : sessao < today ? 2 : 3;
      row.valor = FieldNumber(pro, "ESTIMADO");
      row.cnpj = std::string(14, ' ');
      row.empresa = Pad("", 40);
      rows.push_back(row);
    }
  }
  return rows;
}

const char* SituationHeading(int s) {
  switch (s) {
    case 1:
      return "[12CPI][B]PROCESSOS HOMOLOGADOS[\\B]";
    case 2:
      return "[12CPI][B]PROCESSOS COM DISPUTA ENCERRADA[\\B]";
    case 3:
      return "[12CPI][B]PROCESSOS COM SESSÃO MARCADA[\\B]";
    default:
      return "[12CPI][B]PROCESSOS EM ANDAMENTO[\\B]";
  }
}

std::string SituationClosing(int s, double sum, int count, const char* pic) {
  std::string v = base::AllTrim(MoneyInFull(sum, pic)) + " EM " + Zeros(count, 3);
  switch (s) {
    case 1:
      return "[12CPI][B]TOTAL DE R$ " + v + " PROCESSOS HOMOLOGADOS[\\B]";
    case 2:
      return "[12CPI][B]TOTAL ESTIMADO DE R$ " + v +
             " PROCESSOS COM DISPUTA ENCERRADA[\\B]";
    case 3:
      return "[12CPI][B]TOTAL ESTIMADO DE R$ " + v +
             Cp(" PROCESSOS COM SESSÃO MARCADA[\\B]");
    default:
      return "[12CPI][B]TOTAL ESTIMADO DE R$ " + v +
             " PROCESSOS EM ANDAMENTO[\\B]";
  }
}

const char* SituationOpening(int s) {
  switch (s) {
    case 2:
      return "[B]PROCESSOS COM DISPUTA ENCERRADA[\\B]";
    case 3:
      return "[B]PROCESSOS COM SESSÃO PÚBLICA MARCADA[\\B]";
    default:
      return "[B]PROCESSOS EM ANDAMENTO[\\B]";
  }
}

constexpr int kPage = 35;

std::string Object90(const NeRow& r) { return Pad(r.objeto.substr(0, 90), 90); }

// Sums and counts of a group of rows (a plan, a situation, the report).
struct NeSum {
  int count = 0;
  double sum = 0;
  void Add(const NeRow& r) {
    ++count;
    sum += r.valor;
  }
};

// One run of the printed report on the landscape page of 35 rows.
class NePrint {
 public:
  NePrint() { ctx_.set_page_length(kPage); }

  // The analytic part: the rows by situation and plan, with their totals
  // and the legend. `rows` are in the order situation, plan, process.
  void Analytic(const std::vector<NeRow>& rows) {
    plan_ = rows.front().pi;
    situation_ = rows.front().situacao;
    for (const NeRow& r : rows) {
      ui::Rodando();
      if (!ctx_.Fits(RowLines(r), kPage)) AnalyticHeader(r);
      if (r.situacao != situation_) {
        SituationChange(r);
      } else if (r.pi != plan_) {
        PlanTotal("@E 999,999,999.99");
        plan_ = r.pi;
        PlanLine(plan_);
      }
      RowLine(r);
      plan_sum_.Add(r);
      situation_sum_.Add(r);
      report_sum_.Add(r);
    }
    AnalyticClosing(rows.back());
  }

  // The validity part on a new page: the homologated rows with a validity,
  // soonest first, and their total.
  void Validity(std::vector<NeRow> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const NeRow& a, const NeRow& b) {
                       if (a.situacao != b.situacao)
                         return a.situacao < b.situacao;
                       return base::Dtos(a.validade) < base::Dtos(b.validade);
                     });
    NeSum total;
    bool opened = false;
    bool begun = false;
    for (const NeRow& r : rows) {
      // The part begins on a page of its own; the footer of the page that
      // ends stays on that page.
      if (!begun || !ctx_.Fits(opened ? 1 : 3, kPage)) ValidityHeader();
      begun = true;
      if (r.validade.empty() || r.situacao != 1) continue;
      if (!opened) {
        ctx_.Advance();
        Line(ctx_, 0, "[10CPI]PROCESSOS HOMOLOGADOS[20CPI]");
        opened = true;
      }
      Line(ctx_, 0, "[20CPI]",
           Day(r.validade) + " " + r.pi + " " + r.nd + " " + Cnpj(r.cnpj) +
               " " + PictureNumber(r.valor, "@E 99,999,999.99") + " " +
               r.processo + " " + Object90(r) + " ");
      total.Add(r);
    }
    if (!ctx_.Fits(1, kPage)) ValidityHeader();
    Line(ctx_, 0,
         "[B]TOTAL: R$ " +
             base::AllTrim(MoneyInFull(total.sum, "@E 99,999,999.99")) +
             " PARA " + Whole(total.count) + " PESSOAS JURÍDICAS.[\\B]"_cp);
    ctx_.Advance();
  }

  // The closing line at row 35 and the closing call. Every part keeps its
  // rows above row 35, so the closing line stands on the last page.
  void Close() {
    ctx_.SayAt(kPage, 0,
               "[20CPI]Página "_cp + Whole(ctx_.npag()) +
                   " - Final do relatório."_cp);
    (void)ctx_.Close();
  }

 private:
  // CABNE: the footer of the page that ends, the letterhead and the title.
  void Header() {
    if (ctx_.npag() > 0) {
      ctx_.Advance();
      ctx_.SayAt(ctx_.ll(), 0, "[20CPI]Página "_cp + Whole(ctx_.npag()));
    }
    ctx_.set_ll(0);
    ctx_.set_npag(ctx_.npag() + 1);
    Cab(ctx_);
    Line(ctx_, 0, "[10CPI][COURIER]");
    Line(ctx_, 0,
         "[B]RELATÓRIO PROCESSOS À EMPENHAR / "_cp + WorkingYear() + "[\\B]");
  }

  // A page of the analytic part: the header, the column line, the heading
  // of the row's situation and the current plan.
  void AnalyticHeader(const NeRow& r) {
    Header();
    Line(ctx_, 0,
         "[20CPI][B]LICITAÇÃO    OBJETO"_cp + std::string(85, ' ') +
             "SITUAÇÃO   DATA  ITEM/LOTE"_cp + std::string(17, ' ') +
             "EMPRESA VENCEDORA" + std::string(29, ' ') +
             "VALOR PI         ND     VALIDADE[\\B]");
    Line(ctx_, 0, Cp(SituationHeading(r.situacao)));
    PlanLine(plan_);
  }

  void PlanLine(const std::string& pi) {
    Line(ctx_, 0, "[17CPI][B]PLANO DE AÇÃO: "_cp, pi, "[\\B]");
  }

  // The plan's total when it counted rows; its counters reset.
  void PlanTotal(const char* pic) {
    if (plan_sum_.count > 0) {
      Line(ctx_, 0,
           "[B]TOTAL DE R$ " + base::AllTrim(MoneyInFull(plan_sum_.sum, pic)) +
               " EM " + Zeros(plan_sum_.count, 3) + " PROCESSOS[\\B]");
      ctx_.Advance();
    }
    plan_sum_ = NeSum();
  }

  // The totals of the plan and the situation that end, then the opening
  // of the row's situation and plan.
  void SituationChange(const NeRow& r) {
    PlanTotal("@E 999,999,999.99");
    plan_ = r.pi;
    Line(ctx_, 0,
         SituationClosing(situation_, situation_sum_.sum, situation_sum_.count,
                          "@E 999,999,999.99"));
    ctx_.Advance();
    Line(ctx_, 0, Cp(SituationOpening(r.situacao)));
    PlanLine(r.pi);
    situation_ = r.situacao;
    situation_sum_ = NeSum();
  }

  // A homologated bid with its company and validity, or a process with
  // its estimate.
  void RowLine(const NeRow& r) {
    std::string value = PictureNumber(r.valor, "@E 9,999,999.99");
    if (r.situacao == 1) {
      Line(ctx_, 0, "[20CPI]",
           r.processo + " " + Object90(r) + " " + Day(r.dresultado) + " " +
               Zeros(r.item, 3) + " " + Cnpj(r.cnpj) + " " + r.empresa + " " +
               value + " " + r.pi + " " + r.nd + " " + Day(r.validade));
    } else {
      Line(ctx_, 0, "[20CPI]",
           r.processo + " " + Object90(r) + "  " + value + " " + r.pi + " " +
               r.nd);
    }
  }

  // The rows that `r` writes: the totals and openings of a situation or
  // plan that changes, then its own line.
  int RowLines(const NeRow& r) const {
    const int plan_total = plan_sum_.count > 0 ? 2 : 0;
    if (r.situacao != situation_) return plan_total + 5;
    if (r.pi != plan_) return plan_total + 2;
    return 1;
  }

  // The last plan and situation, the report's total and the legend, on
  // the page while they fit above its footer.
  void AnalyticClosing(const NeRow& last) {
    if (!ctx_.Fits((plan_sum_.count > 0 ? 2 : 0) + 5, kPage))
      AnalyticHeader(last);
    PlanTotal("@E 99,999,999.99");
    Line(ctx_, 0,
         SituationClosing(situation_, situation_sum_.sum, situation_sum_.count,
                          "@E 99,999,999.99"));
    ctx_.Advance();
    Line(ctx_, 0,
         "[12CPI][B]R$ " +
             base::AllTrim(MoneyInFull(report_sum_.sum, "@E 99,999,999.99")) +
             " EM " + Whole(report_sum_.count) +
             " PROCESSOS NO TOTAL, ENTRE HOMOLOGADOS E ESTIMADOS.");
    Line(ctx_, 0,
         Cp("[17CPI][U]LEGENDA:[\\U][\\B] DL=DISPENSA; DE=DISPENSA "
            "EMERGENCIAL; IL=INEXIGIBILIDADE; CL=CONVITE; TP=TOMADA DE "
            "PREÇOS; CP=CONCORRÊNCIA; PP=PREGÃO PRESENCIAL; PE=PREGÃO "
            "ELETRÔNICO; CC=CONCURSO; LL=LEILÃO;"));
    Line(ctx_, 0,
         Cp("RP=RDC PRESENCIAL; RE=RDC ELETRÔNICO e LE=LICITAÇÃO "
            "ELETRÔNICA."));
  }

  // A page of the validity part: the header and its two headings.
  void ValidityHeader() {
    Header();
    Line(ctx_, 0,
         Cp("[10CPI][B]RELATÓRIO SINTÉTICO DE PROCESSOS À EMPENHAR POR "
            "VALIDADE DA PROPOSTA[\\B]"));
    Line(ctx_, 0,
         "[20CPI][B]VALIDADE PI         ND     CNPJ" + std::string(23, ' ') +
             "VALOR LICITAÇÃO  OBJETO[\\B]"_cp);
  }

  print::ReportContext ctx_{true};
  std::string plan_;
  int situation_ = 0;
  NeSum plan_sum_, situation_sum_, report_sum_;
};

// Situation, plan, expense nature, process, item.
void SortForAnalytic(std::vector<NeRow>* rows) {
  std::stable_sort(rows->begin(), rows->end(),
                   [](const NeRow& a, const NeRow& b) {
                     std::string ka = std::to_string(a.situacao) + a.pi + a.nd +
                                      a.processo + Zeros(a.item, 3);
                     std::string kb = std::to_string(b.situacao) + b.pi + b.nd +
                                      b.processo + Zeros(b.item, 3);
                     return ka < kb;
                   });
}

}  // namespace

void RltNe(int model) {
  if (model != 2) model = 1;
  ScreenKeeper saved;
  if (!OpenTables(
          {{"PROCESSO", "PRO"}, {"EMPRESAS", "EMP"}, {"CADASTRO", "CRC"}}))
    return;
  std::vector<NeRow> rows = Select();
  if (rows.empty()) {
    tui::Alert("NÃO HÁ PROCESSOS À EMPENHAR, NEM EM ANDAMENTO."_cp);
    return;
  }
  SortForAnalytic(&rows);
  NePrint report;
  if (model == 1) report.Analytic(rows);
  report.Validity(rows);
  report.Close();
}

}  // namespace vendarim::reports
