// CONTROLE: the year's processes with data missing or inconsistent, one
// title line and one line per finding, ending with the newest progress.

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "print/device.h"
#include "reports/letterhead.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"
#include "reports/year_reports.h"
#include "ui/record_helpers.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using namespace vendarim::literals;
using expr::Value;

namespace {

// The findings of PRO's current process, in the order of the checks.
std::vector<std::string> Findings() {
  // Findings go out in the order of the checks below; Controle then adds one progress line and
  // prints them all under the process heading.
  std::vector<std::string> f;
  // EMP and TA are moved by the checks below: EMP by GoTo to each participant, TA by SetOrder and
  // Seek. PRO's record is only read.
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* ta = Area("TA");
  base::Date today = base::Clock::Today();
  std::string modality = FieldText(pro, "MODALIDADE");
  // The first four characters pick a family. DISP matches both DISPENSA and DISPENSA EMERGENCIAL,
  // so every later DISP test covers both.
  std::string m4 = modality.substr(0, 4);
  base::Date inicio = FieldDate(pro, "INICIO");
  base::Date resultado = FieldDate(pro, "DRESULTADO");
  double status = FieldNumber(pro, "TRESULTADO");
  double estimado = FieldNumber(pro, "ESTIMADO");
  auto empty = [&](const char* field) {
    return base::AllTrim(FieldText(pro, field)).empty();
  };
  if (inicio.empty()) f.push_back("Início do processo"_cp);
  if (empty("REQUERENTE")) f.push_back("Requerente / Área solicitante"_cp);
  if (estimado == 0) f.push_back("Valor estimado");
  if (empty("OBJETO")) f.push_back("Descrição do objeto"_cp);
  if (empty("PI") && empty("PIPPS")) f.push_back("Plano de ação - PI"_cp);
  if (empty("ND") && empty("NDPPS")) f.push_back("Natureza de Despesa - ND");
  // INEX processes are exempt from this check; for any other modality, equal start and result
  // dates are a finding.
  if (inicio == resultado && m4 != "INEX")
    f.push_back("Data de início do processo igual à data do resultado"_cp);
  if (m4 == "DISP" || m4 == "INEX") {
    if (empty("FULCRO")) f.push_back("Fundamentação / fulcro"_cp);
    if (empty("RESPNOME")) f.push_back("Responsável pela fundamentação"_cp);
    if (empty("RESPCPF"))
      f.push_back("CPF do responsável pela fundamentação"_cp);
  }
  // Together with the check at the end, a status from 2 to 8 other than 6 with no result date
  // gives two findings: status 3 gives this one and "Data do resultado". Status 1 gives only this
  // one, and status 9 only the later one.
  if (status >= 1 && status <= 8 && status != 6 && resultado.empty())
    f.push_back("Falta cadastrar a DATA do resultado (" + StatusText(status) +
                ")");
  if (status == 1 && m4 != "DISP" && m4 != "INEX" && m4 != "CONV") {
    std::string first10 = modality.substr(0, 10);
    bool no_local = FieldDate(pro, "PUBLICACA2").empty();
    if (FieldDate(pro, "PUBLICACAO").empty())
      f.push_back("Data de publicação no DOU"_cp);
    // The first ten CP850 characters tell a presencial pregão from an eletrônico one. The
    // local-newspaper date is required above 160000 for presencial and above 650000 for
    // eletrônico, so an estimate of 200000 needs it only for presencial.
    if (first10 == "PREGÃO PRE"_cp && estimado > 160000 && no_local)
      f.push_back("Data de publicação no jornal local"_cp);
    if (first10 == "PREGÃO ELE"_cp && estimado > 650000 && no_local)
      f.push_back("Data de publicação no jornal local"_cp);
    if (FieldDate(pro, "SESSAO").empty())
      f.push_back("Data da sessão pública"_cp);
    if (empty("SESSAOHORA")) f.push_back("Hora da sessão pública"_cp);
  }
  if (status == 1 && empty("IMEDIATA"))
    f.push_back("Faltou informar se é entrega imediata"_cp);
  if (status == 1) {
    int winners = 0, others = 0;
    bool judged = !empty("TIPO");
    // A participant with CONTRATADO zero counts as another bidder; any other value makes it a
    // winner. Esc stops the scan and leaves the counts partial.
    for (uint32_t r : Participants(ProcessKey(pro))) {
      if (Escaped()) break;
      (void)emp->GoTo(r);
      double value = FieldNumber(emp, "CONTRATADO");
      if (value == 0) {
        ++others;
        continue;
      }
      ++winners;
      std::string company = base::AllTrim(CompanyName(FieldText(emp, "CNPJ")));
      if (FieldDate(emp, "EMPENHO").empty())
        f.push_back("Falta cadastrar a data do EMPENHO (" + company + ")");
      // The contract checks run only when the process TIPO is filled; the EMPENHO check above runs
      // for every winner.
      if (!judged) continue;
      bool no_ctr = base::AllTrim(FieldText(emp, "CTR")).empty();
      base::Date fim = FieldDate(emp, "VIGEFIM");
      if (m4 != "INEX") {
        if (base::AllTrim(FieldText(emp, "CONTRATO")).empty())
          f.push_back("Número do documento (ODC/OS/ODS)"_cp);
        if (FieldDate(emp, "VIGEINI").empty())
          f.push_back("Assinatura do documento (ODC/OS/ODS)");
      }
      if (!no_ctr && fim.empty())
        f.push_back("Contrato sem data de vencimento");
      if (!fim.empty() && no_ctr)
        f.push_back(
            "Existe " + base::AllTrim(FieldText(emp, "TIPO")) +
            " com data de vigência, mas não tem número de contrato."_cp);
      // An expired term counts as renewed only when the contract's latest addendum, found by
      // YearFirst of CTR on the ULTIMO order, has a PRAZO on or after today. Otherwise the warning
      // shows that PRAZO when set, else VIGEFIM.
      if (!fim.empty() && fim < today) {
        base::Date until = fim;
        bool renewed = false;
        if (ta != nullptr && ta->SetOrder("ULTIMO").ok() &&
            ta->Seek(Value::Text(YearFirst(FieldText(emp, "CTR")))).ok() &&
            ta->Found()) {
          base::Date prazo = FieldDate(ta, "PRAZO");
          if (!prazo.empty()) {
            until = prazo;
            renewed = prazo >= today;
          }
        }
        if (!renewed)
          f.push_back("Aviso: Contrato vencido (" + Day(until) +
                      ") e sem Termo Aditivo (Não foi renovado?)"_cp);
      }
      if (no_ctr) {
        if (value > 80000)
          f.push_back(
              "Aviso: Valor acima de 80000 e sem número de contrato."_cp);
        if (FieldText(pro, "IMEDIATA") == "N")
          f.push_back(
              "Aviso: Entrega superior a 30 dias sem número de contrato."_cp);
      }
    }
    if (winners == 0) f.push_back("Falta cadastrar VENCEDOR");
    // The substr(0, 8) test also matches DISPENSA EMERGENCIAL. The counts add winners and others,
    // so a single winner alone still triggers this note.
    if (winners + others <= 1 && (modality.substr(0, 8) == "DISPENSA" ||
                                  modality.substr(0, 7) == "CONVITE"))
      f.push_back("Sem participantes. A fundamentação foi: "_cp +
                  base::AllTrim(FieldText(pro, "FULCRO")));
  }
  if (status > 1 && status != 6 && resultado.empty())
    f.push_back("Data do resultado");
  return f;
}

}  // namespace

void Controle() {
  ScreenKeeper saved;
  if (!OpenTables({{"PROCESSO", "PRO"},
                   {"POSICAO", "POS"},
                   {"EMPRESAS", "EMP"},
                   {"CADASTRO", "CRC"},
                   {"UNIDADE", "UG"},
                   {"TERMOS", "TA"}}))
    return;
  std::vector<uint32_t> procs =
      YearProcesses([](dbf::WorkArea*) { return true; });
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* pos = Area("POS");
  print::ReportContext ctx(false);
  ctx.MaxProw();
  const int maxprow = ctx.page_length();
  auto cabcon = [&] {
    // Nothing happens while LL is at most two rows above the page end. With a page length of 66,
    // LL 64 still fits, while LL 65 writes the footer at row 65 and then the letterhead and the
    // title.
    if (ctx.ll() <= maxprow - 2) return;
    NextPage(ctx, maxprow - 1);
    Cab(ctx);
    Line(ctx, 0,
         "[B]RELATÓRIO DE CONTROLE DOS REGISTROS DO ARQUIVO - CAMPOS "
         "PENDENTES[\\B]"_cp);
    Line(ctx, 0, "[20CPI]" + Emission());
    ctx.Advance();
  };
  int count = 0;
  for (uint32_t rec : procs) {
    (void)pro->GoTo(rec);
    ui::Rodando();
    // Called before Findings, so every process checks the page end, whether it is printed or not.
    cabcon();
    std::vector<std::string> findings = Findings();
    if (findings.empty()) continue;
    // The last entry is the newest progress and becomes the final line. Its history is cut to 100
    // characters before trimming.
    std::vector<uint32_t> entries = Entries(ProcessKey(pro));
    if (entries.empty()) {
      findings.push_back("Situação atual sem informação"_cp);
    } else {
      (void)pos->GoTo(entries.back());
      findings.push_back(Day(FieldDate(pos, "DATA")) + " " +
                         base::AllTrim(FieldText(pos, "HISTORICO").substr(0, 100)) +
                         ". LOCAL: " + base::AllTrim(FieldText(pos, "LUGAR")));
    }
    // For PREGÃO ELETRÔNICO, 12, 2026, A the heading reads PREGÃO ELETRÔNICO 012/2026A; the object
    // follows at the column where the heading ended.
    Put(ctx, 0, "[B]",
        base::AllTrim(FieldText(pro, "MODALIDADE")) + " " +
            Zeros(FieldNumber(pro, "NUMERO"), 3) + "/" + FieldText(pro, "ANO") +
            FieldText(pro, "COMPL"),
        "[\\B]");
    Line(ctx, print::ThePrinterDevice().Col(), "",
         " " + base::RightTrim(FieldText(pro, "OBJETO")));
    for (const std::string& f : findings) {
      // Each finding checks the page end first, so a long list breaks across pages.
      cabcon();
      Line(ctx, 5, "", f);
    }
    ++count;
  }
  // count holds only processes that had findings. When it is zero, the report prints the
  // congratulation line instead of the last footer.
  if (count > 0) {
    ctx.SayAt(
        maxprow, 0,
        "[20CPI]Página "_cp + Whole(ctx.npag()) + " Final do relatório."_cp);
  } else {
    Line(ctx, 0, "PARABÉNS, NÃO HÁ PENDÊNCIAS!"_cp);
  }
  (void)ctx.Close();
}

}  // namespace vendarim::reports
