// The period reports (RLTSIMPLES, RLTMOD, RLTMODC), their period form, and
// SESSAO, the public openings from today on.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "print/device.h"
#include "reports/letterhead.h"
#include "reports/lic.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"
#include "reports/year_reports.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/record_helpers.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using namespace vendarim::literals;
using expr::Value;

namespace {

// A whole number right-aligned in `width` columns (STR(n, width)).
std::string Str(double n, int width) {
  // llround rounds halves away from zero before padding, so Str(2.5, 3) gives "  3". A number
  // wider than `width` is not cut.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, std::llround(n));
  return buf;
}

// A share of a total as "999.99%"; a total of zero gives 0.
std::string Share(double part, double total) {
  // For example, a part of 25 of 200 gives 12.5, printed under the 999.99 picture with a percent
  // sign after it.
  double share = total == 0 ? 0 : part * 100 / total;
  return PictureNumber(share, "999.99") + "%";
}

std::string MonthName(base::Date d) {
  // An empty date returns an empty name instead of indexing Meses with month 0.
  if (d.empty()) return "";
  return base::Upper(Meses()[d.month() - 1]);
}

// Reads ANO from whichever record UG currently stands on.
std::string SettingsYear() { return FieldText(Area("UG"), "ANO"); }

// The period form; false on Esc.
bool ReadPeriod(const std::string& screen_name, base::Date* ini,
                base::Date* fim) {
  term::Screen& s = term::TheScreen();
  Frame(screen_name);
  s.Clear(2, 0, 22, s.MaxCol());
  ui::Win(2, 0, 5, 30, Cp("PERÍODO DE REFERÊNCIA"));
  Value vini = Value::FromDate(*ini);
  Value vfim = Value::FromDate(*fim);
  {
    tui::SavedGets gets;
    s.Say(3, 2, Cp("INÍCIO:"));
    tui::AddGet(tui::Get(3, 10, tui::BindValue(&vini)));
    s.Say(4, 2, "FIM...:");
    tui::Get g(4, 10, tui::BindValue(&vfim));
    // The end may not come before the start.
    g.SetValid([&vini](tui::Get& get) {
      Value v = get.VarGet();
      // The check passes when either value is not a date, so a blank start or end is accepted.
      return !v.is_date() || !vini.is_date() || v.date() >= vini.date();
    });
    tui::AddGet(std::move(g));
    tui::Read();
  }
  // On Esc the caller's dates stay as they were.
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) return false;
  s.Clear(6, 0, 22, s.MaxCol());
  *ini = vini.is_date() ? vini.date() : base::Date();
  *fim = vfim.is_date() ? vfim.date() : base::Date();
  return true;
}

// Sum of the contracted values of the rows of process `key` from item
// `from_item` on (rows with a value only).
double Contracted(const std::string& key, double from_item,
                  const std::string& year = "") {
  dbf::WorkArea* emp = Area("EMP");
  double sum = 0;
  // Each participant record is visited with GoTo, so this moves EMP's current record.
  for (uint32_t r : Participants(key)) {
    (void)emp->GoTo(r);
    if (FieldNumber(emp, "ITEMLOTE") < from_item) continue;
    if (!year.empty() && FieldText(emp, "ANO") != year) continue;
    sum += FieldNumber(emp, "CONTRATADO");
  }
  // Rounds the sum to cents, so 1234.567 gives 1234.57.
  return std::round(sum * 100) / 100;
}

bool HasItem1(const std::string& key) {
  dbf::WorkArea* emp = Area("EMP");
  for (uint32_t r : Participants(key)) {
    (void)emp->GoTo(r);
    // Returns true at the first participant row with ITEMLOTE 1; RltSimplesFor then values the
    // process by its contracted sum instead of its estimate.
    if (FieldNumber(emp, "ITEMLOTE") == 1) return true;
  }
  return false;
}

}  // namespace

void RltSimplesFor(base::Date ini, base::Date fim) {
  if (!OpenTables({{"PROCESSO", "PRO"},
                   {"POSICAO", "POS"},
                   {"EMPRESAS", "EMP"},
                   {"UNIDADE", "UG"}}))
    return;
  dbf::WorkArea* pro = Area("PRO");
  std::vector<uint32_t> procs;
  // The soft seek on the INICIO order reaches the first process started on or after ini.
  // Collecting stops at the first start after fim, so procs holds record numbers in start order.
  if (pro->SetOrder("INICIO").ok() &&
      pro->Seek(Value::FromDate(ini), true).ok()) {
    for (; !pro->Eof(); (void)pro->Skip()) {
      base::Date d = FieldDate(pro, "INICIO");
      if (d > fim) break;
      procs.push_back(pro->RecNo());
      // A failing Skip(0) ends the collection, keeping the records gathered so far.
      if (!pro->Skip(0).ok()) break;
    }
  }
  // A period without processes prints no heading: its file is named
  // after the title all the same.
  const std::string title =
      Cp("RELATÓRIO SINTÉTICO DE PROCESSOS LICITATÓRIOS DEFLAGRADOS");
  print::ReportContext ctx(false, title);
  auto header = [&] {
    NextPage(ctx, ctx.ll() + 3);
    Cab(ctx);
    Line(ctx, 0, "[10CPI][COURIER]");
    Line(ctx, 0, "[B]" + title + "[\\B]");
    Line(ctx, 0, "", "Período de "_cp + Day(ini) + " até "_cp + Day(fim));
    Line(ctx, 0, "[20CPI]" + Emission());
    ctx.Advance();
  };
  std::string month;
  int count = 0;
  double value = 0;
  bool first = true;
  // Prints the count and value of the month being closed, then zeroes them for the next month.
  auto month_total = [&] {
    Line(ctx, 26,
         "[I]TOTAL DE " + Zeros(count, 3) + " PROCESSOS, R$ " +
             MoneyInFull(value, "@E 9,999,999.99") + "[\\I]");
    count = 0;
    value = 0;
  };
  for (uint32_t rec : procs) {
    (void)pro->GoTo(rec);
    ui::Rodando();
    // A new page starts once the line count passes 60.
    if (ctx.ll() > 60) header();
    std::string name = MonthName(FieldDate(pro, "INICIO"));
    // `first` forces a heading for the first process even when its month name equals the empty
    // starting value, as happens with an empty INICIO.
    if (first || name != month) {
      if (count > 0) month_total();
      first = false;
      month = name;
      ctx.Advance();
      Line(ctx, 0, "[10CPI][B]", month, "[\\B]");
      Line(ctx, 0, "[20CPI]");
    }
    std::string key = ProcessKey(pro);
    // With an item-1 row the value is the contracted sum from item 1 on; otherwise it is ESTIMADO.
    double v =
        HasItem1(key) ? Contracted(key, 1) : FieldNumber(pro, "ESTIMADO");
    double status = FieldNumber(pro, "TRESULTADO");
    Put(ctx, 0, "[B]",
        base::AllTrim(FieldText(pro, "MODALIDADE")) + " " +
            Zeros(FieldNumber(pro, "NUMERO"), 3) + "/" + FieldText(pro, "ANO") +
            FieldText(pro, "COMPL"),
        "[\\B]");
    Line(ctx, 40, "",
         "INÍCIO: "_cp + Day(FieldDate(pro, "INICIO")) + " R$ " +
             PictureNumber(v, "@E 9,999,999.99") + " " +
             (status == 0 ? std::string("EM ANDAMENTO") : StatusWide(status)));
    ++count;
    value += v;
  }
  // The last month has no later month to trigger its total, so the total closes here.
  month_total();
  ctx.SayAt(
      63, 0,
      "[20CPI]Página "_cp + Whole(ctx.npag()) + " Final do relatório."_cp);
  (void)ctx.Close();
}

void RltSimples() {
  ScreenKeeper saved;
  // Both dates of the form default to today.
  base::Date ini = base::Clock::Today(), fim = ini;
  if (!ReadPeriod(Cp("RELATÓRIO DE PROCESSOS DEFLAGRADOS POR PERÍODO"), &ini,
                  &fim))
    return;
  RltSimplesFor(ini, fim);
}

namespace {

// One process of the modality reports, read once from PRO so that sorting and grouping never move
// the area. value holds what ModRows chose.
struct ModRow {
  uint32_t rec;
  std::string modality, area, key;
  base::Date inicio;
  double value;
};

bool OpenModTables() {
  return OpenTables({{"POSICAO", "POS"},
                     {"PROCESSO", "PRO"},
                     {"EMPRESAS", "EMP"},
                     {"CADASTRO", "CRC"},
                     {"UNIDADE", "UG"}});
}

// Processes of the settings record's year with a status below `below`
// (and set), started in the period; their value is the contracted sum of
// that year's rows, or the estimate when `estimate` and the sum is zero.
std::vector<ModRow> ModRows(base::Date ini, base::Date fim, double below,
                            bool estimate) {
  std::string year = SettingsYear();
  std::vector<ModRow> rows;
  // ProcessesWhere gives the matching record numbers, and each one is revisited with GoTo to copy
  // its fields.
  for (uint32_t rec : ProcessesWhere([&](dbf::WorkArea* pro) {
         double st = FieldNumber(pro, "TRESULTADO");
         base::Date d = FieldDate(pro, "INICIO");
         return FieldText(pro, "ANO") == year && st != 0 && st < below &&
                !d.empty() && d >= ini && d <= fim;
       })) {
    dbf::WorkArea* pro = Area("PRO");
    (void)pro->GoTo(rec);
    ModRow r{rec,
             FieldText(pro, "MODALIDADE"),
             FieldText(pro, "REQUERENTE"),
             ProcessKey(pro),
             FieldDate(pro, "INICIO"),
             0};
    // Counts every item (from_item 0), but only EMP rows of the settings record's year.
    r.value = Contracted(r.key, 0, year);
    if (estimate && r.value == 0) r.value = FieldNumber(pro, "ESTIMADO");
    rows.push_back(r);
  }
  return rows;
}

std::string MonthYear(base::Date d) {
  // Gives the month name in capitals and the year's last two digits, zero-padded: "/26" for 2026,
  // "/05" for 2005.
  return MonthName(d) + "/" + Zeros(d.year() % 100, 2);
}

}  // namespace

void RltModFor(base::Date ini, base::Date fim) {
  if (!OpenModTables()) return;
  std::vector<ModRow> rows = ModRows(ini, fim, 7, true);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ModRow& a, const ModRow& b) {
                     // The month key is year * 100 + month, so March 2026 gives 202603 and months
                     // sort in time order across years. Within a month, rows sort by process key.
                     int ka = a.inicio.year() * 100 + a.inicio.month();
                     int kb = b.inicio.year() * 100 + b.inicio.month();
                     if (ka != kb) return ka < kb;
                     return a.key < b.key;
                   });
  // A period without processes prints no heading: its file is named
  // after the title all the same.
  const std::string title = Cp(
      "RELATÓRIO SINTÉTICO POR MODALIDADES DE LICITAÇÃO DEFLAGRADOS NO "
      "PERÍODO");
  print::ReportContext ctx(false, title);
  std::string month = rows.empty() ? "" : MonthYear(rows.front().inicio);
  size_t at = 0;
  auto header = [&] {
    NextPage(ctx, ctx.ll() + 3);
    Cab(ctx);
    Line(ctx, 0, "[10CPI][COURIER]");
    Line(ctx, 0, "[B]" + title + "[\\B]");
    Line(ctx, 0, "", Day(ini) + " a " + Day(fim));
    Line(ctx, 0, "[20CPI]" + Emission());
    ctx.Advance();
    // The header reprints the month of the row about to print, so a month that crosses a page is
    // named again.
    if (at < rows.size()) month = MonthYear(rows[at].inicio);
    Line(ctx, 0, "[10CPI][B]", month, "[\\B]");
  };
  int mod_count = 0, month_count = 0;
  double mod_value = 0, month_value = 0;
  for (at = 0; at < rows.size(); ++at) {
    const ModRow& r = rows[at];
    ui::Rodando();
    if (ctx.ll() > 60) header();
    // Both counters include this row before the checks below, so the totals they print include it
    // too.
    ++mod_count;
    ++month_count;
    mod_value += r.value;
    month_value += r.value;
    bool last = at + 1 == rows.size();
    // At the end of a month, or of the rows, the row's modality line and the month's totals print
    // together and all counters reset. Otherwise a change of modality alone prints that modality's
    // line.
    if (last || MonthName(rows[at + 1].inicio) != MonthName(r.inicio)) {
      Put(ctx, 0, "[10CPI]", r.modality);
      Line(ctx, print::ThePrinterDevice().Col(),
           " Quantidade: [U]" + Zeros(mod_count, 3) + "[\\U] Total R$ [U]" +
               MoneyInFull(mod_value, "@E 9,999,999.99") + "[\\U]");
      Put(ctx, 21, "TOTAIS:");
      Put(ctx, 33, Zeros(month_count, 3));
      PutTotal(ctx, 46, month_value, "@E 9,999,999.99");
      ctx.Advance();
      mod_count = month_count = 0;
      mod_value = month_value = 0;
      if (!last) {
        ctx.Advance();
        // The next month's heading prints here; the header prints it again only when a page
        // breaks.
        Line(ctx, 0, "[B]", MonthYear(rows[at + 1].inicio), "[\\B]");
        ctx.Advance();
      }
    } else if (rows[at + 1].modality != r.modality) {
      Line(ctx, 0, "[10CPI]",
           r.modality + " Quantidade: " + Zeros(mod_count, 3) + " Total R$ " +
               MoneyInFull(mod_value, "@E 9,999,999.99"));
      mod_count = 0;
      mod_value = 0;
    }
  }
  ctx.SayAt(
      63, 0,
      "[20CPI]Página "_cp + Whole(ctx.npag()) + " Final do relatório."_cp);
  (void)ctx.Close();
}

void RltMod() {
  ScreenKeeper saved;
  base::Date ini = base::Clock::Today(), fim = ini;
  if (!OpenModTables()) return;
  if (!ReadPeriod(Cp("QUANTIDADE DE PROCESSOS POR MODALIDADES NO PERÍODO"),
                  &ini, &fim))
    return;
  RltModFor(ini, fim);
}

void RltModcFor(base::Date ini, base::Date fim) {
  if (!OpenModTables()) return;
  std::vector<ModRow> rows = ModRows(ini, fim, 6, false);
  std::stable_sort(
      rows.begin(), rows.end(), [](const ModRow& a, const ModRow& b) {
        // Sort key: modality, the four characters of the process key from offset 20, the area,
        // then the key from offset 24 on.
        std::string ka =
            a.modality + a.key.substr(20, 4) + a.area + a.key.substr(24);
        std::string kb =
            b.modality + b.key.substr(20, 4) + b.area + b.key.substr(24);
        return ka < kb;
      });
  print::ReportContext ctx(false);
  ctx.MaxProw();
  const int nmaxprow = ctx.page_length();
  // Before moving on, prints the finished page's number at row r - 1 and "[L]" at row r, but only
  // once a page exists. It then restarts the line count and adds a page.
  auto cabmodc = [&](int r) {
    if (ctx.npag() > 0) {
      ctx.SayAt(r - 1, 0, "[20CPI][C]Página "_cp + Whole(ctx.npag()));
      ctx.SayAt(r, 0, "[L]");
    }
    ctx.set_ll(0);
    ctx.set_npag(ctx.npag() + 1);
    Cab(ctx);
    Line(ctx, 0, "[10CPI][COURIER]");
    Line(ctx, 0,
         Cp("[B]RELATÓRIO SINTÉTICO POR MODALIDADES DE LICITAÇÃO CONCLUÍDOS "
            "- ") +
             SettingsYear() + "[\\B]");
    Line(ctx, 0,
         "[20CPI]Emissão: "_cp + Day(base::Clock::Today()) + " às "_cp +
             base::Clock::Time());
    ctx.Advance();
  };
  const std::string area_heading = "[BI]AREA            PROCESSOS[\\BI]";
  struct AreaTotal {
    std::string area;
    double valor = 0;
    int qtd = 0;
  };
  // Each area's totals are gathered across all modalities, in first-seen order, for the two
  // rankings.
  std::vector<AreaTotal> areas;
  int area_count = 0, mod_count = 0;
  double area_value = 0, mod_value = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ModRow& r = rows[i];
    ui::Rodando();
    // After a page break the current modality and the area heading print again.
    if (ctx.ll() > nmaxprow - 5) {
      cabmodc(nmaxprow);
      Line(ctx, 0, "[10CPI][B]", r.modality, "[\\B]");
      Line(ctx, 0, area_heading);
    }
    ++area_count;
    ++mod_count;
    area_value += r.value;
    mod_value += r.value;
    bool last = i + 1 == rows.size();
    bool new_mod = last || rows[i + 1].modality != r.modality;
    // An area line closes when the next row changes area or modality, or at the last row. For rows
    // (CONVITE, A), (CONVITE, A), (CONVITE, B), (PREGAO, A) it prints A 002, B 001, the CONVITE
    // total 003, then A 001, and areas ends with A at 3 and B at 1.
    if (new_mod || rows[i + 1].area != r.area) {
      Line(ctx, 0, "[10CPI]",
           r.area + " Quantidade: " + Zeros(area_count, 3) + " Total R$ " +
               MoneyInFull(area_value, "@E 9,999,999.99"));
      auto it =
          std::find_if(areas.begin(), areas.end(),
                       [&](const AreaTotal& a) { return a.area == r.area; });
      if (it == areas.end()) {
        areas.push_back({r.area, 0, 0});
        it = areas.end() - 1;
      }
      it->qtd += area_count;
      it->valor += area_value;
      area_count = 0;
      area_value = 0;
    }
    if (new_mod) {
      Line(ctx, 0,
           "[10CPI][BI]TOTAL DE R$ " +
               base::AllTrim(MoneyInFull(mod_value, "@E 9,999,999.99")) + " EM " +
               Zeros(mod_count, 3) + " PROCESSOS.[\\BI]");
      ctx.Advance();
      mod_count = 0;
      mod_value = 0;
      if (!last) {
        // The next modality's heading follows its total at once.
        Line(ctx, 0, "[B]", rows[i + 1].modality, "[\\B]");
        Line(ctx, 0, area_heading);
      }
    }
  }
  ctx.Advance();
  double total_qtd = 0, total_valor = 0;
  for (const AreaTotal& a : areas) {
    total_qtd += a.qtd;
    total_valor += a.valor;
  }
  // Copies the area totals and sorts them by count or by value, highest first. The sort is stable,
  // so ties keep first-seen order.
  auto ranking = [&](bool by_value) {
    std::vector<AreaTotal> sorted = areas;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [by_value](const AreaTotal& a, const AreaTotal& b) {
                       return by_value ? a.valor > b.valor : a.qtd > b.qtd;
                     });
    const std::string title =
        by_value ? "[10CPI][B]DEMANDA POR RECURSOS FINANCEIROS[\\B]"
                 : "[10CPI][B]DEMANDA POR PROCESSOS[\\B]";
    const std::string heads =
        by_value ? "[BI]AREA                VALOR                   QTD[\\BI]"
                 : "[BI]AREA                QTD          VALOR[\\BI]";
    Line(ctx, 0, title);
    Line(ctx, 0, heads);
    int place = 0;
    for (const AreaTotal& a : sorted) {
      if (ctx.ll() > nmaxprow - 5) {
        cabmodc(nmaxprow);
        Line(ctx, 0, title);
        Line(ctx, 0, heads);
      }
      ++place;
      std::string money = "R$ " + MoneyInFull(a.valor, "@E 9,999,999.99");
      Put(ctx, 0, "", Whole(place) + "º"_cp);
      Put(ctx, 4, "", a.area);
      if (by_value) {
        Put(ctx, 20, "", money);
        // Each share is taken against the totals summed over all areas; a zero total gives 0.
        Put(ctx, ColumnAfter(36, 1), "", Share(a.valor, total_valor));
        Put(ctx, ColumnAfter(44, 1), "", Str(a.qtd, 3));
        Line(ctx, ColumnAfter(48, 1), "", Share(a.qtd, total_qtd));
      } else {
        Put(ctx, 20, "", Str(a.qtd, 3));
        Put(ctx, 24, "", Share(a.qtd, total_qtd));
        Put(ctx, 33, "", money);
        Line(ctx, ColumnAfter(49, 1), "", Share(a.valor, total_valor));
      }
    }
    std::string total_money =
        "R$ " + MoneyInFull(total_valor, "@E 9,999,999.99");
    Put(ctx, 0, "[B]");
    if (by_value) {
      Put(ctx, 23, "", total_money);
      Put(ctx, ColumnAfter(39, 1), "", "100.00%");
      Put(ctx, ColumnAfter(47, 1), "", Str(total_qtd, 3));
      Line(ctx, ColumnAfter(51, 1), "", "100.00%", "[\\B]");
    } else {
      Put(ctx, 23, "", Str(total_qtd, 3));
      Put(ctx, 27, "", "100.00%");
      Put(ctx, 36, "", total_money);
      Line(ctx, ColumnAfter(52, 1), "", "100.00%", "[\\B]");
    }
    ctx.Advance();
  };
  // The count ranking prints first, then the value ranking.
  ranking(false);
  ranking(true);
  // The closing page number and end mark take the last two rows of the final page.
  ctx.SayAt(
      nmaxprow - 1, 0,
      "[20CPI][C]Página "_cp + Whole(ctx.npag()) + " Final do relatório"_cp);
  ctx.SayAt(nmaxprow, 0, "[C]--X--X--");
  (void)ctx.Close();
}

void RltModc() {
  ScreenKeeper saved;
  if (!OpenModTables()) return;
  std::string year = SettingsYear();
  // The default period runs from January 1 of the settings year to today. A year with no digits
  // gives year 0 through atoi.
  base::Date ini = base::Date::FromYmd(std::atoi(year.c_str()), 1, 1);
  base::Date fim = base::Clock::Today();
  if (!ReadPeriod(Cp("RELATÓRIO POR SETOR DEMANDANTE E RECURSOS"), &ini, &fim))
    return;
  RltModcFor(ini, fim);
}

void Sessao() {
  ScreenKeeper saved;
  if (!OpenTables({{"PROCESSO", "PRO"}, {"UNIDADE", "UG"}})) return;
  base::Date today = base::Clock::Today();
  struct Row {
    std::string order, line;
    double estimado;
  };
  std::vector<Row> rows;
  for (uint32_t rec : ProcessesWhere([&](dbf::WorkArea* pro) {
         base::Date d = FieldDate(pro, "SESSAO");
         double st = FieldNumber(pro, "TRESULTADO");
         // Keeps sessions dated today or later, skipping processes whose TRESULTADO is 4, 5 or 8.
         return !d.empty() && d >= today && st != 4 && st != 5 && st != 8;
       })) {
    dbf::WorkArea* pro = Area("PRO");
    (void)pro->GoTo(rec);
    std::string objeto = FieldText(pro, "OBJETO").substr(0, 100);
    // The object is cut or padded to exactly 100 characters so the later columns line up under the
    // heading's padded OBJETO column. PI is cut to 10 characters.
    objeto.resize(100, ' ');
    std::string pi = FieldText(pro, "PI").substr(0, 10);
    double est = FieldNumber(pro, "ESTIMADO");
    base::Date d = FieldDate(pro, "SESSAO");
    // The order key is the DTOS text (year, month, day) followed by the session time text, so
    // string order sorts by date, then by time.
    rows.push_back(
        {base::Dtos(d) + FieldText(pro, "SESSAOHORA"),
         Day(d) + " " + FieldText(pro, "SESSAOHORA") + " " +
             Lic(FieldText(pro, "MODALIDADE"), FieldNumber(pro, "NUMERO"),
                 FieldText(pro, "COMPL"), FieldText(pro, "ANO")) +
             " " + objeto + " " + PictureNumber(est, "@E 99,999,999.99") + " " +
             FieldText(pro, "REQUERENTE") + " " + pi + " " +
             FieldText(pro, "ND"),
         est});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.order < b.order;
  });
  print::ReportContext ctx(true);
  ctx.MaxProw();
  const int len = ctx.page_length();
  auto header = [&] {
    NextPage(ctx, len);
    Cab(ctx);
  };
  const std::string title = Cp("[12CPI][B]RELATÓRIO DE LICITAÇÕES MARCADAS");
  const std::string columns =
      Cp("[20CPI]DATA     HORA  LICITAÇÃO  OBJETO") + std::string(94, ' ') +
      "VALOR ESTIMADO REQUERENTE      PI         ND[\\B]";
  // The first header prints before any row, so a report without sessions still has a page carrying
  // the no-session message.
  header();
  Line(ctx, 0, title);
  double sum = 0;
  if (rows.empty()) {
    ctx.Advance();
    Line(ctx, 0,
         Cp("[10CPI][BI]NÃO HÁ NENHUMA LICITAÇÃO MARCADA NO MOMENTO![\\BI]"));
  } else {
    Line(ctx, 0, columns);
    for (const Row& r : rows) {
      // A page breaks once the line count passes len - 3, and the title and column heads print
      // again.
      if (ctx.ll() > len - 3) {
        header();
        Line(ctx, 0, title);
        Line(ctx, 0, columns);
      }
      Line(ctx, 0, "", r.line);
      sum += r.estimado;
    }
  }
  ctx.Advance();
  // The total prints only when the estimates add up to more than zero; sessions whose estimates
  // are all zero print none.
  if (sum > 0) {
    Line(ctx, 0, "",
         "TOTAL DE LICITAÇÕES MARCADAS:"_cp + Zeros(rows.size(), 3) +
             ", OBRIGAÇÃO ESTIMADA A CONTRAIR: R$ "_cp +
             base::AllTrim(MoneyInFull(sum, "@E 999,999,999.99")));
  }
  Line(ctx, 0,
       Cp("[U]LEGENDA:[\\U] DL=DISPENSA; DE=DISPENSA EMERGENCIAL; "
          "IL=INEXIGIBILIDADE; CL=CONVITE; TP=TOMADA DE PREÇOS; "
          "CP=CONCORRÊNCIA; PP=PREGÃO PRESENCIAL; PE=PREGÃO ELETRÔNICO; "
          "CC=CONCURSO; LL=LEILÃO."));
  ctx.SayAt(
      len, 0,
      "[20CPI]Página "_cp + Whole(ctx.npag()) + " Final do relatório."_cp);
  (void)ctx.Close();
}

}  // namespace vendarim::reports
