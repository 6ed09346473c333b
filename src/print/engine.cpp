#include "print/engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/text.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "os/environment.h"
#include "os/files.h"
#include "os/process.h"
#include "os/random.h"
#include "page/page_document.h"
#include "page/print_job.h"
#include "print/engine_pipeline.h"
#include "print/engine_render.h"
#include "print/markup.h"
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

// Creates a file that did not exist, under a fresh random name in `folder`;
// the name is the caller's until it deletes the file.
Result<std::string> CreateExclusive(const std::string& folder,
                                    const std::string& prefix,
                                    const std::string& suffix) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    VND_ASSIGN_OR_RETURN(std::string letters, os::RandomUpperLetters(8));
    const std::string path = os::JoinPath(folder, prefix + letters + suffix);
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) return ErrnoStatus("create " + path, errno);
  }
  return AlreadyExists("no free temporary name in " + folder);
}

Status WriteAll(const std::string& path, const std::string& bytes,
                bool create) {
  const int flags = O_WRONLY | O_CLOEXEC | (create ? O_TRUNC : 0);
  const int fd = open(path.c_str(), flags);
  if (fd < 0) return ErrnoStatus("open " + path, errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      return ErrnoStatus("write " + path, err);
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int err = errno;
    close(fd);
    return ErrnoStatus("sync " + path, err);
  }
  if (close(fd) != 0) return ErrnoStatus("close " + path, errno);
  return Status::Ok();
}

std::string TempFolder() {
  std::string t = TheNames().Text("XTEMP");
  if (t.empty()) t = ui::TheWorkAreas().temp_dir();
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  return t.empty() ? "." : t;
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
  void Step(size_t record, size_t records) {
    if (records == 0) return;
    char pct[16];
    std::snprintf(pct, sizeof pct, "%3d%%",
                  static_cast<int>(std::lround(100.0 * record / records)));
    term::TheScreen().SayColour(17, 61, pct, "W+/G");
    const size_t filled = 45 * record / records;
    term::TheScreen().SayColour(17, 16, std::string(filled, '\xdb'), "W+/G");
  }

 private:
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

Status SendDotMatrix(const std::string& bytes,
                     const DotMatrixDirection& direction, int copies,
                     const std::string& title) {
  const std::string device = ParallelDevice(direction.port);
  if (!device.empty()) return WriteAll(device, bytes, false);
  VND_ASSIGN_OR_RETURN(std::string raw,
                       CreateExclusive(TempFolder(), "USB", ".STM"));
  Status written = WriteAll(raw, bytes, true);
  if (!written.ok()) {
    (void)os::RemoveFile(raw);
    return written;
  }
  page::JobOptions options;
  options.copies = copies;
  auto job = page::SubmitJob(direction.printer, raw, title,
                             page::JobFormat::kRaw, options);
  (void)os::RemoveFile(raw);  // the scheduler holds its own copy now
  return job.ok() ? Status::Ok() : job.status();
}

void ShowJobFailure(const Status& status, const std::string& printer) {
  if (status.code() == StatusCode::kNotFound) {
    Alert(kNoPrinter + std::string("\"") + printer + "\"");
  } else {
    Alert("Falha ao iniciar documento.");
  }
}

}  // namespace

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

int MaxProw(bool landscape, const std::string& printer) {
  page::PrintableArea a4;
  const std::string name = printer.empty() ? DefaultPrinterName() : printer;
  if (Upper(name) != kScreenPdfPrinter) {
    auto dest = page::FindDestination(name);
    if (dest.ok() && dest->media_known) {
      a4.top = dest->area.top;
      a4.bottom = dest->area.bottom;
      a4.left = dest->area.left;
      a4.right = dest->area.right;
    }
  }
  return MaxProwFor(a4, landscape);
}

namespace {

constexpr double kNoteSeconds = 8;

// One job inside its progress window; `note` receives what the message bar
// shows once the window is gone.
void RunJob(const PrintCall& call, std::string* note) {
  expr::Names& names = TheNames();
  Progress progress(names.Logical("LSOMBRA"));
  progress.Status("Preparando tratamento de colunas...");

  std::ifstream in(call.file, std::ios::binary);
  const std::string spool((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  progress.Status("Tratando colunas...                ");
  const SplitSpool job = PrintLines(spool);
  progress.Status("Lendo configuraçoes do relatório..."_cp);
  const SpoolSettings settings = ParseSettingsLine(job.settings_text);
  bool landscape = SettingsLandscape(call.settings) || settings.landscape;

  // The printer.
  std::string printer = DefaultPrinterName();
  std::optional<DotMatrixDirection> dot;
  PendingDirection().reset();
  const std::string sw = Upper(call.switch_text);
  if (sw.rfind("/P:", 0) == 0 && call.switch_text.size() > 3) {
    const std::string wanted = call.switch_text.substr(3);
    const auto list = InstalledPrinters();
    const page::Destination* found = nullptr;
    for (const auto& d : list) {
      if (Upper(d.name) == Upper(wanted)) found = &d;
      if (found) break;
    }
    if (!found) {
      Alert(kNoPrinter + std::string("\"") + wanted + "\"");
      return;  // this output is dropped; the program goes on
    }
    printer = found->name;
    const std::string port = found->port.substr(0, 4);
    if (call.mode == 4 && Upper(port).rfind("LPT", 0) == 0 &&
        FindPrinterRow(CutModelName(printer), /*empty_matches_first=*/false)) {
      // "LPT" in capitals goes straight to the port; any other spelling
      // becomes a raw job for the printer.
      dot = DotMatrixDirection{port.rfind("LPT", 0) == 0 ? port : "", printer};
      if (dot->port.empty()) names.SetPublic("NOMEXXX", Value::Text(printer));
    }
  } else {
    const expr::Registry& registry = expr::Interpreter::Get().registry();
    if (registry.Contains("TROCAPRN")) {
      std::vector<Value> args = {Value::Number(call.mode)};
      auto chosen = registry.Call("TROCAPRN", args);
      const std::string name =
          chosen.ok() && chosen->is_text() ? chosen->text() : "-1";
      if (name == "-1") return;
      if (name == "TXT") {
        dot = PendingDirection().value_or(
            DotMatrixDirection{"", names.Text("NOMEXXX")});
      } else {
        printer = name;
      }
    }
  }

  const double pitch = settings.pitch ? *settings.pitch : PitchOf(call.pitch);
  JobSetup setup;
  setup.pitch = pitch;
  if (settings.margins) {
    setup.top_lines = settings.margins->top;
    setup.margins = *settings.margins;
  }
  setup.quality = settings.quality;
  progress.EmptyBar();
  names.SetPublic("LL", Value::Number(0));
  const std::string title = call.file;
  const ProgressFn step = [&progress](size_t done, size_t all) {
    progress.Step(done, all);
  };

  if (dot) {
    const std::string bytes =
        RenderDotMatrix(job.lines, setup, EscapesOfCurrentRow(), step);
    Status sent = SendDotMatrix(bytes, *dot, settings.copies, title);
    if (!sent.ok()) ShowJobFailure(sent, dot->printer);
    return;
  }

  // Graphic job.
  page::PrintableArea area;
  bool own_pdf = Upper(printer) == kScreenPdfPrinter;
  if (!own_pdf) {
    auto dest = page::FindDestination(printer);
    if (!dest.ok()) {
      ShowJobFailure(dest.status(), printer);
      return;
    }
    if (dest->paused || !dest->accepting) {
      ShowJobFailure(Unavailable("paused"), printer);
      return;
    }
    area = dest->area;
  }
  page::JobOptions options;
  options.copies = settings.copies;
  options.quality = settings.quality;
  if (settings.paper_code) {
    page::PrintableArea paper = area;
    if (page::PaperFromCode(*settings.paper_code, &paper)) {
      area.width = paper.width;
      area.length = paper.length;
      options.media = paper.media;
    }
  }
  progress.Status("Criando arquivo temporário..."_cp);
  auto pdf_path =
      CreateExclusive(TempFolder(), own_pdf ? "TEL" : "PDF", ".PDF");
  if (!pdf_path.ok()) {
    Alert("Falha ao iniciar documento.");
    return;
  }
  auto doc = page::PageDocument::Create(*pdf_path, area, landscape);
  if (!doc.ok()) {
    (void)os::RemoveFile(*pdf_path);
    Alert("Falha ao iniciar documento.");
    return;
  }
  const AlertFn alert = [](const std::string& m) { Alert(m); };
  const GraphicResult result =
      RenderGraphic(job.lines, setup, landscape, **doc, alert, step);
  Status finished = (*doc)->Finish();
  if (!finished.ok()) {
    (void)os::RemoveFile(*pdf_path);
    Alert("Falha ao iniciar documento.");
    return;
  }
  if (own_pdf) {
    if (HasDesktop() && os::OpenDocument(*pdf_path).ok()) return;
    *note = "Relatório gravado em "_cp + *pdf_path;
    return;
  }
  options.sides = result.sides;
  auto submitted = page::SubmitJob(printer, *pdf_path, title,
                                   page::JobFormat::kPdf, options);
  (void)os::RemoveFile(*pdf_path);
  if (!submitted.ok()) ShowJobFailure(submitted.status(), printer);
}

}  // namespace

void ImpTxt(const PrintCall& call) {
  std::string note;
  RunJob(call, &note);
  if (note.empty()) return;
  // The caller's screen takes the message bar back at once: the clerk gets
  // a key press or a few seconds to read where the file went.
  ui::MsgRoda(note);
  ui::WaitKey(kNoteSeconds);
}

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
  if (Upper(c.switch_text).rfind("/P", 0) == 0) {
    ImpTxt(c);
  } else {
    const expr::Registry& registry = expr::Interpreter::Get().registry();
    if (registry.Contains("LERTEXTO")) {
      std::vector<Value> args = {
          Value::Text(c.file),
          Value::ArrayOf({Value::Text(c.file), Value::Text(c.switch_text),
                          Value::Number(c.mode), Value::Text(c.pitch),
                          c.settings})};
      (void)registry.Call("LERTEXTO", args);
    }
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
