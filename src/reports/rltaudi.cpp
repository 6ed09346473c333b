// RLTAUDI: the processes started or concluded in a period, for an audit,
// printed or (RLTXLS) as a workbook in the federal control body's model.

#include <array>
#include <cmath>
#include <cstdio>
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
#include "reports/sheet_reports.h"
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

// Any kind other than 1 or 2 gets the combined title, which is how kind 3 is served; RltAudiFor
// and RltAudi have already forced kinds outside 1 to 3 to kind 1.
const char* KindTitle(int kind) {
  return kind == 1   ? "CONTRATAÇÕES DIRETAS"
         : kind == 2 ? "LICITAÇÕES"
                     : "LICITAÇÕES E CONTRATAÇÕES DIRETAS";
}

// Only the four-letter kinds "DISP" and "INEX" count as direct contracting. This split drives the
// kind 1 and kind 2 filters, and it decides whether the workbook adds the legal basis.
bool Direct(dbf::WorkArea* pro) {
  std::string m = Kind4(pro);
  return m == "DISP" || m == "INEX";
}

// The processes of the period (result or start date in it) of the kind, in
// key order; kind 1 from the first key not below "DISPENSA".
std::vector<uint32_t> AudiProcesses(int kind, const AudiOptions& o) {
  // An empty date is never in the period, and both bounds are inclusive: with ini 2026-01-01 and
  // fim 2026-01-31, a process dated on either end day qualifies.
  auto in = [&](base::Date d) {
    return !d.empty() && d >= o.ini && d <= o.fim;
  };
  return ProcessesWhere([&](dbf::WorkArea* pro) {
    // A process qualifies when either date falls in the period. So a process started before the
    // period but concluded inside it is kept, and so is one started inside it that is still open.
    if (!in(FieldDate(pro, "DRESULTADO")) && !in(FieldDate(pro, "INICIO")))
      return false;
    if (kind == 1)
      return FieldText(pro, "MODALIDADE") >= "DISPENSA" && Direct(pro);
    // Kind 2 keeps every process in the period that is not a direct contracting; the fall-through
    // keeps all of them for kind 3.
    if (kind == 2) return !Direct(pro);
    return true;
  });
}

// The newest execution stage of a contract dated on or before `until`:
// its executed value and date; false when there is none.
bool StageOf(const std::string& ctr, base::Date until, double* executed,
             base::Date* date) {
  // Without the EST area or its POSICAO order, there is no stage to report.
  dbf::WorkArea* est = Area("EST");
  if (est == nullptr || !est->SetOrder("POSICAO").ok()) return false;
  std::string key = YearFirst(ctr);
  if (!est->Seek(Value::Text(key)).ok() || !est->Found()) return false;
  // Walks EST's rows for the contract while their year-first key still matches. It takes the first
  // row in POSICAO order whose date is set and not after `until`. The outputs are left untouched
  // when it returns false, so callers start them at zero.
  for (; !est->Eof(); (void)est->Skip()) {
    if (YearFirst(FieldText(est, "CTR")) != key) break;
    base::Date d = FieldDate(est, "DEXECUTADO");
    if (!d.empty() && d <= until) {
      *executed = FieldNumber(est, "EXECUTADO");
      *date = d;
      return true;
    }
  }
  return false;
}

// The executed share of a contracted value with two decimals; a contract
// without contracted value has executed no share of it.
std::string ExecutedShare(double executed, double contracted) {
  // The zero guard avoids a division by zero. Executed 2500 of contracted 10000 gives "25.00";
  // executed 2500 of contracted 0 gives "0.00".
  double share = contracted == 0 ? 0 : executed * 100 / contracted;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", share);
  return buf;
}

// Holds per-status counts and sums for statuses 1 to 8, stored at index status-1. One instance
// serves a modality and another serves the whole report.
struct Pairs {
  std::array<int, 8> count{};
  std::array<double, 8> value{};
  void Add(double status, double v) {
    // The stored status is truncated, so 2.9 counts as 2. Values below 1 or above 8 are dropped
    // and add to no total.
    int s = static_cast<int>(status);
    if (s < 1 || s > 8) return;
    ++count[s - 1];
    value[s - 1] += v;
  }
  // Writes one line per status that has processes, in status order. It then resets the whole
  // object, so the modality's Pairs starts empty for the next modality.
  void Lines(print::ReportContext& ctx) {
    for (int s = 1; s <= 8; ++s) {
      if (count[s - 1] == 0) continue;
      Line(ctx, 0, "",
           "TOTAL " + StatusWide(s) + ": R$ " +
               MoneyInFull(value[s - 1], "@E 99,999,999.99") + " EM " +
               Zeros(count[s - 1], 3) + " PROCESSO(S)");
    }
    *this = Pairs();
  }
  // The rows Lines writes.
  int Rows() const {
    // Counts the statuses with at least one process. With counts {2,0,1,0,0,0,0,0} this gives 2,
    // the same number of lines Lines would write. It must therefore be read before Lines resets
    // the counts.
    int rows = 0;
    for (int c : count) rows += c > 0 ? 1 : 0;
    return rows;
  }
};

// One run of the printed audit report: the page protocol, the per-status
// totals of the modality and of the report, and the process lines.
class AudiPrint {
 public:
  // The members are declared with ctx_ before nmaxprow_ and nmaxprow_ before run_. So ctx_ exists
  // when MaxProw is read, and run_ receives the finished page length minus 5 together with the
  // Header callback.
  AudiPrint(int kind, const AudiOptions& o)
      : kind_(kind), o_(o), nmaxprow_(ctx_.MaxProw()),
        run_{ctx_, [this] { Header(); }, nmaxprow_ - 5} {}

  // PRO's current process: its modality heading when the modality changes,
  // its lines, and its place in the totals.
  void Process() {
    // Checks the page before each block so that no block starts below the limit.
    PastLimit();
    const std::string modality = FieldText(pro_, "MODALIDADE");
    // Reserves room for the modality heading (plus the totals of the modality that ends) and the
    // process title. This way a heading is never left alone at a page's foot.
    Room(ModalityRows(modality) + 1);
    ModalityChange(modality);
    ProcessTitle(ctx_);
    PastLimit();
    AdministrativeLine();
    EstimateLine();
    PastLimit();
    StartLine();
    PastLimit();
    run_.Justification(", CPF: ");
    PastLimit();
    double status = FieldNumber(pro_, "TRESULTADO");
    std::string key = ProcessKey(pro_);
    double value = 0;
    // Only concluded processes (status 1) that have winners list winners and participants; their
    // summed contracted value replaces the estimate.
    if (status == 1 && HasWinners(key)) {
      // Direct contractings (DISP) label their rows "ITEM", and every other modality labels them
      // "LOTE".
      std::string word = Kind4(pro_) == "DISP" ? "ITEM" : "LOTE";
      value = WinnerLines(key, word);
      ParticipantLines(key, word);
    }
    // The progress entry is added only when the in-progress option is on and the process has
    // status 6.
    if (o_.lplic && status == 6) NewestEntry(key);
    // For example, a status-1 process with winners of 3000 and 2000 adds 5000 to status 1. A
    // status-3 process estimated at 8000 adds 8000 to status 3, in both the modality totals and
    // the report totals.
    double v = status == 1 ? value : FieldNumber(pro_, "ESTIMADO");
    mod_pairs_.Add(status, v);
    report_pairs_.Add(status, v);
    ++mod_count_;
    ++count_;
  }

  // The last modality's totals, the report's, the note and the footer;
  // then the closing call.
  void Finish() {
    // Reserves every row written below in one go. For example, a modality of 3 processes over two
    // statuses needs 2+2 rows, a report of 10 processes over three statuses needs 2+3, and the
    // note adds 1: 10 rows in all.
    Room((mod_count_ > 0 ? 2 + mod_pairs_.Rows() : 0) +
         (count_ > 0 ? 2 + report_pairs_.Rows() : 0) + (o_.lpctr ? 1 : 0));
    if (mod_count_ > 0) {
      ctx_.Advance();
      ModalityTotals();
    }
    if (count_ > 0) {
      ctx_.Advance();
      Line(ctx_, 0, "",
           "TOTAL DE " + Zeros(count_, 3) + " " + Cp(KindTitle(kind_)));
      report_pairs_.Lines(ctx_);
    }
    if (o_.lpctr)
      Line(ctx_, 0, "",
           "NOTA: Só o processo que tem contrato, mostra o estágio de sua "
           "execução."_cp);
    // The last page's footer adds the closing mark to the page number. Earlier pages get their
    // footer from Header.
    ctx_.SayAt(nmaxprow_, 0,
               "[20CPI]Página "_cp + Whole(ctx_.npag()) +
                   "-FINAL DO RELATÓRIO"_cp);
    (void)ctx_.Close();
  }

 private:
  // CABAUDI: the note and the footer of the page that ends, the letterhead
  // and the title with the period.
  void Header() {
    // No page has ended yet on the first call, while npag is still 0. Every later call writes the
    // note and page number at the foot of the page that ends, before the counters move to the new
    // page.
    if (ctx_.npag() > 0) {
      ctx_.SayAt(
          nmaxprow_ - 1, 0,
          Cp("*NOTA: Na linha do \"Vencedor\", temos: item/lote, valor, "
             "empresa, CNPJ, ordem de contratação, contrato, assinatura e "
             "vigência, estágio de execução do contrato."));
      ctx_.SayAt(nmaxprow_, 0, "[20CPI]Página "_cp + Whole(ctx_.npag()));
    }
    ctx_.set_ll(0);
    ctx_.set_npag(ctx_.npag() + 1);
    Cab(ctx_);
    Line(ctx_, 0, "[10CPI][COURIER]");
    const char* title =
        kind_ == 1   ? "[B]RELATÓRIO DE CONTRATAÇÕES DIRETAS REALIZADAS ENTRE "
        : kind_ == 2 ? "[B]RELATÓRIO DE LICITAÇÕES REALIZADAS ENTRE "
                     : "[B]RELATÓRIO DE LICITAÇÕES E CONTRATAÇÕES DIRETAS "
                       "REALIZADAS ENTRE ";
    // The bold mark opened inside the title string is closed after the period dates.
    Line(ctx_, 0, Cp(title) + Day(o_.ini) + " E " + Day(o_.fim) + "[\\B]");
    Line(ctx_, 0, "[20CPI]" + Emission());
    ctx_.Advance();
  }

  // Starts a new page through run_ when run_ reports the page full; otherwise it does nothing.
  void PastLimit() {
    if (run_.Full()) run_.header();
  }

  // Header unless `rows` more rows stay above the note at the page's foot.
  void Room(int rows) { run_.Room(rows, nmaxprow_ - 1); }

  // The rows ModalityChange writes for `modality`.
  int ModalityRows(const std::string& modality) const {
    // Example: a change of modality after one of 4 processes over two statuses needs 3 + 2 + 2 = 7
    // rows. This counts the Advance, the totals line and its 2 status lines, the Advance after
    // them, and the heading and font lines. A continuing modality needs none.
    if (!first_ && modality == cmodal_) return 0;
    return 3 + (mod_count_ > 0 ? 2 + mod_pairs_.Rows() : 0);
  }

  // Header, then the title and "Continuação", when the page is full inside
  // the winner or participant lines.
  void Continue() {
    // Repeats the process title with "Continuação" after the break. This keeps winner and
    // participant lines that spill onto a new page tied to their process.
    if (!run_.Full()) return;
    run_.header();
    ProcessTitle(ctx_);
    Line(ctx_, 0, "[I]Continuação[\\I]"_cp);
  }

  // At the first process and at every change of modality: the totals of
  // the modality that ends, then the heading of the new one.
  void ModalityChange(const std::string& modality) {
    // first_ forces the heading for the first process even when its modality equals the initial
    // empty cmodal_.
    if (!first_ && modality == cmodal_) return;
    ctx_.Advance();
    // The totals run before cmodal_ changes, because ModalityTotals names the modality that ends.
    if (mod_count_ > 0) {
      ModalityTotals();
      ctx_.Advance();
    }
    Line(ctx_, 0, "[10CPI][B]", modality, "[\\B]");
    Line(ctx_, 0, "[20CPI]");
    cmodal_ = modality;
    first_ = false;
  }

  // Pairs::Lines clears mod_pairs_ and mod_count_ is zeroed here, so each modality's totals start
  // from nothing.
  void ModalityTotals() {
    Line(ctx_, 0, "",
         "TOTAL DE " + Zeros(mod_count_, 3) + " PROCESSO(S) DE " +
             base::RightTrim(cmodal_));
    mod_pairs_.Lines(ctx_);
    mod_count_ = 0;
  }

  // "Processo administrativo nº ..., protocolo nº .... Setor interessado".
  void AdministrativeLine() {
    // A blank protocol leaves out the "protocolo nº" text, and a blank requester leaves out the
    // "Setor interessado" sentence.
    std::string protocolo = base::AllTrim(FieldText(pro_, "PROTOCOLO"));
    std::string req = base::AllTrim(FieldText(pro_, "REQUERENTE"));
    Line(ctx_, 5, "",
         "Processo administrativo nº "_cp +
             base::AllTrim(FieldText(pro_, "PROCESSO")) + ", " +
             (protocolo.empty() ? "." : "protocolo nº "_cp + protocolo + ".") +
             (req.empty() ? "" : " Setor interessado: " + req + "."));
  }

  // "Valor estimado R$ ..." with the budget resources that are set.
  void EstimateLine() {
    // The "Recurso orçamentário" heading appears only when at least one PI is set. When both are
    // set, they are joined by " e ".
    std::string pi = base::AllTrim(FieldText(pro_, "PI")),
                pipps = base::AllTrim(FieldText(pro_, "PIPPS"));
    std::string s = "Valor estimado R$ " +
                    base::AllTrim(PictureNumber(FieldNumber(pro_, "ESTIMADO"),
                                                "@E 999,999,999.99")) +
                    ".";
    if (!pi.empty() || !pipps.empty()) s += " Recurso orçamentário: "_cp;
    if (!pi.empty())
      s += "PI: " + pi + " / ND: " + base::AllTrim(FieldText(pro_, "ND"));
    if (!pi.empty() && !pipps.empty()) s += " e ";
    if (!pipps.empty())
      s += "PI: " + pipps + " / ND: " +
           base::AllTrim(FieldText(pro_, "NDPPS")) + ".";
    Line(ctx_, 5, "", s);
  }

  // "Início do processo licitatório: ...", with the status and result date.
  void StartLine() {
    // The status text is shown only for a non-zero status, and the result date is appended only
    // when it is set.
    double status = FieldNumber(pro_, "TRESULTADO");
    base::Date res = FieldDate(pro_, "DRESULTADO");
    Line(ctx_, 5, "",
         "Início do processo licitatório: "_cp +
             Day(FieldDate(pro_, "INICIO")) +
             (status != 0 ? ", SITUAÇÃO: "_cp + StatusText(status) : "") +
             (res.empty() ? "." : " " + Day(res) + "."));
  }

  // "Vencedor.....:" and a line for every winning row from item 001 on,
  // each with its contract's stage when asked; the contracted sum.
  double WinnerLines(const std::string& key, const std::string& word) {
    // Rows with item below 1 are participants and are skipped. A winning row with no contracted
    // value prints no winner line but can still print its contract's stage. The returned sum is
    // the process's status-1 value, and the listing stops early when Escaped() is true.
    double value = 0;
    Put(ctx_, 5, "Vencedor.....:");
    for (uint32_t r : Participants(key)) {
      if (Escaped()) break;
      (void)emp_->GoTo(r);
      if (FieldNumber(emp_, "ITEMLOTE") < 1) continue;
      Continue();
      double v = FieldNumber(emp_, "CONTRATADO");
      std::string vt = base::AllTrim(PictureNumber(v, "@E 999,999,999.99"));
      if (v != 0) WinnerLine(word, vt);
      // The stage of every contract of the process, also one whose row
      // carries no contracted value (its share is then 0).
      std::string ctr = FieldText(emp_, "CTR");
      if (o_.lpctr && !base::AllTrim(ctr).empty()) StageLine(ctr, v, vt);
      value += v;
    }
    return value;
  }

  // EMP's current winning row: item, value `vt`, company, CNPJ, order,
  // contract and validity.
  void WinnerLine(const std::string& word, const std::string& vt) {
    // The company name is cut to 20 characters before trimming. The order type and number appear
    // only when TIPO is set, and validity is written as "de X à Y" when both dates are set or "em
    // X" with only the start.
    std::string tipo = base::AllTrim(FieldText(emp_, "TIPO"));
    std::string ctr = FieldText(emp_, "CTR");
    base::Date ini = FieldDate(emp_, "VIGEINI"), fim = FieldDate(emp_, "VIGEFIM");
    std::string t =
        word + ": " + Zeros(FieldNumber(emp_, "ITEMLOTE"), 3) + ", R$ " + vt +
        ", " +
        base::AllTrim(CompanyName(FieldText(emp_, "CNPJ")).substr(0, 20)) +
        ", CNPJ " + Cnpj(FieldText(emp_, "CNPJ"));
    if (!tipo.empty())
      t += ", " + tipo + " " +
           PictureText(FieldText(emp_, "CONTRATO"), "@R 999/99");
    if (!base::AllTrim(ctr).empty())
      t += ", CTR " + PictureText(ctr, "@R 999/99");
    if (!ini.empty() && !fim.empty()) {
      t += " de " + Day(ini) + " à "_cp + Day(fim);
    } else if (!ini.empty()) {
      t += " em " + Day(ini);
    }
    Line(ctx_, 20, "", t);
  }

  // The contract's newest stage up to the period end: executed value (as
  // wide as the contracted value `vt`), date and share; or its absence.
  void StageLine(const std::string& ctr, double contracted,
                 const std::string& vt) {
    double executed = 0;
    base::Date when;
    // A stage whose executed value is zero is reported the same way as a missing stage.
    bool has = StageOf(ctr, o_.fim, &executed, &when) && executed != 0;
    std::string et = PictureNumber(has ? executed : 0, "@E 999,999,999.99");
    // The formatted executed value keeps only its rightmost characters, as many as the trimmed
    // contracted value has, so the two line up. For example, with vt "1.234,56" (8 characters)
    // only the last 8 characters of the padded executed value remain.
    if (et.size() > vt.size()) et = et.substr(et.size() - vt.size());
    std::string head = "CTR " + PictureText(ctr, "@R 999/99") + " R$ " + et;
    Line(ctx_, 20, "",
         has ? head + " executados até "_cp + Day(when) +
                   ". Estágio de Execução: "_cp +
                   ExecutedShare(executed, contracted) + "%"
             : head + " (sem informações sobre o estágio de execução)"_cp);
  }

  // "Participantes:": for a pregão every row without contracted value,
  // otherwise the item-000 rows.
  void ParticipantLines(const std::string& key, const std::string& word) {
    // The first pass collects the rows so that the "Participantes:" heading is printed only when
    // there is at least one. A pregão takes the rows without contracted value, with their item
    // when it is non-zero. Other modalities take the item-000 rows.
    bool pregao = Kind4(pro_) == "PREG";
    std::vector<uint32_t> listed;
    for (uint32_t r : Participants(key)) {
      (void)emp_->GoTo(r);
      bool take = pregao ? FieldNumber(emp_, "CONTRATADO") == 0
                         : FieldNumber(emp_, "ITEMLOTE") == 0;
      if (take) listed.push_back(r);
    }
    if (listed.empty()) return;
    Put(ctx_, 5, "Participantes:");
    for (uint32_t r : listed) {
      // The escape check applies only to pregão listings.
      if (pregao && Escaped()) break;
      (void)emp_->GoTo(r);
      // The page-full check before a row runs only for rows whose EMPRESA field is set.
      if (!base::AllTrim(FieldText(emp_, "EMPRESA")).empty()) Continue();
      int item = static_cast<int>(FieldNumber(emp_, "ITEMLOTE"));
      std::string t;
      if (pregao && item != 0) t = word + " " + Zeros(item, 3) + ", ";
      t += base::AllTrim(CompanyName(FieldText(emp_, "CNPJ"))) + ", CNPJ " +
           Cnpj(FieldText(emp_, "CNPJ")) + (pregao ? "." : "");
      Line(ctx_, 20, "", t);
    }
  }

  void NewestEntry(const std::string& key) {
    // Takes the last record Entries returns for the process and moves POS to it, since
    // ProgressEntry prints POS's current record.
    std::vector<uint32_t> entries = Entries(key);
    if (entries.empty()) return;
    (void)Area("POS")->GoTo(entries.back());
    ProgressEntry(ctx_);
  }

  const int kind_;
  // Held by reference, so the options must outlive the AudiPrint; PrintAudi's caller keeps them
  // for the whole run.
  const AudiOptions& o_;
  dbf::WorkArea* pro_ = Area("PRO");
  dbf::WorkArea* emp_ = Area("EMP");
  print::ReportContext ctx_{false};
  const int nmaxprow_;
  BlockRun run_;
  std::string cmodal_;
  bool first_ = true;
  // mod_count_ counts the current modality's processes and is zeroed by ModalityTotals; count_
  // counts the whole report.
  int mod_count_ = 0, count_ = 0;
  Pairs mod_pairs_, report_pairs_;
};

// Visits the processes in the order AudiProcesses gave, moving PRO to each before Process reads
// it. Finish runs once even with no processes, and then writes only the footer.
void PrintAudi(int kind, const AudiOptions& o,
               const std::vector<uint32_t>& procs) {
  AudiPrint report(kind, o);
  dbf::WorkArea* pro = Area("PRO");
  for (uint32_t rec : procs) {
    (void)pro->GoTo(rec);
    ui::Rodando();
    report.Process();
  }
  report.Finish();
}

// The audit model as a workbook: the realised processes of the kind.
void RltXls(int kind, const AudiOptions& o,
            const std::vector<uint32_t>& procs) {
  using sheet::CellStyle;
  using sheet::HAlign;
  using sheet::VAlign;
  // The sheet layout is the title at row 6, column heads at row 7 and data from row 8. Any kind
  // other than 1 gets the bid title here.
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* emp = Area("EMP");
  ui::MsgRoda("Preparando relatório... aguarde!"_cp);
  sheet::Sheet xs = ReportSheet("&C");
  InstitutionRows(xs, 0);
  xs.Text(6, 0,
          Cp(kind == 1 ? "RELATÓRIO DE CONTRATAÇÕES DIRETAS REALIZADAS ENTRE "
                       : "RELATÓRIO DE LICITAÇÕES REALIZADAS ENTRE ") +
              Day(o.ini) + " E " + Day(o.fim));
  xs.Range(6, 0, 6, 0, [](CellStyle& s) { Font(s, "Arial", 12, true); });
  // The stage column 8 exists only with the stage option; heads has nine entries, so every index
  // up to 8 is valid.
  const int last_col = o.lpctr ? 8 : 7;
  const char* heads[] = {
      kind == 1   ? "Modalidade e fundamento legal"
      : kind == 2 ? "Modalidade"
                  : "Modalidade (com fundamento legal, para dispensa e "
                    "inexigibilidade)",
      "N° processo",
      "N° licitação",
      "Objeto",
      "Valor",
      "Empresas participantes do certame",
      "Empresa Vencedora (e CNPJ)",
      "N° Contrato firmado",
      "Estágio de Execução do Objeto do contrato"};
  for (int c = 0; c <= last_col; ++c) {
    xs.Text(7, c, Cp(heads[c]));
    xs.Range(7, c, 7, c, [](CellStyle& s) {
      s.bold = true;
      s.v = VAlign::kCenter;
      s.wrap = true;
    });
  }
  auto centre = [](CellStyle& s) { s.h = HAlign::kCenter; };
  xs.Columns(1, 2, centre);
  xs.Columns(7, 8, centre);
  const double widths[] = {17, 7.5, 6.5, 25, 12, 27, 27, 6, 8};
  for (int c = 0; c < 9; ++c) xs.Width(c, widths[c]);
  // Centres the whole head row first, then sets columns 0 to 2 and 7 to 8 of it back to left.
  // Swapping the order would undo the left alignment.
  xs.Range(7, 0, 7, 8, centre);
  auto left = [](CellStyle& s) { s.h = HAlign::kLeft; };
  xs.Range(7, 0, 7, 2, left);
  xs.Range(7, 7, 7, 8, left);
  xs.Range(7, 0, 7, last_col,
           [](CellStyle& s) { s.left = s.right = s.top = s.bottom = true; });
  int row = 8;
  std::string cmodal;
  bool first = true;
  int count = 0;
  double sum = 0;
  // Captures row by reference, so each call writes to the row currently being filled.
  auto put = [&](int col, const std::string& text, bool wrap) {
    xs.Text(row, col, text);
    xs.Range(row, col, row, col, [wrap](CellStyle& s) {
      s.v = VAlign::kCenter;
      if (wrap) s.wrap = true;
    });
  };
  // Writes the italic total of the current modality with its sum and count, then moves to the next
  // row.
  auto total = [&] {
    xs.Text(row, 0,
            "TOTAL DE R$ " + base::AllTrim(MoneyInFull(sum, "@E 999,999,999.99")) +
                " EM " + Zeros(count, 3) + " PROCESSO(S) DE " + base::RightTrim(cmodal));
    xs.Range(row, 0, row, 0, [](CellStyle& s) { s.italic = true; });
    ++row;
  };
  for (uint32_t rec : procs) {
    (void)pro->GoTo(rec);
    // Only concluded processes (status 1) enter the workbook, so every count and sum covers them
    // alone.
    if (FieldNumber(pro, "TRESULTADO") != 1) continue;
    std::string modality = FieldText(pro, "MODALIDADE");
    // A new modality closes the previous one with its total and a blank row. It then writes the
    // bold modality row and restarts the count and sum.
    if (first || modality != cmodal) {
      if (count > 0) {
        total();
        ++row;
      }
      xs.Text(row, 0, base::AllTrim(modality));
      xs.Range(row, 0, row, 0, [](CellStyle& s) { s.bold = true; });
      ++row;
      cmodal = modality;
      count = 0;
      sum = 0;
      first = false;
    }
    std::string a = base::AllTrim(modality);
    std::string fulcro = base::AllTrim(FieldText(pro, "FULCRO"));
    // The legal basis, with the person who gave it and their CPF, is added only for direct
    // contractings whose FULCRO is set.
    if (Direct(pro) && !fulcro.empty())
      a += ". FUNDAMENTAÇÃO: "_cp + fulcro +
           ". FUNDAMENTADOR: " + base::AllTrim(FieldText(pro, "RESPNOME")) + ", CPF: " +
           PictureText(FieldText(pro, "RESPCPF"), "@R 999.999.999-99") + ".";
    put(0, a, true);
    put(1, base::AllTrim(FieldText(pro, "PROCESSO")), false);
    // For example, NUMERO 7, ANO "2026" and COMPL "A " give "007/2026A".
    put(2,
        Zeros(FieldNumber(pro, "NUMERO"), 3) + "/" + FieldText(pro, "ANO") +
            base::RightTrim(FieldText(pro, "COMPL")),
        false);
    put(3, base::AllTrim(FieldText(pro, "OBJETO")), true);
    // The letters are, in order, the value, participants, winner, contract and stage cells. Each
    // winning row overwrites the value and winner cells, so the cells show the last winner, while
    // sum adds every winner's value.
    std::string e, f, g, h, i;
    std::string key = ProcessKey(pro);
    if (HasWinners(key)) {
      bool pregao = Kind4(pro) == "PREG";
      std::string word = pregao ? "LOTE" : "ITEM";
      for (uint32_t r : Participants(key)) {
        (void)emp->GoTo(r);
        double item = FieldNumber(emp, "ITEMLOTE");
        double v = FieldNumber(emp, "CONTRATADO");
        std::string who = base::AllTrim(CompanyName(FieldText(emp, "CNPJ"))) + " (" +
                          Cnpj(FieldText(emp, "CNPJ")) + ")";
        if (item >= 1 && v != 0) {
          e = "R$ " + base::AllTrim(PictureNumber(v, "@E 999,999,999.99"));
          g = who;
          sum += v;
        }
        // Contract and stage of the process's last contract row (a row
        // without contracted value has executed no share of it).
        std::string ctr = FieldText(emp, "CTR");
        // The contract and stage cells come from the last row with item 1 or more that has either
        // a contracted value or a contract number.
        if (item >= 1 && (v != 0 || !base::AllTrim(ctr).empty())) {
          h = base::AllTrim(ctr).empty() ? "" : PictureText(ctr, "@R 999/99");
          i.clear();
          if (o.lpctr && !base::AllTrim(ctr).empty()) {
            double executed = 0;
            base::Date when;
            // A contract without a stage shows "R$ 0,00 0.00%" rather than an empty cell.
            if (!StageOf(ctr, o.fim, &executed, &when)) executed = 0;
            i = "R$ " + base::AllTrim(PictureNumber(executed, "@E 999,999,999.99")) +
                " " + ExecutedShare(executed, v) + "%";
          }
        }
        // Uses the same participant rule as the printed report: no contracted value for a pregão,
        // otherwise item 000.
        bool participant = pregao ? v == 0 : item == 0;
        if (participant) {
          if (!f.empty()) f += "; ";
          if (pregao && item != 0) f += word + " " + Zeros(item, 3) + ", ";
          f += who;
        }
      }
    }
    put(4, e, false);
    put(5, f, true);
    put(6, g, true);
    put(7, h, false);
    if (o.lpctr) put(8, i, true);
    ++count;
    ++row;
  }
  // The last modality's total is written only when it had processes, and the note follows after a
  // blank row.
  if (count > 0) total();
  if (o.lpctr) {
    ++row;
    xs.Text(
        row, 0,
        "NOTA: Só o processo que tem contrato, mostra o estágio de sua execução."_cp);
  }
  (void)ShowWorkbook(xs);
}

// When any table fails to open, RltAudiFor returns without reporting anything.
bool OpenAudiTables() {
  return OpenTables({{"ESTAGIO", "EST"},
                     {"POSICAO", "POS"},
                     {"PROCESSO", "PRO"},
                     {"EMPRESAS", "EMP"},
                     {"CADASTRO", "CRC"},
                     {"UNIDADE", "UG"}});
}

}  // namespace

void RltAudiFor(int kind, const AudiOptions& options) {
  // An out-of-range kind falls back to direct contractings: 0 or 7 both become 1.
  if (kind < 1 || kind > 3) kind = 1;
  if (!OpenAudiTables()) return;
  std::vector<uint32_t> procs = AudiProcesses(kind, options);
  if (options.lxls) {
    RltXls(kind, options, procs);
    return;
  }
  PrintAudi(kind, options, procs);
}

namespace {
bool AudiForm(int kind, AudiOptions* out);
}  // namespace

// The form and the printed report run while `saved` is in scope. The workbook run happens after
// the scope has closed.
void RltAudi(int kind) {
  if (kind < 1 || kind > 3) kind = 1;
  AudiOptions o;
  {
    ScreenKeeper saved;
    if (!AudiForm(kind, &o)) return;
    if (!o.lxls) {
      RltAudiFor(kind, o);
      return;
    }
  }
  // The workbook is named on the message bar of the restored screen.
  RltAudiFor(kind, o);
}

namespace {

bool AudiForm(int kind, AudiOptions* out) {
  term::Screen& s = term::TheScreen();
  auto& names = expr::Interpreter::Get().names();
  // Sets the default period to the whole working year, so XANO "2026" gives 01/01/2026 to
  // 31/12/2026.
  int year = std::atoi(names.Text("XANO").c_str());
  std::string title = Cp("RELATÓRIO DE ") + Cp(KindTitle(kind));
  std::string colour = s.GetColor();
  s.SetColor("W+/W,W/N");
  s.Clear(2, 0, 22, s.MaxCol());
  s.Clear(1, 0, 1, s.MaxCol());
  // Centres the title on 80 columns; a 40-character title starts at column 20.
  int col = std::max(0, (80 - static_cast<int>(title.size())) / 2);
  s.SayColour(1, col, title, "N/W+*");
  ui::Win(2, 0, 5, 79, Cp("PERÍODO A RELATAR"));
  Value ini = Value::FromDate(base::Date::FromYmd(year, 1, 1));
  Value fim = Value::FromDate(base::Date::FromYmd(year, 12, 31));
  Value lplic = Value::Logical(false), lpctr = Value::Logical(false),
        lxls = Value::Logical(false);
  {
    // The dates and the three check boxes are bound to local Values that tui::Read edits in place.
    // The gets belong to this scope.
    tui::SavedGets gets;
    s.Say(3, 2, "Data inicial:");
    tui::Get g1(3, 16, tui::BindValue(&ini));
    g1.SetHint(
        Cp("Marco inicial, corresponde a data do início ou resultado do "
           "processo.  "));
    tui::AddGet(std::move(g1));
    s.Say(4, 2, "Data final..:");
    tui::Get g2(4, 16, tui::BindValue(&fim));
    g2.SetHint(
        Cp("Marco final, corresponde a data do início ou resultado do "
           "processo.    "));
    tui::AddGet(std::move(g2));
    ui::Win(6, 0, 14, 79, Cp("OPÇÕES"));
    struct Box {
      int row;
      Value* value;
      const char* caption;
      const char* hint;
    } boxes[] = {
        {7, &lplic, "Incluir situação das &licitações 'em andamento'.",
         "Relata a situação atual de todas as licitações em andamento"},
        {8, &lpctr, "Incluir situação do estágio da execução do &contrato.",
         "Relata quanto foi pago de cada contrato."},
        {9, &lxls, "Modelo do CGU em planilha do &Excel.",
         "Faz o relatório no Excel no modelo do CGU automaticamente."}};
    for (const Box& b : boxes) {
      tui::CheckBoxDef def;
      def.caption = Cp(b.caption);
      def.style = "[X ]";
      def.colours = "W+/N,W+/N,W+/W,W+/N";
      tui::Get g(b.row, 2, tui::BindValue(b.value));
      g.SetCheckBox(def);
      g.SetHint(Cp(b.hint));
      tui::AddGet(std::move(g));
    }
    s.Say(11, 2, Cp("<ESPAÇO> para marcar o que deseja incluir no relatório."));
    s.Say(12, 2, "<ENTER> para continuar.");
    s.Say(13, 2, "<ESC> para cancelar.");
    tui::ReadOptions options;
    options.hint_row = s.MaxRow();
    options.hint_colour = "W+/BG";
    tui::Read(options);
  }
  s.SetColor(colour);
  // Escape as the last key cancels the report, and `out` is left unchanged.
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) return false;
  AudiOptions& o = *out;
  // A value that is not a date becomes an empty Date, and a value that is not logical becomes
  // false.
  o.ini = ini.is_date() ? ini.date() : base::Date();
  o.fim = fim.is_date() ? fim.date() : base::Date();
  o.lplic = lplic.is_logical() && lplic.logical();
  o.lpctr = lpctr.is_logical() && lpctr.logical();
  o.lxls = lxls.is_logical() && lxls.logical();
  // Centres the waiting message on the last screen row, where it stays while the report is
  // prepared.
  std::string msg = Cp("Preparando relatório... aguarde!");
  s.SayColour(s.MaxRow(),
              std::max(0, (s.MaxCol() + 1 - static_cast<int>(msg.size())) / 2),
              msg, "W+/BG");
  return true;
}

}  // namespace

}  // namespace vendarim::reports
