// RLTODOS (every process of the year by modality) and RLTMES (the month's
// movement in three sections), both written as process blocks.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "print/device.h"
#include "reports/letterhead.h"
#include "reports/process_block.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"
#include "reports/year_reports.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/read.h"
#include "ui/record_helpers.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using namespace vendarim::literals;
using expr::Value;

namespace {

// Builds a modality's closing line from the sum and count that RltTodos gathers. The count is
// zero-padded to three digits and the modality loses its trailing blanks, so 7 processes of
// "CONVITE   " end in "EM 007 PROCESSOS DE CONVITE".
std::string ModalityTotal(double sum, int count, const std::string& modality) {
  return "[B]TOTAL DE R$ " + base::AllTrim(PictureNumber(sum, "@E 999,999,999.99")) +
         " EM " + Zeros(count, 3) + " PROCESSOS DE " + base::RightTrim(modality) +
         "[\\B]";
}

// Estimate line of the all-processes and monthly forms: PI and ND at their
// full width, no SRP mark.
void EstimateWide(print::ReportContext& ctx, bool monthly) {
  dbf::WorkArea* pro = Area("PRO");
  // The monthly form formats the estimate with the "@E" picture and the all-processes form with
  // the plain one.
  double est = FieldNumber(pro, "ESTIMADO");
  std::string s =
      "Estimado R$ " + base::AllTrim(PictureNumber(est, monthly ? "@E 999,999,999.99"
                                                       : "999,999,999.99"));
  // The budget label and PI print only when PI is not blank. ND is tested on its own, so either
  // one can appear without the other.
  if (!base::AllTrim(FieldText(pro, "PI")).empty())
    s += " Recurso Orçamentário:  PI: "_cp + FieldText(pro, "PI");
  if (!base::AllTrim(FieldText(pro, "ND")).empty()) s += " ND: " + FieldText(pro, "ND");
  Line(ctx, 5, "", s);
}

}  // namespace

void RltTodos() {
  ScreenKeeper saved;
  if (!OpenTables({{"POSICAO", "POS"},
                   {"PROCESSO", "PRO"},
                   {"EMPRESAS", "EMP"},
                   {"CADASTRO", "CRC"},
                   {"UNIDADE", "UG"}}))
    return;
  // Without processes no heading is printed: the file is named after the
  // title all the same.
  const std::string title = Cp("RELATÓRIO DE TODOS OS PROCESSOS LICITATÓRIOS");
  print::ReportContext ctx(false, title);
  std::string cmodal;
  // `first` lets the first process set cmodal before any header runs. The first page's heading
  // then names the right modality, and the change branch below does not fire for that process.
  bool first = true;
  ctx.MaxProw();
  const int nmaxprow = ctx.page_length();
  // The closing footer's row sits seven rows above the page length, and run.Room keeps blocks
  // above it.
  const int nlinhas = nmaxprow - 7;
  BlockRun run{ctx, nullptr, nlinhas};
  // The header prints cmodal on every page, so a modality that runs past a page break is named
  // again at the top of the next page.
  run.header = [&] {
    NextPage(ctx, nmaxprow);
    Cab(ctx);
    Line(ctx, 0, "[10CPI][COURIER]");
    Line(ctx, 0, "[B]" + title + "[\\B]");
    Line(ctx, 0, "[20CPI]" + Emission());
    ctx.Advance();
    Line(ctx, 0, "[10CPI][B]Modalidade: ", cmodal, "[\\B]");
    Line(ctx, 0, "[20CPI]");
  };
  double sum = 0;
  int count = 0;
  // The walk stands on each process in turn: the block reads the process
  // where the walk put it, and moves only the other areas.
  ForEachYearProcess([&](dbf::WorkArea* pro) {
    if (first) {
      cmodal = FieldText(pro, "MODALIDADE");
      first = false;
    }
    ui::Rodando();
    if (run.Full()) run.header();
    std::string modality = FieldText(pro, "MODALIDADE");
    std::string key = ProcessKey(pro);
    std::vector<BidRow> bids = Bids(key);
    // The modality's closing and opening and the process's lines up to its
    // winners or its progress entry stay above the footer's row.
    run.Room((modality != cmodal ? (count > 0 ? 2 : 0) + 3 : 0) +
                 ProcessHeadRows() + JustificationRows() +
                 (HasWinners(bids) ? 0 : 1),
             nmaxprow);
    // On a new modality the old one's total prints first, but only if it had processes. Then sum
    // and count restart at zero.
    if (modality != cmodal) {
      if (count > 0) {
        Line(ctx, 0, ModalityTotal(sum, count, cmodal));
        ctx.Advance();
      }
      ctx.Advance();
      cmodal = modality;
      Line(ctx, 0, "[10CPI][B]Modalidade: ", cmodal, "[\\B]");
      Line(ctx, 0, "[20CPI]");
      sum = 0;
      count = 0;
    }
    // count grows for every process, but sum grows only through WinnerLines. A process without
    // winners adds to the total's process count but not to its value.
    ++count;
    Put(ctx, 0, "[B]",
        base::AllTrim(modality) + " " + Zeros(FieldNumber(pro, "NUMERO"), 3) + "/" +
            FieldText(pro, "ANO"),
        "[\\B]");
    // The object continues on the same printed line, starting at the column where the bold process
    // title ended.
    Line(ctx, print::ThePrinterDevice().Col(), "",
         " " + base::AllTrim(FieldText(pro, "OBJETO")));
    StartLineWide(ctx, false);
    EstimateWide(ctx, false);
    run.Justification();
    if (HasWinners(bids)) {
      // Modalities whose name starts with "PREG" list winners by lot; all others list them by
      // item.
      bool pregao = modality.substr(0, 4) == "PREG";
      std::string word = pregao ? "LOTE" : "ITEM";
      // A full page turns before the "Vencedor" label, never between the
      // label and its first row.
      run.Continue();
      WinnerLines(run, bids, word, true, true, &sum);
      ParticipantLines(run, bids, word, pregao, true);
    } else {
      NewestEntryWide(ctx, key);
    }
    ctx.Advance();
  });
  // The last modality has no later modality to trigger its total, so the total prints here after
  // the walk, with one row reserved first.
  if (count > 0) {
    run.Room(1, nmaxprow);
    Line(ctx, 0, ModalityTotal(sum, count, cmodal));
    ctx.Advance();
  }
  // The closing footer stands at its row, or below the last line when the
  // last block ran past it: never alone on a page of its own.
  ctx.SayAt(
      std::max(nlinhas, ctx.ll()), 0,
      "[20CPI]Página "_cp + Whole(ctx.npag()) + " Final do relatório."_cp);
  (void)ctx.Close();
}

// Gives the month names in the terminal code page; callers index the result with month minus one.
// A positive length cuts each longer name, so Meses(3) gives "Jan", "Fev", and so on. Zero or less
// keeps the names whole.
std::vector<std::string> Meses(int length) {
  static const char* kNames[] = {
      "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
      "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  std::vector<std::string> out;
  for (const char* n : kNames) {
    std::string s = Cp(n);
    if (length > 0 && static_cast<int>(s.size()) > length) s.resize(length);
    out.push_back(s);
  }
  return out;
}

namespace {

// One process selected for the month. It holds its section letter ('A', 'D' or 'F', which pick the
// headings in SectionHeading), its process key, and its record number in PRO, which PrintMes goes
// back to.
struct MesRow {
  char situacao;
  std::string key;
  uint32_t rec;
};

// The movement check: the first process started on or after the first day
// and the first contract signed on or after it; either must fall in the
// chosen month of the chosen year (comparing the month alone would let a
// later year's movement pass for this one).
bool HasMovement(base::Date dini) {
  // An empty date never counts as movement.
  auto in_month = [&](base::Date d) {
    return !d.empty() && d.month() == dini.month() && d.year() == dini.year();
  };
  dbf::WorkArea* pro = Area("PRO");
  base::Date first;
  // The soft seek lands on the first process started on or after dini. When it lands at end of
  // file, `first` stays empty.
  if (pro->SetOrder("INICIO").ok() &&
      pro->Seek(Value::FromDate(dini), /*soft=*/true).ok() && !pro->Eof())
    first = FieldDate(pro, "INICIO");
  dbf::WorkArea* emp = Area("EMP");
  base::Date signed_on;
  // The contracts' index is sought with the date as DTOS text; the processes' index is sought with
  // a date value.
  if (emp->SetOrder("VIGEINI").ok() &&
      emp->Seek(Value::Text(base::Dtos(dini)), true).ok() && !emp->Eof())
    signed_on = FieldDate(emp, "VIGEINI");
  return in_month(first) || in_month(signed_on);
}

std::vector<MesRow> MesSelection(base::Date dini, base::Date dfim) {
  // Keyed by process key, so each process enters only once. try_emplace keeps a key's first
  // letter, and only the closing pass below changes a letter.
  std::map<std::string, MesRow> rows;
  dbf::WorkArea* pro = Area("PRO");
  (void)pro->SetOrder("PROC");
  for (Status s = pro->GoTop(); s.ok() && !pro->Eof(); s = pro->Skip()) {
    base::Date inicio = FieldDate(pro, "INICIO");
    base::Date res = FieldDate(pro, "DRESULTADO");
    std::string key = ProcessKey(pro);
    // First pass: processes started before the month that still have no result date get 'A'.
    if (res.empty() && !inicio.empty() && inicio < dini)
      rows.try_emplace(key, MesRow{'A', key, pro->RecNo()});
  }
  for (Status s = pro->GoTop(); s.ok() && !pro->Eof(); s = pro->Skip()) {
    base::Date inicio = FieldDate(pro, "INICIO");
    // Second pass: processes started within the month get 'D'. These cannot collide with 'A' rows
    // of the same record, because the start-date ranges do not overlap.
    if (!inicio.empty() && inicio >= dini && inicio <= dfim) {
      std::string key = ProcessKey(pro);
      rows.try_emplace(key, MesRow{'D', key, pro->RecNo()});
    }
  }
  for (Status s = pro->GoTop(); s.ok() && !pro->Eof(); s = pro->Skip()) {
    base::Date res = FieldDate(pro, "DRESULTADO");
    // Third pass: a result dated in the month turns a listed process to 'F', whatever its earlier
    // letter. An unlisted process enters as 'F' only when its TRESULTADO exceeds 1.
    if (res.empty() || res < dini || res > dfim) continue;
    std::string key = ProcessKey(pro);
    auto it = rows.find(key);
    if (it != rows.end()) {
      it->second.situacao = 'F';
    } else if (FieldNumber(pro, "TRESULTADO") > 1) {
      rows.emplace(key, MesRow{'F', key, pro->RecNo()});
    }
  }
  dbf::WorkArea* emp = Area("EMP");
  (void)emp->SetOrder("LICITACAO");
  // Fourth pass: a contract starting in the month brings its process in as 'F' unless the process
  // is already listed. The lookup relies on the PROC order set above, and a key with no process in
  // PRO is dropped.
  for (Status s = emp->GoTop(); s.ok() && !emp->Eof(); s = emp->Skip()) {
    base::Date ini = FieldDate(emp, "VIGEINI");
    if (ini.empty() || ini < dini || ini > dfim) continue;
    std::string key = ProcessKey(emp);
    if (rows.count(key) != 0) continue;
    if (pro->Seek(Value::Text(key)).ok() && pro->Found())
      rows.emplace(key, MesRow{'F', key, pro->RecNo()});
  }
  std::vector<MesRow> out;
  // The map yields rows in key order, and the stable sort by letter keeps that order inside each
  // section. Because 'A' < 'D' < 'F', keys 002 'F', 001 'A' and 003 'D' come out as 001, 003, 002.
  for (auto& [key, row] : rows) out.push_back(row);
  std::stable_sort(
      out.begin(), out.end(),
      [](const MesRow& a, const MesRow& b) { return a.situacao < b.situacao; });
  return out;
}

std::string SectionHeading(char s, const std::string& ctit) {
  // Any letter other than 'A' or 'D' heads the closed section.
  const char* lead = s == 'A'   ? "[10CPI][B]EM ANDAMENTO EM "
                     : s == 'D' ? "[10CPI][B]DEFLAGRADOS EM "
                                : "[10CPI][B]FECHADOS EM ";
  return lead + ctit + "[\\B]";
}

void PrintMes(const std::vector<MesRow>& rows, const std::string& ctit) {
  dbf::WorkArea* pro = Area("PRO");
  (void)Area("EMP")->SetOrder("LICITACAO");
  (void)pro->SetOrder("PROC");
  print::ReportContext ctx(false);
  // The header prints the heading of `section`, so `section` starts at the first row's letter. An
  // empty selection falls back to 'A'.
  char section = rows.empty() ? 'A' : rows.front().situacao;
  BlockRun run{ctx, nullptr, 60};
  run.header = [&] {
    NextPage(ctx, ctx.ll() + 3);
    Cab(ctx);
    Line(ctx, 0, "[10CPI][COURIER]");
    Line(ctx, 0, "[B]RELATÓRIO MENSAL DE "_cp, ctit, "[\\B]");
    Line(ctx, 0, SectionHeading(section, ctit));
    Line(ctx, 0, "[20CPI]" + Emission());
    ctx.Advance();
  };
  // The closing line's row; a footer of a page that ends stands 3 rows
  // below its last line, so no line passes it either.
  constexpr int kFooterRow = 63;
  for (const MesRow& row : rows) {
    (void)pro->GoTo(row.rec);
    ui::Rodando();
    if (run.Full()) run.header();
    std::vector<BidRow> bids = Bids(row.key);
    // A change of section reserves 3 more rows, for the blank line, the heading and the pitch line
    // printed below.
    run.Room((row.situacao != section ? 3 : 0) + ProcessHeadRows() +
                 JustificationRows() + (HasWinners(bids) ? 0 : 1),
             kFooterRow);
    if (row.situacao != section) {
      section = row.situacao;
      ctx.Advance();
      Line(ctx, 0, SectionHeading(section, ctit));
      Line(ctx, 0, "[20CPI]");
    }
    ProcessTitle(ctx);
    StartLineWide(ctx, true);
    EstimateWide(ctx, true);
    run.Justification();
    if (HasWinners(bids)) {
      // The first four characters of the process's kind decide between lots and items.
      bool pregao = Kind4(pro) == "PREG";
      std::string word = pregao ? "LOTE" : "ITEM";
      WinnerLines(run, bids, word, false, false, nullptr);
      ParticipantLines(run, bids, word, true, false);
    } else {
      NewestEntryWide(ctx, row.key);
    }
    ctx.Advance();
  }
  ctx.SayAt(
      kFooterRow, 0,
      "[20CPI]Página "_cp + Whole(ctx.npag()) + " Final do relatório."_cp);
  (void)ctx.Close();
}

bool OpenMesTables() {
  return OpenTables({{"CADASTRO", "CRC"},
                     {"PROCESSO", "PRO"},
                     {"POSICAO", "POS"},
                     {"EMPRESAS", "EMP"}});
}

}  // namespace

// Returns false when the tables fail to open or the month has no movement. month must be 1 to 12,
// because it indexes Meses; month 3 of 2026 gives the title "MARÇO/2026".
bool RltMesFor(int month, int year) {
  if (!OpenMesTables()) return false;
  base::Date dini = base::Date::FromYmd(year, month, 1);
  base::Date dfim =
      base::Date::FromYmd(year, month, base::DaysInMonth(year, month));
  if (!HasMovement(dini)) return false;
  std::string ctit =
      base::Upper(Meses()[month - 1]) + "/" + std::to_string(year);
  PrintMes(MesSelection(dini, dfim), ctit);
  return true;
}

void RltMes() {
  ScreenKeeper saved;
  if (!OpenMesTables()) return;
  term::Screen& s = term::TheScreen();
  auto& names = expr::Interpreter::Get().names();
  Frame(Cp("RELATÓRIO DE PROCESSOS DEFLAGRADOS NO MÊS"));
  Value month = Value::Number(1);
  std::string xano = names.Text("XANO");
  Value year = Value::Text(xano);
  // The form repeats until Esc or until a month with movement prints. An invalid month or year
  // reopens it silently; a month without movement reopens it after an alert.
  for (;;) {
    ui::Win(2, 0, 4, 50, Cp("MÊS DE REFERÊNCIA / ANO"));
    tui::SavedGets gets;
    tui::ListBoxDef list;
    list.items = Meses();
    list.bottom = 17;
    list.right = 20;
    list.caption = Cp("Mês");
    list.colours = names.Text("CCORLIST");
    tui::Get g_month(3, 5, tui::BindValue(&month));
    g_month.SetListBox(list);
    g_month.SetHint(
        Cp("USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA"));
    tui::AddGet(std::move(g_month));
    s.Say(3, 21, "/");
    tui::Get g_year(3, 22, tui::BindValue(&year));
    g_year.SetPicture("9999");
    tui::AddGet(std::move(g_year));
    tui::ReadOptions options;
    options.hint_row = s.MaxRow();
    options.hint_colour = "W+/BG";
    tui::Read(options);
    if (term::TheKeyboard().LastKey() == term::kKeyEsc) return;
    int m = month.is_number() ? static_cast<int>(month.number()) : 0;
    // The year stays text under the "9999" picture. atoi turns text without digits into 0, which
    // the check below rejects.
    int y = year.is_text() ? std::atoi(year.text().c_str()) : 0;
    if (m < 1 || m > 12 || y < 1) continue;
    if (RltMesFor(m, y)) return;
    tui::Alert(Cp("NÃO HÁ MOVIMENTO NESTE MÊS!"));
  }
}

}  // namespace vendarim::reports
