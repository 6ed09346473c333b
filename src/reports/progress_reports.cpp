/*
 * Builds three listings of the working year's processes from the PRO, POS and EMP tables and
 * registers them as interpreter routines. Each report opens its tables and collects the record
 * numbers of the matching processes with YearProcesses. It then walks those numbers, moving the
 * work areas with GoTo, and writes rows through a print::ReportContext whose LL row and page count
 * drive the page turns. RltPos breaks by modality and lays out process blocks through PosRun.
 * RltPoss gathers one fixed-width PossRow per process, sorts the rows and prints them. RltSconc
 * prints winning bid rows with totals by modality, for the report and by ND.
 */
#include "reports/progress_reports.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "print/device.h"
#include "reports/letterhead.h"
#include "reports/lic.h"
#include "reports/process_block.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using namespace vendarim::literals;
using expr::Value;

namespace {

constexpr const char* kLegend =
    "[U]LEGENDA:[\\U] DL=DISPENSA; IL=INEXIGIBILIDADE; CL=CONVITE; "
    "TP=TOMADA DE PREÇOS; CP=CONCORRÊNCIA; PP=PREGÃO PRESENCIAL; "
    "PE=PREGÃO ELETRÔNICO; CC=CONCURSO; LL=LEILÃO; RP=RDC PRESENCIAL; "
    "RE=RDC ELETRÔNICA; LE=LICITAÇÃO ELETRÔNICA.";

// Status 6 selects the open processes and Concluded takes every other nonzero status, so a process
// with status 0 falls in neither list.
bool InProgress(dbf::WorkArea* pro) {
  return FieldNumber(pro, "TRESULTADO") == 6;
}
bool Concluded(dbf::WorkArea* pro) {
  double r = FieldNumber(pro, "TRESULTADO");
  return r != 0 && r != 6;
}

// ---- RLTPOS ----

// The title of RLTPOS in `mode`, with the working year.
std::string PosTitle(int mode) {
  // Modes 1 and 2 name the two open-process reports; every other mode gets the concluded-process
  // title.
  const char* title =
      mode == 1 ? "RELATÓRIO DE POSIÇÃO ATUAL DOS PROCESSOS DE LICITAÇÃO "
                  "ABERTOS "
      : mode == 2 ? "RELATÓRIO DE ANDAMENTO COMPLETO DOS PROCESSOS DE "
                    "LICITAÇÃO ABERTOS "
                  : "RELATÓRIO DE PROCESSOS LICITATÓRIOS JÁ CONCLUÍDOS ";
  return Cp(title) + WorkingYear();
}

// Ties RltPos's page layout to its context: mode picks the title, and cmodal is the modality whose
// name Header repeats on each new page.
struct PosRun {
  print::ReportContext& ctx;
  int mode;
  std::string cmodal;

  // True once LL passes page_length - 2; with a page length of 66, that means from row 65 on.
  bool Full() const { return ctx.ll() > ctx.page_length() - 2; }
  // The page turns unless `rows` more rows stay above the closing line's
  // row (the last but one), the footer's row below it.
  void Room(int rows) {
    if (!ctx.Fits(rows, ctx.page_length() - 1)) Header();
  }

  void Header() {
    // After Cab, rows 6 to 8 and 11 are written at fixed positions and the Modalidade line at row
    // 10 repeats cmodal, so a modality that runs across pages is named again. LL always ends at
    // 12.
    NextPage(ctx, ctx.page_length());
    Cab(ctx);
    ctx.SayAt(6, 0, "[10CPI][COURIER]");
    ctx.SayAt(7, 0, "[B]" + PosTitle(mode) + "[\\B]");
    ctx.SayAt(8, 0, "[20CPI]" + Emission());
    ctx.set_ll(10);
    Put(ctx, 0, "[10CPI][B]Modalidade: ", cmodal, "[\\B]");
    ctx.SayAt(11, 0, "[20CPI]");
    ctx.set_ll(12);
  }

  BlockRun Block() {
    // The block helper turns pages through this same Header and uses page_length - 2 as its limit,
    // matching Full.
    return BlockRun{ctx, [this] { Header(); }, ctx.page_length() - 2};
  }
  void Continue() { Block().Continue(); }
};

// ---- RLTPOSS ----

struct PossRow {
  std::string processo, objeto, historico, lugar, contato;
  base::Date inicio, data;
};

void CabPoss(print::ReportContext& ctx, int mode) {
  Cab(ctx);
  Line(ctx, 0, "[10CPI][COURIER]");
  if (mode == 2) {
    Line(ctx, 0,
         Cp("[B]RELATÓRIO SINTÉTICO DE PROCESSOS EM ANDAMENTO ") +
             WorkingYear() + "[\\B]");
  } else if (mode == 5) {
    Line(ctx, 0,
         Cp("[B]RELATÓRIO SINTÉTICO DE PROCESSOS EM ANDAMENTO POR "
            "LOCALIZAÇÃO ") +
             WorkingYear() + "[\\B]");
  }
  Line(ctx, 0, "[17CPI]" + Emission());
  ctx.Advance();
  if (mode == 2 || mode == 5) {
    Line(ctx, 0,
         Cp("[20CPI][B]LICITAÇÃO  INICIO   OBJETO") + std::string(85, ' ') +
             Cp("SITUAÇÃO") + std::string(73, ' ') +
             "LUGAR           CONTATO         DESDE[\\B]");
  }
  ctx.set_npag(ctx.npag() + 1);
}

}  // namespace

void RltPos(int mode) {
  // Any mode outside 1 to 3 falls back to 1; ScreenKeeper puts the screen back on every return,
  // including the one after a failed OpenTables.
  if (mode < 1 || mode > 3) mode = 1;
  ScreenKeeper saved;
  if (!OpenTables({{"POSICAO", "POS"},
                   {"PROCESSO", "PRO"},
                   {"EMPRESAS", "EMP"},
                   {"CADASTRO", "CRC"},
                   {"UNIDADE", "UG"}}))
    return;
  // Mode 3 lists the concluded processes and modes 1 and 2 the open ones.
  std::vector<uint32_t> procs =
      YearProcesses(mode == 3 ? Concluded : InProgress);
  dbf::WorkArea* pro = Area("PRO");
  // A year without processes prints no heading: the file is named after
  // the title all the same.
  print::ReportContext ctx(false, PosTitle(mode));
  PosRun run{ctx, mode, ""};
  // Seeding cmodal with the first process's modality means that modality is shown by the header's
  // Modalidade line rather than by a separate heading; with no processes it stays empty.
  if (!procs.empty()) {
    (void)pro->GoTo(procs.front());
    run.cmodal = FieldText(pro, "MODALIDADE");
  }
  ctx.MaxProw();
  for (uint32_t rec : procs) {
    (void)pro->GoTo(rec);
    ui::Rodando();
    std::string modality = FieldText(pro, "MODALIDADE");
    // The modality heading and the process's first lines stay together on
    // the page, above its footer.
    run.Room((modality != run.cmodal ? 3 : 0) + ProcessHeadRows());
    // The blank row, the heading and the size-markup row are the 3 rows Room reserved for a new
    // modality.
    if (modality != run.cmodal) {
      ctx.Advance();
      run.cmodal = modality;
      Line(ctx, 0, "[10CPI][B]Modalidade: ", run.cmodal, "[\\B]");
      Line(ctx, 0, "[20CPI]");
    }
    ProcessTitle(ctx);
    ProcessStart(ctx);
    ProcessEstimate(ctx);
    // The head lines do not check the page themselves, so a head that ran past page_length - 2
    // gets a fresh page before its entries.
    if (run.Full()) run.Header();
    std::string key = ProcessKey(pro);
    dbf::WorkArea* pos = Area("POS");
    if (mode == 1) {
      // Mode 1 prints only the last record Entries returns for the key, while mode 2 prints all of
      // them and checks the page before each one.
      std::vector<uint32_t> entries = Entries(key);
      if (!entries.empty()) {
        (void)pos->GoTo(entries.back());
        ProgressEntry(ctx);
      }
    } else if (mode == 2) {
      for (uint32_t e : Entries(key)) {
        run.Continue();
        (void)pos->GoTo(e);
        ProgressEntry(ctx);
      }
    } else {
      // Modalities starting with PREG number their bids by LOTE, and the others by ITEM.
      bool pregao = modality.substr(0, 4) == "PREG";
      std::string word = pregao ? "LOTE" : "ITEM";
      // The block shares PosRun's header, and the justification rows are reserved together so they
      // stay on one page.
      BlockRun block = run.Block();
      run.Room(JustificationRows());
      block.Justification();
      std::vector<BidRow> bids = Bids(key);
      if (HasWinners(bids)) WinnerLines(block, bids, word, false, true, nullptr);
      ParticipantLines(block, bids, word, pregao, true);
    }
  }
  // Only mode 1 prints the legend of modality abbreviations, and it needs one free row.
  if (mode == 1) {
    run.Room(1);
    Line(ctx, 0, Cp(kLegend));
  }
  // The closing line goes on the last but one row whatever LL is, which is the row Room keeps
  // free.
  ctx.SayAt(ctx.page_length() - 1, 0,
            "[20CPI]Página "_cp + Whole(ctx.npag()) + "-FINAL DO RELATÓRIO"_cp);
  (void)ctx.Close();
}

void RltPoss(int mode) {
  // Any mode other than 5 is treated as 2.
  if (mode != 5) mode = 2;
  ScreenKeeper saved;
  if (!OpenTables({{"PROCESSO", "PRO"},
                   {"POSICAO", "POS"},
                   {"EMPRESAS", "EMP"},
                   {"CADASTRO", "CRC"},
                   {"UNIDADE", "UG"}}))
    return;
  std::vector<uint32_t> procs = YearProcesses(InProgress);
  // When there is nothing to list, no output is opened: the alert is shown and the report returns.
  if (procs.empty()) {
    tui::Alert("NÃO HÁ PROCESSOS EM ANDAMENTO!"_cp);
    return;
  }
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* pos = Area("POS");
  std::vector<PossRow> rows;
  for (uint32_t rec : procs) {
    (void)pro->GoTo(rec);
    ui::Rodando();
    PossRow r;
    r.processo = Lic(FieldText(pro, "MODALIDADE"), FieldNumber(pro, "NUMERO"),
                     FieldText(pro, "COMPL"), FieldText(pro, "ANO"));
    r.inicio = FieldDate(pro, "INICIO");
    r.objeto = FieldText(pro, "OBJETO").substr(0, 90);
    std::vector<uint32_t> entries = Entries(ProcessKey(pro));
    if (!entries.empty()) {
      (void)pos->GoTo(entries.back());
      r.historico = FieldText(pos, "HISTORICO").substr(0, 80);
      r.lugar = FieldText(pos, "LUGAR");
      r.contato = FieldText(pos, "CONTATO").substr(0, 15);
      r.data = FieldDate(pos, "DATA");
    }
    // Each column is padded or cut to a fixed width of 10, 90, 80, 15 and 15 characters so it
    // lines up under CabPoss's heading. A process without entries keeps blank texts and an empty
    // date.
    r.processo.resize(10, ' ');
    r.objeto.resize(90, ' ');
    r.historico.resize(80, ' ');
    r.lugar.resize(15, ' ');
    r.contato.resize(15, ' ');
    rows.push_back(std::move(r));
  }
  // Newest first (mode 2) or by location, then newest first (mode 5); the
  // sort is stable so equal keys keep the order of the processes.
  std::stable_sort(rows.begin(), rows.end(),
                   [mode](const PossRow& a, const PossRow& b) {
                     // In mode 5 the location decides first, so each location's rows are
                     // contiguous, which the group totals below rely on.
                     if (mode == 5 && a.lugar != b.lugar)
                       return a.lugar < b.lugar;
                     return a.data > b.data;
                   });
  print::ReportContext ctx(true);
  // Landscape like the other landscape reports: the page length is MAXPROW
  // for a landscape page, and the page ends 5 rows before it.
  ctx.set_page_length(100);
  ctx.MaxProw();
  // Rows stop 5 short of the page length, so with 100 the page turns once LL reaches 95.
  const int limit = ctx.page_length() - 5;
  // The heading runs before the first row only when LL already stands at the limit.
  if (ctx.ll() >= limit) CabPoss(ctx, mode);
  int group = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const PossRow& r = rows[i];
    Line(ctx, 0, "",
         r.processo + " " + Day(r.inicio) + " " + r.objeto + " " + r.historico +
             " " + r.lugar + " " + r.contato + " " + Day(r.data));
    // The page is checked after each row, so the last row can reach the limit and leave only the
    // closing lines after it.
    if (ctx.ll() >= limit) CabPoss(ctx, mode);
    ++group;
    // A location group closes at the last row or where the next row's location differs. For
    // locations A, A, B this prints 002 after the second row and 001 after the third.
    if (mode == 5 && (i + 1 == rows.size() || rows[i + 1].lugar != r.lugar)) {
      Put(ctx, 0, "[B]Total de Processos em [BU]", base::AllTrim(r.lugar), "[\\BU]");
      // Put leaves LL on the same row, so the count follows the location name directly.
      Line(ctx, print::ThePrinterDevice().Col(),
           ": " + Zeros(group, 3) + "[\\B]");
      ctx.Advance();
      group = 0;
    }
  }
  // The count is zero-padded to 3 digits, so 7 processes print as 007.
  Line(ctx, 0,
       "[B]" + Zeros(static_cast<double>(rows.size()), 3) +
           Cp(" PROCESSOS ESTÃO EM ANDAMENTO[\\B]"));
  Line(ctx, 0, Cp(kLegend));
  Line(ctx, 0,
       mode == 2 ? Cp("Listagem por classificação de data da SITUAÇÃO (coluna "
                      "'DESDE'), do mais recente ao mais antigo.")
                 : Cp("Listagem por localização e data da SITUAÇÃO (coluna "
                      "'DESDE'), do mais recente ao mais antigo."));
  ctx.Advance();
  Line(
      ctx, 0,
      "[20CPI][C]Página "_cp + Whole(ctx.npag()) + " - Final do relatório."_cp);
  Line(ctx, 0, "--X--X--");
  (void)ctx.Close();
}

namespace {

void CabSconc(print::ReportContext& ctx) {
  Cab(ctx);
  Line(ctx, 0, "[10CPI][COURIER]");
  Line(ctx, 0,
       Cp("[B]RELATÓRIO SINTÉTICO DE PROCESSOS CONCLUÍDOS ") + WorkingYear() +
           "[\\B]");
  Line(ctx, 0, "[17CPI]" + Emission());
  ctx.Advance();
  Line(ctx, 0,
       Cp("[20CPI][B]LICITAÇÃO  OBJETO") + std::string(85, ' ') +
           Cp("SRP SITUAÇÃO  DATA     LOTE EMPRESA VENCEDORA") +
           std::string(50, ' ') + "VALOR [\\B]");
  ctx.set_npag(ctx.npag() + 1);
}

}  // namespace

void RltSconc() {
  ScreenKeeper saved;
  if (!OpenTables({{"PROCESSO", "PRO"},
                   {"EMPRESAS", "EMP"},
                   {"CADASTRO", "CRC"},
                   {"UNIDADE", "UG"}}))
    return;
  std::vector<uint32_t> procs = YearProcesses(Concluded);
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* emp = Area("EMP");
  // This report's page limit is fixed at 34 rows, independent of the device's page length.
  constexpr int kPage = 34;
  // Winning rows of each process (contracted value set), item order.
  auto winners = [&](const std::string& key) {
    std::vector<uint32_t> out;
    for (uint32_t r : Participants(key)) {
      (void)emp->GoTo(r);
      // Only a nonzero CONTRATADO marks a winning row.
      if (FieldNumber(emp, "CONTRATADO") != 0) out.push_back(r);
    }
    return out;
  };
  // Expense nature totals: ND -> value of every winning row of the realised
  // processes (the same rows that make the modality and report totals).
  std::map<std::string, double> by_nd;
  // This flag records whether any winning row was printed, and it decides the empty-report alert
  // after the context is closed.
  bool any = false;
  {
    // The inner scope closes ctx before the alert is shown.
    print::ReportContext ctx(true);
    ctx.set_page_length(kPage);
    int mod_count = 0, count = 0;
    std::string modality;
    for (size_t p = 0; p < procs.size(); ++p) {
      (void)pro->GoTo(procs[p]);
      ui::Rodando();
      modality = FieldText(pro, "MODALIDADE");
      std::string nd = FieldText(pro, "ND");
      // Every process's ND gets an entry, so an ND with no realised winner still appears in the
      // expense-nature list with zero.
      by_nd.try_emplace(nd, 0.0);
      if (ctx.ll() >= kPage) CabSconc(ctx);
      // Status 1 marks a realised process: only its winners feed the totals and counts, while the
      // other concluded processes still print their rows.
      bool realised = FieldNumber(pro, "TRESULTADO") == 1;
      // head holds the fixed process columns and is repeated on every winning row.
      std::string head = Lic(modality, FieldNumber(pro, "NUMERO"),
                             FieldText(pro, "COMPL"), FieldText(pro, "ANO")) +
                         " " +
                         [&] {
                           std::string o =
                               FieldText(pro, "OBJETO").substr(0, 90);
                           o.resize(90, ' ');
                           return o;
                         }() +
                         " " + FieldText(pro, "SRP") + " " +
                         StatusText(FieldNumber(pro, "TRESULTADO")) + " " +
                         Day(FieldDate(pro, "DRESULTADO")) + " ";
      std::string tail = " PI:" + FieldText(pro, "PI") + " ND:" + nd;
      for (uint32_t r : winners(ProcessKey(pro))) {
        (void)emp->GoTo(r);
        // Rows with ITEMLOTE below 1 are skipped even when they carry a contracted value.
        if (FieldNumber(emp, "ITEMLOTE") < 1) continue;
        double value = FieldNumber(emp, "CONTRATADO");
        std::string name = CompanyName(FieldText(emp, "CNPJ"));
        name.resize(40, ' ');
        Line(ctx, 0, "",
             head + Zeros(FieldNumber(emp, "ITEMLOTE"), 4) + " " +
                 Cnpj(FieldText(emp, "CNPJ")) + " " + name + " " +
                 PictureNumber(value, "@E 99,999,999.99") + tail);
        any = true;
        if (realised) {
          ctx.Add("MOD", value);
          ctx.Add("TOTAL", value);
          by_nd[nd] += value;
        }
      }
      // A process that was not realised gets one zero-value row, placed after any winner rows it
      // printed.
      if (!realised) {
        Line(ctx, 0, "",
             head + "0000 " + Cnpj(std::string(14, ' ')) + " " +
                 std::string(40, ' ') + " " +
                 PictureNumber(0, "@E 99,999,999.99") + tail);
      } else {
        ++mod_count;
        ++count;
      }
      bool last = p + 1 == procs.size();
      std::string next_modality;
      // Looking ahead moves PRO to the next process; the next iteration positions it again with
      // GoTo.
      if (!last) {
        (void)pro->GoTo(procs[p + 1]);
        next_modality = FieldText(pro, "MODALIDADE");
      }
      // A modality total closes at the last process or where the next process's modality differs,
      // so procs must arrive grouped by modality to get one total per modality.
      if (last || next_modality != modality) {
        Line(ctx, 0,
             "[I]TOTAL DE R$ " +
                 base::AllTrim(MoneyInFull(ctx.Total("MOD"), "@E 999,999,999.99")) +
                 " EM " + Zeros(mod_count, 3) + " PROCESSOS DE ",
             base::RightTrim(modality), "[\\I]");
        ctx.Advance();
        // MOD restarts for each modality, while TOTAL keeps adding up for the report line.
        ctx.ResetTotal("MOD");
        mod_count = 0;
      }
    }
    if (ctx.ll() >= kPage) CabSconc(ctx);
    Line(ctx, 0,
         "[B]R$ " +
             base::AllTrim(MoneyInFull(ctx.Total("TOTAL"), "@E 999,999,999.99")) +
             " EM " + Zeros(count, 3) + Cp(" PROCESSOS CONCLUÍDOS[\\B]"));
    ctx.Advance();
    Line(ctx, 0, "[B]TOTAIS POR NATUREZA DE DESPESA (ND)[\\B]");
    // std::map lists the NDs in ascending text order.
    for (const auto& [nd, value] : by_nd) {
      Line(ctx, 0, "",
           nd + " = R$ " + MoneyInFull(value, "@E 999,999,999.99"));
      // The ND list turns the page 5 rows earlier than the listing. It uses CabPoss with mode 0,
      // which writes neither title nor column heading, and then repeats the section title.
      if (ctx.ll() >= kPage - 5) {
        CabPoss(ctx, 0);
        Line(ctx, 0, "[B]TOTAIS POR NATUREZA DE DESPESA (ND)[\\B]");
      }
    }
    // The footer goes at row kPage itself.
    ctx.SayAt(
        kPage, 0,
        "[20CPI]Página "_cp + Whole(ctx.npag()) + " - Final do relatório."_cp);
    (void)ctx.Close();
  }
  if (!any) tui::Alert("Relatório vazio, não há dados."_cp);
}

void RegisterProgressReports(expr::Registry& registry) {
  // A missing or non-numeric first argument gives the fallback, and a number is truncated; each
  // report then brings an unknown mode back to its default.
  auto mode_of = [](expr::Args a, int fallback) {
    return a.size() > 0 && a[0].is_number() ? static_cast<int>(a[0].number())
                                            : fallback;
  };
  registry.Register("RLTPOS", [mode_of](expr::Args a) -> Result<Value> {
    RltPos(mode_of(a, 1));
    return Value();
  });
  registry.Register("RLTPOSS", [mode_of](expr::Args a) -> Result<Value> {
    RltPoss(mode_of(a, 2));
    return Value();
  });
  registry.Register("RLTSCONC", ui::ScreenRoutine(RltSconc));
}

}  // namespace vendarim::reports
