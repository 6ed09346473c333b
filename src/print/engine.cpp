#include "print/engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/clock.h"
#include "base/text.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "os/environment.h"
#include "os/files.h"
#include "os/process.h"
#include "page/page_document.h"
#include "page/print_job.h"
#include "print/engine_pipeline.h"
#include "print/engine_render.h"
#include "print/engine_spool.h"
#include "print/markup.h"
#include "print/report_files.h"
#include "print/temp_folder.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "ui/paths.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using expr::Args;
using expr::Value;

std::optional<DotMatrixDirection>& PendingDirection() {
  static std::optional<DotMatrixDirection> direction;
  return direction;
}

expr::Names& TheNames() { return expr::Interpreter::Get().names(); }

std::string Upper(std::string_view s) { return base::Upper(s); }

// Writes `bytes` to `path` and flushes them to the device; 0, or the errno
// of the step that failed, which *step names.
int WriteBytes(const std::string& path, std::string_view bytes, bool create,
               const char** step) {
  const int flags = O_WRONLY | O_CLOEXEC | (create ? O_TRUNC : 0);
  *step = "open";
  const int fd = open(path.c_str(), flags);
  if (fd < 0) return errno;
  *step = "write";
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      return err;
    }
    done += static_cast<size_t>(n);
  }
  *step = "sync";
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int err = errno;
    close(fd);
    return err;
  }
  *step = "close";
  if (close(fd) != 0) return errno;
  return 0;
}

Status WriteAll(const std::string& path, const std::string& bytes,
                bool create) {
  const char* step = "";
  const int err = WriteBytes(path, bytes, create, &step);
  if (err != 0) return ErrnoStatus(std::string(step) + " " + path, err);
  return Status::Ok();
}

bool HasDesktop() {
  return !os::GetEnv("DISPLAY").empty() ||
         !os::GetEnv("WAYLAND_DISPLAY").empty();
}

void Alert(const std::string& message) { tui::Alert(message); }

const char* kNoPrinter = "Nao existe impressora com o nome ";

// The progress window of a job.
class Progress {
 public:
  explicit Progress(bool shadow) {
    term::Screen& s = term::TheScreen();
    saved_ = s.SaveScreen();
    colour_ = s.GetColor();
    ui::TrJanela(16, 15, 18, 65, "W+/G", "", shadow);
  }
  ~Progress() {
    term::Screen& s = term::TheScreen();
    s.SetColor(colour_);
    s.RestoreScreen(saved_);
  }
  void Status(const std::string& text) {
    term::TheScreen().SayColour(17, 17, text, "W+/G");
  }
  void EmptyBar() {
    term::TheScreen().SayColour(17, 16, std::string(45, '\xb1'), "W+/G");
  }
  // Drawn only when the percentage or the bar changes: at most a hundred
  // drawings in a job, whatever its length.
  void Step(size_t record, size_t records) {
    if (records == 0) return;
    const int percent = static_cast<int>(std::lround(100.0 * record / records));
    const size_t filled = 45 * record / records;
    if (percent == shown_percent_ && filled == shown_filled_) return;
    shown_percent_ = percent;
    shown_filled_ = filled;
    char pct[16];
    std::snprintf(pct, sizeof pct, "%3d%%", percent);
    term::TheScreen().SayColour(17, 61, pct, "W+/G");
    term::TheScreen().SayColour(17, 16, std::string(filled, '\xdb'), "W+/G");
  }

 private:
  int shown_percent_ = -1;
  size_t shown_filled_ = 0;
  std::string saved_;
  std::string colour_;
};

// The escape row of the printer in PRINTER.DBF (work area PRN, current
// record).
EscapeRow EscapesOfCurrentRow() {
  EscapeRow row;
  dbf::WorkArea* prn = ui::TheWorkAreas().Find("PRN");
  if (!prn) return row;
  for (const char* field :
       {"DRAFT", "CARTA", "CONDON", "CONDOFF", "C10PP", "C12PP", "DWIDEON",
        "DWIDEOFF", "L6PP", "L8PP", "L12PP", "BOLDON", "BOLDOFF", "ITALON",
        "ITALOFF", "SUBSCRON", "SUBSCROFF"}) {
    auto v = prn->GetField(field);
    if (v.ok() && v->is_text()) row[field] = v->text();
  }
  return row;
}

std::string CutModelName(const std::string& name) {
  return base::AllTrim(name.substr(0, name.find('(')));
}

double PitchOf(const std::string& text) {
  std::string t = Upper(text);
  std::string digits;
  for (char c : t) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') digits += c;
  }
  const double v = digits.empty() ? 0 : std::atof(digits.c_str());
  return v == 0 ? 10 : v;
}

bool SettingsLandscape(const Value& settings) {
  if (!settings.is_array() || settings.array().size() < 2) return false;
  const Value& v = settings.array()[1];
  return v.is_logical() && v.logical();
}

// A dot-matrix job's bytes as a raw job for `printer`.
Status SendRawJob(const std::string& bytes, const std::string& printer,
                  int copies, const std::string& title) {
  VND_ASSIGN_OR_RETURN(std::string raw,
                       CreateFreshFile(TempFolder(), "USB", ".STM"));
  Status written = WriteAll(raw, bytes, true);
  if (!written.ok()) {
    (void)os::RemoveFile(raw);
    return written;
  }
  page::JobOptions options;
  options.copies = copies;
  auto job = page::SubmitJob(printer, raw, title, page::JobFormat::kRaw,
                             options);
  (void)os::RemoveFile(raw);  // the scheduler holds its own copy now
  return job.ok() ? Status::Ok() : job.status();
}

// A job that could not be handed over: a printer the system does not know,
// or one that does not take it.
void ShowJobFailure(const Status& status, const std::string& printer) {
  if (status.code() == StatusCode::kNotFound) {
    Alert(kNoPrinter + std::string("\"") + printer + "\"");
  } else {
    Alert("Falha ao iniciar documento.");
  }
}

}  // namespace

std::string PortFailureWords(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "a porta não existe neste computador."_cp;
    case EACCES:
    case EPERM:
    case EROFS:
      return "sem permissão para usar a porta."_cp;
    case EBUSY:
      return "a porta está em uso por outro programa."_cp;
    case EIO:
      return "a impressora não responde (desligada ou com erro)."_cp;
    case ENOSPC:
      return "a impressora está sem papel."_cp;
    case EAGAIN:
    case ETIMEDOUT:
      return "a impressora não respondeu a tempo."_cp;
    default:
      return "erro "_cp + std::to_string(err) + " ao escrever na porta."_cp;
  }
}

int WritePort(const std::string& port, std::string_view bytes) {
  const std::string device = ParallelDevice(port);
  if (device.empty()) return ENOENT;
  const char* step = "";
  return WriteBytes(device, bytes, false, &step);
}

void AlertPortUnavailable(const std::string& port, int err) {
  std::string name = Upper(port);
  name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
  Alert("Impressora "_cp + name + " indisponível: "_cp + PortFailureWords(err));
}

bool FindPrinterRow(const std::string& name, bool empty_matches_first) {
  const std::string table = ui::DataFile("PRINTER.DBF");
  if (!os::FileExists(table)) return false;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  if (!areas.Find("PRN")) {
    const int keep = areas.selected();
    dbf::UseOptions opts;
    if (!areas.Use(table, "PRN", opts).ok()) {
      areas.SelectNumber(keep);
      return false;
    }
    areas.SelectNumber(keep);
  }
  dbf::WorkArea* prn = areas.Find("PRN");
  if (!prn || !prn->GoTop().ok()) return false;
  // An empty name that matches nothing still walks the table, leaving PRN
  // at its end like any other miss.
  const bool can_match = !name.empty() || empty_matches_first;
  while (!prn->Eof()) {
    auto v = prn->GetField("IMPRESS");
    if (can_match && v.ok() && v->is_text() && v->text().starts_with(name)) {
      return true;
    }
    if (!prn->Skip(1).ok()) break;
  }
  return false;
}

std::vector<page::Destination> InstalledPrinters() {
  std::vector<page::Destination> out;
  page::Destination own;
  own.name = kScreenPdfPrinter;
  own.port = "PDF:";
  out.push_back(own);
  auto cups = page::ListDestinations();
  if (cups.ok()) {
    for (auto& d : *cups) out.push_back(std::move(d));
  }
  return out;
}

std::string DefaultPrinterName() {
  for (const auto& d : InstalledPrinters()) {
    if (d.is_default) return d.name;
  }
  return kScreenPdfPrinter;
}

void DirectDotMatrix(const DotMatrixDirection& direction) {
  PendingDirection() = direction;
}

std::string ParallelDevice(const std::string& port) {
  std::string p = Upper(base::AllTrim(port));
  if (p.rfind("LPT", 0) != 0) return "";
  std::string digits;
  for (size_t i = 3;
       i < p.size() && std::isdigit(static_cast<unsigned char>(p[i])); ++i)
    digits += p[i];
  const int n = digits.empty() ? 1 : std::atoi(digits.c_str());
  if (n < 1) return "";
  return "/dev/lp" + std::to_string(n - 1);
}

int MaxProwFor(const page::PrintableArea& area, bool landscape) {
  constexpr int kDpi = page::PageDocument::kDpi;
  const int paper = landscape ? area.width : area.length;
  const int top = landscape ? area.right : area.top;
  const int height = static_cast<int>(paper / 2540.0 * kDpi);
  const int offset = static_cast<int>(top / 2540.0 * kDpi);
  return (height - 2 * offset + 2) / (kDpi / 6) - 1;
}

page::PrintableArea OwnPdfArea() {
  page::PrintableArea area;  // A4
  // A sixth of an inch, the usual hardware margin of a laser printer.
  constexpr int kMargin = 423;
  area.top = area.bottom = area.left = area.right = kMargin;
  return area;
}

namespace {

std::string& OutputPrinter() {
  static std::string name;
  return name;
}

}  // namespace

void SetOutputPrinter(const std::string& name) { OutputPrinter() = name; }

int MaxProw(bool landscape, const std::string& printer) {
  std::string name = printer.empty() ? OutputPrinter() : printer;
  if (name.empty()) name = DefaultPrinterName();
  if (Upper(name) == kScreenPdfPrinter)
    return MaxProwFor(OwnPdfArea(), landscape);
  auto dest = page::FindDestination(name);
  return MaxProwFor(dest.ok() ? dest->area : page::PrintableArea(), landscape);
}

namespace {

constexpr double kNoteSeconds = 8;

}  // namespace

std::vector<std::string> NoteRows(std::string_view text, int width) {
  std::vector<std::string> rows;
  const size_t w = static_cast<size_t>(std::max(1, width));
  while (text.size() > w) {
    // A row ends after the last "/" that fits, or at the last blank that
    // fits (the blank is dropped), whichever comes later; a text with
    // neither is cut at the width.
    const size_t slash = text.substr(0, w).find_last_of('/');
    const size_t blank = text.substr(0, w + 1).find_last_of(' ');
    size_t length = w, skip = w;
    if (blank != std::string_view::npos && blank > 0 &&
        (slash == std::string_view::npos || blank > slash)) {
      length = blank;
      skip = blank + 1;
    } else if (slash != std::string_view::npos) {
      length = skip = slash + 1;
    }
    rows.emplace_back(text.substr(0, length));
    text.remove_prefix(skip);
  }
  rows.emplace_back(text);
  return rows;
}

namespace {

// Where a job goes: a graphic printer by name, or a dot-matrix printer.
struct JobPrinter {
  std::string name;
  std::optional<DotMatrixDirection> dot;
};

// How a job ended, for the caller: what the message bar shows, and the
// own PDF that no viewer could show (the caller may show the report
// another way; the file is then the caller's).
struct JobOutcome {
  std::string note;
  std::string unshown_pdf;
};

// The printer a switch "/P:name" names. Null (after the alert) when no
// printer has that name.
std::optional<JobPrinter> NamedPrinter(const PrintCall& call) {
  const std::string wanted = call.switch_text.substr(3);
  const auto list = InstalledPrinters();
  const page::Destination* found = nullptr;
  for (const auto& d : list) {
    if (Upper(d.name) == Upper(wanted)) {
      found = &d;
      break;
    }
  }
  if (!found) {
    Alert(kNoPrinter + std::string("\"") + wanted + "\"");
    return std::nullopt;
  }
  JobPrinter printer{found->name, std::nullopt};
  const std::string port = found->port.substr(0, 4);
  if (call.mode == 4 && Upper(port).rfind("LPT", 0) == 0 &&
      FindPrinterRow(CutModelName(printer.name),
                     /*empty_matches_first=*/false)) {
    // "LPT" in capitals goes straight to the port; any other spelling
    // becomes a raw job for the printer.
    printer.dot =
        DotMatrixDirection{port.rfind("LPT", 0) == 0 ? port : "", printer.name};
    if (printer.dot->port.empty())
      TheNames().SetPublic("NOMEXXX", Value::Text(printer.name));
  }
  return printer;
}

// The printer the printer choice gives; null when the user gave up.
std::optional<JobPrinter> ChosenPrinter(const PrintCall& call) {
  JobPrinter printer{DefaultPrinterName(), std::nullopt};
  const expr::Registry& registry = expr::Interpreter::Get().registry();
  if (!registry.Contains("TROCAPRN")) return printer;
  std::vector<Value> args = {Value::Number(call.mode)};
  auto chosen = registry.Call("TROCAPRN", args);
  const std::string name =
      chosen.ok() && chosen->is_text() ? chosen->text() : "-1";
  if (name == "-1") return std::nullopt;
  if (name == "TXT") {
    printer.dot = PendingDirection().value_or(
        DotMatrixDirection{"", TheNames().Text("NOMEXXX")});
  } else {
    printer.name = name;
  }
  return printer;
}

std::optional<JobPrinter> ChoosePrinter(const PrintCall& call) {
  PendingDirection().reset();
  if (Upper(call.switch_text).rfind("/P:", 0) == 0 &&
      call.switch_text.size() > 3)
    return NamedPrinter(call);
  return ChosenPrinter(call);
}

JobSetup SetupOf(const PrintCall& call, const SpoolSettings& settings) {
  JobSetup setup;
  setup.pitch = settings.pitch ? *settings.pitch : PitchOf(call.pitch);
  if (settings.margins) {
    setup.top_lines = settings.margins->top;
    setup.margins = *settings.margins;
  }
  setup.quality = settings.quality;
  return setup;
}

void PrintDotMatrix(SpoolFile& spool, const JobSetup& setup,
                    const DotMatrixDirection& dot, int copies,
                    const std::string& title, const ProgressFn& step) {
  const std::string bytes =
      RenderDotMatrix(spool, setup, EscapesOfCurrentRow(), step);
  // Straight to a port, the port is what fails, not the printer.
  if (!ParallelDevice(dot.port).empty()) {
    const int err = WritePort(dot.port, bytes);
    if (err != 0) AlertPortUnavailable(dot.port, err);
    return;
  }
  Status sent = SendRawJob(bytes, dot.printer, copies, title);
  if (!sent.ok()) ShowJobFailure(sent, dot.printer);
}

// The printable area of a graphic printer; null (after the alert) when
// the printer is missing or does not take jobs.
std::optional<page::PrintableArea> AreaOf(const std::string& printer) {
  if (Upper(printer) == kScreenPdfPrinter) return OwnPdfArea();
  auto dest = page::FindDestination(printer);
  if (!dest.ok()) {
    ShowJobFailure(dest.status(), printer);
    return std::nullopt;
  }
  if (dest->paused || !dest->accepting) {
    ShowJobFailure(Unavailable("paused"), printer);
    return std::nullopt;
  }
  return dest->area;
}

// Draws the job into the PDF file at `path`; false (after the alert) when
// it could not be written.
bool DrawPdf(SpoolFile& spool, const JobSetup& setup,
             const page::PrintableArea& area, bool landscape,
             const std::string& path, const ProgressFn& step,
             GraphicResult* result) {
  auto doc = page::PageDocument::Create(path, area, landscape);
  if (doc.ok()) {
    const AlertFn alert = [](const std::string& m) { Alert(m); };
    *result = RenderGraphic(spool, setup, landscape, **doc, alert, step);
    if ((*doc)->Finish().ok()) return true;
  }
  Alert("Falha ao iniciar documento.");
  return false;
}

// A job on the own "PDF" destination: the report is kept in the reports
// folder under its title and the time (print/report_files.h) and shown with
// the desktop's viewer; when none shows it, the note names the file.
void KeepOwnPdf(SpoolFile& spool, const JobSetup& setup,
                const page::PrintableArea& area, bool landscape,
                const std::string& spool_path, const ProgressFn& step,
                JobOutcome* outcome) {
  // An empty report is not kept as a blank page.
  if (!SpoolHasText(spool_path)) {
    outcome->note = "Relatório vazio, não há dados."_cp;
    return;
  }
  const std::string title =
      DeclaredTitle().empty() ? ReportTitle(spool_path) : DeclaredTitle();
  auto file =
      ReportFile::Create(ReportFileStem(title, base::Clock::Now()));
  if (!file.ok()) {
    Alert("Falha ao iniciar documento.");
    return;
  }
  GraphicResult result;
  if (!DrawPdf(spool, setup, area, landscape, file->path(), step, &result)) {
    file->Discard();
    return;
  }
  auto kept = file->Publish();
  if (!kept.ok()) {
    file->Discard();
    Alert("Falha ao iniciar documento.");
    return;
  }
  if (HasDesktop() && os::OpenDocument(*kept).ok()) return;
  outcome->note = "Relatório gravado em "_cp + *kept;
  outcome->unshown_pdf = *kept;
}

void PrintGraphic(SpoolFile& spool, const JobSetup& setup,
                  const std::string& printer, const SpoolSettings& settings,
                  bool landscape, const std::string& title,
                  Progress& progress, const ProgressFn& step,
                  JobOutcome* outcome) {
  std::optional<page::PrintableArea> area = AreaOf(printer);
  if (!area) return;
  page::JobOptions options;
  options.copies = settings.copies;
  options.quality = settings.quality;
  if (settings.paper_code) {
    page::PrintableArea paper = *area;
    if (page::PaperFromCode(*settings.paper_code, &paper)) {
      area->width = paper.width;
      area->length = paper.length;
      options.media = paper.media;
    }
  }
  progress.Status("Criando arquivo temporário..."_cp);
  if (Upper(printer) == kScreenPdfPrinter) {
    KeepOwnPdf(spool, setup, *area, landscape, title, step, outcome);
    return;
  }
  GraphicResult result;
  auto pdf = CreateFreshFile(TempFolder(), "PDF", ".PDF");
  if (!pdf.ok()) {
    Alert("Falha ao iniciar documento.");
    return;
  }
  if (!DrawPdf(spool, setup, *area, landscape, *pdf, step, &result)) {
    (void)os::RemoveFile(*pdf);
    return;
  }
  options.sides = result.sides;
  auto submitted =
      page::SubmitJob(printer, *pdf, title, page::JobFormat::kPdf, options);
  (void)os::RemoveFile(*pdf);
  if (!submitted.ok()) ShowJobFailure(submitted.status(), printer);
}

// One job inside its progress window.
JobOutcome RunJob(const PrintCall& call) {
  JobOutcome outcome;
  Progress progress(TheNames().Logical("LSOMBRA"));
  progress.Status("Preparando tratamento de colunas...");
  auto spool = SpoolFile::Open(call.file);
  if (!spool.ok()) {
    Alert("Falha ao iniciar documento.");
    return outcome;
  }
  progress.Status("Tratando colunas...                ");
  progress.Status("Lendo configuraçoes do relatório..."_cp);
  const SpoolSettings settings = ParseSettingsLine((*spool)->settings_text());
  const bool landscape = SettingsLandscape(call.settings) || settings.landscape;
  const std::optional<JobPrinter> printer = ChoosePrinter(call);
  if (!printer) return outcome;  // this output is dropped; the program goes on
  const JobSetup setup = SetupOf(call, settings);
  progress.EmptyBar();
  TheNames().SetPublic("LL", Value::Number(0));
  const ProgressFn step = [&progress](size_t done, size_t all) {
    progress.Step(done, all);
  };
  if (printer->dot) {
    PrintDotMatrix(**spool, setup, *printer->dot, settings.copies, call.file,
                   step);
  } else {
    PrintGraphic(**spool, setup, printer->name, settings, landscape,
                 call.file, progress, step, &outcome);
  }
  return outcome;
}

// The note of a job on the message bar: the caller's screen takes the bar
// back at once, so the clerk gets a key press or a few seconds to read it.
// A note longer than the bar (a report's path) runs on over the rows above
// it for as long as it is held; the rows it covered are given back after.
void ShowNote(const std::string& note) {
  if (note.empty()) return;
  term::Screen& s = term::TheScreen();
  const std::vector<std::string> rows = NoteRows(note, s.Cols());
  if (rows.size() <= 1) {
    ui::HoldMessage(note, kNoteSeconds);
    return;
  }
  const int top = s.MaxRow() + 1 - static_cast<int>(rows.size());
  const std::string under = s.SaveRegion(top, 0, s.MaxRow(), s.MaxCol());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string row = rows[i];
    row.resize(static_cast<size_t>(s.Cols()), ' ');
    s.SayColour(top + static_cast<int>(i), 0, row, "W+/BG");
  }
  (void)ui::PeekKey(kNoteSeconds);
  s.RestoreRegion(top, 0, s.MaxRow(), s.MaxCol(), under);
}

// LERTEXTO with the spool file and the list it prints from.
bool ShowInViewer(const PrintCall& c) {
  const expr::Registry& registry = expr::Interpreter::Get().registry();
  if (!registry.Contains("LERTEXTO")) return false;
  std::vector<Value> args = {
      Value::Text(c.file),
      Value::ArrayOf({Value::Text(c.file), Value::Text(c.switch_text),
                      Value::Number(c.mode), Value::Text(c.pitch),
                      c.settings})};
  (void)registry.Call("LERTEXTO", args);
  return true;
}

}  // namespace

void ImpTxt(const PrintCall& call) { ShowNote(RunJob(call).note); }

void Dorva(const PrintCall& call, int rows, int cols) {
  expr::Names& names = TheNames();
  names.SetPublic("LSOMBRA", Value::Logical(true));
  if (!names.Exists("NOMEXXX")) names.SetPublic("NOMEXXX", Value::Text(""));
  std::vector<Value> table;
  for (const TokenRow& r : TokenTable()) {
    std::string escapes;
    for (auto f : r.escapes)
      escapes += (escapes.empty() ? "" : "+") + std::string(f);
    table.push_back(Value::ArrayOf({Value::Text(std::string(r.text)),
                                    Value::Number(static_cast<int>(r.action)),
                                    Value::Text(escapes)}));
  }
  names.SetPublic("AESTILO", Value::ArrayOf(std::move(table)));
  std::string charset = os::GetEnv("STDCHARSET");
  names.SetPublic("CSTDCHAR", Value::Text(charset.empty() ? "255" : charset));
  if (rows > 0) {
    term::Screen& s = term::TheScreen();
    const int want_cols = cols > 0 ? cols : 80;
    if (s.Rows() != rows || s.Cols() != want_cols)
      (void)s.SetMode(rows, want_cols);
  }
  PrintCall c = call;
  if (c.pitch.empty()) c.pitch = "/10CPI";
  const bool for_screen = TheNames().Number("NSAIDA") == 1;
  const bool own_pdf = Upper(c.switch_text) == "/P:" + std::string(kScreenPdfPrinter);
  if (for_screen && own_pdf && !HasDesktop() && ShowInViewer(c)) {
    // Nothing could show a PDF: the text viewer shows the report, as when
    // no PDF destination exists, and no PDF is drawn that nobody would see.
  } else if (Upper(c.switch_text).rfind("/P", 0) == 0) {
    const JobOutcome outcome = RunJob(c);
    // A report meant for the screen (output 1 of the front end) whose PDF no
    // viewer could show is shown in the text viewer, as when no PDF
    // destination exists; a report sent to a printer that turned out to be
    // the own PDF keeps its file and names it.
    if (outcome.unshown_pdf.empty() || !for_screen || !ShowInViewer(c)) {
      ShowNote(outcome.note);
    } else {
      (void)os::RemoveFile(outcome.unshown_pdf);
    }
  } else {
    (void)ShowInViewer(c);
  }
  (void)os::RemoveFile(call.file);
}

void RegisterPrintEngine(expr::Registry& registry) {
  auto text_or_number = [](Args a, size_t i, const std::string& fallback) {
    const Value& v = expr::Arg(a, i);
    if (v.is_text()) return v.text();
    if (v.is_number()) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", v.number());
      return std::string(buf);
    }
    return fallback;
  };
  auto number_of = [](Args a, size_t i) {
    const Value& v = expr::Arg(a, i);
    if (v.is_number()) return static_cast<int>(v.number());
    if (v.is_text()) return std::atoi(v.text().c_str());
    return 0;
  };
  registry.Register("DORVA", [=](Args a) -> Result<Value> {
    PrintCall c;
    c.file = ui::ArgText(a, 0);
    c.switch_text = ui::ArgText(a, 1);
    const int mode = number_of(a, 2);
    c.mode = mode == 0 ? 4 : mode;
    c.pitch = text_or_number(a, 3, "/10CPI");
    c.settings = expr::Arg(a, 4);
    Dorva(c, number_of(a, 8), number_of(a, 9));
    return Value();
  });
  registry.Register("IMP_TXT", [=](Args a) -> Result<Value> {
    PrintCall c;
    c.file = ui::ArgText(a, 0);
    c.switch_text = ui::ArgText(a, 1);
    c.mode = number_of(a, 2);
    c.pitch = text_or_number(a, 5, "/10CPI");
    c.settings = expr::Arg(a, 6);
    ImpTxt(c);
    return Value();
  });
  registry.Register("MAXPROW", [](Args a) -> Result<Value> {
    const int rows = MaxProw(ui::ArgLogical(a, 0), ui::ArgText(a, 1));
    TheNames().SetPublic("NMAXPROW", Value::Number(rows));
    return Value::Number(rows);
  });
}

}  // namespace vendarim::print
