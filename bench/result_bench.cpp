// The result screen and the all-processes report on a real data folder,
// headless, as a clerk runs them:
//
//   result_bench [--processes N] [--year YYYY] SOURCE_FOLDER
//
// SOURCE_FOLDER is left alone: the bench copies it into a folder of its own
// under TMPDIR (or /tmp), works there and removes the copy at the end. The
// copy's missing indexes are built first by the schema check (CRIADBF), as
// the first start of the day would. Then, logged in as the supervisor
// (user 001) with the working year YYYY (default: the settings record's):
//
//  - "Resultado > Licitação" (EMPRESAS) for N processes (default 5) spread
//    over the process table, each from the Enter that ends its key until
//    the browse of its rows waits for the status; each with its rows, the
//    whole run of the screen and the part until its process form waited
//    (the opening of its tables);
//  - "Relatórios > Todos" (RLTODOS) to the screen: the report, then the
//    screen viewer, where the clerk goes to the last page and leaves. The
//    seconds until the viewer shows the first page, the spool's pages and
//    lines, the peak resident memory while it ran (VmHWM, reset before)
//    and the resident memory after the viewer closed (VmRSS).
//
// The figures go to standard output, one line each. No desktop is set, so
// the screen output goes to the text viewer as on a terminal.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "bench_memory.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/empresas.h"
#include "runtime/installation_settings.h"
#include "runtime/public_state.h"
#include "runtime/startup_names_test_util.h"
#include "schema/schema_check.h"
#include "shell/system_routines.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::bench {
namespace {

using Clock = std::chrono::steady_clock;
using expr::Value;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The bench's copy of the data folder and its temporary folder; removed
// on every way out.
struct WorkFolders {
  std::string root, data, temp;
  ~WorkFolders() {
    if (root.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

struct ProcessKey {
  int modality = 0;  // position in AMODAL, from 0
  std::string modality_text;
  int number = 0;
  std::string complement;
  std::string year;
  int rows = 0;
};

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// N processes spread over the process table (every size/N-th record), with
// the count of their rows in EMPRESAS.
std::vector<ProcessKey> PickProcesses(int n) {
  std::vector<ProcessKey> out;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  if (!ui::AbreDbf("PROCESSO", "PRO") || !ui::AbreDbf("EMPRESAS", "EMP")) return out;
  dbf::WorkArea* pro = areas.Find("PRO");
  dbf::WorkArea* emp = areas.Find("EMP");
  const std::vector<Value>& modalities =
      expr::Interpreter::Get().names().Get("AMODAL").array();
  auto count = pro->RecCount();
  if (!count.ok() || *count == 0 || !emp->SetOrder("LICITACAO").ok()) return out;
  for (int i = 0; i < n; ++i) {
    (void)pro->GoTo(static_cast<uint32_t>(1 + (*count - 1) * (2 * i + 1) / (2 * n)));
    ProcessKey k;
    k.modality_text = pro->GetField("MODALIDADE")->text();
    k.number = static_cast<int>(pro->GetField("NUMERO")->number());
    k.complement = pro->GetField("COMPL")->text();
    k.year = pro->GetField("ANO")->text();
    for (size_t m = 0; m < modalities.size(); ++m) {
      if (Trim(modalities[m].text()) == Trim(k.modality_text)) k.modality = static_cast<int>(m);
    }
    char number[8];
    std::snprintf(number, sizeof number, "%03d", k.number);
    const std::string key = k.modality_text + k.year + number + k.complement;
    (void)emp->Seek(Value::Text(key));
    while (!emp->Eof() && emp->OrdKeyVal()->text().rfind(key, 0) == 0) {
      ++k.rows;
      (void)emp->Skip(1);
    }
    out.push_back(k);
  }
  (void)areas.CloseAll();
  return out;
}

// The keys of EMPRESAS's process form for `k`, with F11 just before the
// Enter that ends the key.
std::vector<int> KeyOf(const ProcessKey& k) {
  std::vector<int> keys(static_cast<size_t>(k.modality), term::kKeyDown);
  keys.push_back(term::kKeyEnter);
  for (char c : std::to_string(k.number)) keys.push_back(c);
  keys.push_back(term::kKeyEnter);
  keys.push_back(k.complement.empty() || k.complement[0] == ' '
                     ? term::kKeyEnter
                     : static_cast<unsigned char>(k.complement[0]));
  if (!(k.complement.empty() || k.complement[0] == ' ')) keys.push_back(term::kKeyEnter);
  for (char c : k.year) keys.push_back(c);
  keys.push_back(term::kKeyF11);
  keys.push_back(term::kKeyEnter);
  return keys;
}

void ResultScreen(term::HeadlessBackend& b, int processes) {
  for (const ProcessKey& k : PickProcesses(processes)) {
    Clock::time_point whole, entered;
    double form = -1, opened = -1;
    std::string first_row;
    term::TheKeyboard().SetKey(term::kKeyF10, [&](int) { form = Since(whole); });
    term::TheKeyboard().SetKey(term::kKeyF11, [&](int) { entered = Clock::now(); });
    term::TheKeyboard().SetKey(term::kKeyF12, [&](int) {
      opened = Since(entered);
      first_row = Trim(b.Text(12).substr(0, 70));  // the browse's first row
    });
    std::vector<int> keys = {term::kKeyF10};  // the process form waits
    const std::vector<int> key = KeyOf(k);
    keys.insert(keys.end(), key.begin(), key.end());
    // The status read waits: F12; Esc there goes on to the browse, Esc
    // leaves it, Esc leaves the screen.
    keys.insert(keys.end(), {term::kKeyF12, term::kKeyEsc, term::kKeyEsc, term::kKeyEsc});
    b.FeedKeys(keys);
    whole = Clock::now();
    processes::Empresas();
    std::printf("result_bench: EMPRESAS %s %03d%s/%s (%d rows): %.3f s from the Enter on"
                " its key to its browse; the screen's run %.3f s, of which %.3f s until"
                " its process form waited; first row \"%s\"\n",
                base::Cp850ToUtf8(Trim(k.modality_text)).c_str(), k.number,
                Trim(k.complement).c_str(), k.year.c_str(), k.rows, opened, Since(whole),
                form, base::Cp850ToUtf8(first_row).c_str());
    std::fflush(stdout);
    term::TheKeyboard().Clear();
    (void)ui::TheWorkAreas().CloseAll();
  }
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
  term::TheKeyboard().SetKey(term::kKeyF12, nullptr);
}

void AllProcessesReport(term::HeadlessBackend& b) {
  expr::Registry& registry = expr::Interpreter::Get().registry();
  // The viewer as registered, behind a count of the spool it is given.
  const expr::Routine viewer = *registry.Find("LERTEXTO");
  long pages = 0, lines = 0;
  double spooled = 0;
  Clock::time_point start;
  registry.Register("LERTEXTO", [&](expr::Args args) -> Result<Value> {
    spooled = Since(start);
    std::ifstream in(args[0].text(), std::ios::binary);
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
      for (std::streamsize i = 0; i < in.gcount(); ++i) {
        pages += block[i] == '\f';
        lines += block[i] == '\n';
      }
    }
    return viewer(args);
  });
  double shown = -1;
  term::TheKeyboard().SetKey(term::kKeyF12, [&](int) { shown = Since(start); });
  // Output 1 (the screen); in the viewer: the first page shown, the last
  // page, Esc.
  b.FeedKeys({'1', term::kKeyF12, term::kKeyCtrlPgDn, term::kKeyEsc});
  (void)ui::TheWorkAreas().CloseAll();
  const long before = StatusKb("VmRSS:");
  ResetPeak();
  start = Clock::now();
  auto r = registry.Call("RLTODOS", {});
  const double seconds = Since(start);
  const long peak = StatusKb("VmHWM:");
  (void)ui::TheWorkAreas().CloseAll();
  const long after = StatusKb("VmRSS:");
  term::TheKeyboard().SetKey(term::kKeyF12, nullptr);
  std::printf("result_bench: RLTODOS to the screen: %s, spool %.2f s, viewer showing at %.2f s,"
              " all %.2f s; %ld pages, %ld lines; resident memory %.1f MB before,"
              " peak %.1f MB, %.1f MB after the viewer closed\n",
              r.ok() ? "ok" : r.status().ToString().c_str(), spooled, shown, seconds,
              pages + 1, lines + 1, before / 1024.0, peak / 1024.0, after / 1024.0);
  std::fflush(stdout);
}

int Run(const std::string& source, int processes, std::string year) {
  WorkFolders work;
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/result-bench-XXXXXX";
  if (mkdtemp(root.data()) == nullptr) {
    std::perror("result_bench: mkdtemp");
    return 1;
  }
  work.root = root;
  work.data = root + "/data";
  work.temp = root + "/temp/";
  std::error_code error;
  Clock::time_point t = Clock::now();
  std::filesystem::copy(source, work.data, std::filesystem::copy_options::recursive, error);
  std::filesystem::create_directories(work.temp, error);
  if (error) {
    std::fprintf(stderr, "result_bench: copying %s: %s\n", source.c_str(),
                 error.message().c_str());
    return 1;
  }
  std::printf("result_bench: %s copied in %.1f s\n", source.c_str(), Since(t));

  term::HeadlessBackend& backend = term::InstallHeadless();
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("CUPS_SERVER", "127.0.0.1:9", 1);  // no printers but the own PDF
  expr::Interpreter& interp = expr::Interpreter::Get();
  interp.Reset();
  expr::Names& names = interp.names();
  names.SetPublic("CVERSAO", Value::Text("1.59"));
  names.SetPublic("NCENA", Value::Number(1));
  runtime::testing::StartupNames startup;
  runtime::CreatePublicState(names, runtime::CurrentSettings());
  runtime::SetStandardColours(names);
  names.SetPublic("XPATH", Value::Text(work.data));
  names.SetPublic("XTEMP", Value::Text(work.temp));
  ui::TheWorkAreas().set_default_dir(work.data);
  ui::TheWorkAreas().set_temp_dir(work.temp);
  ui::TheWorkAreas().set_hide_deleted(true);
  shell::RegisterSystemRoutines(interp.registry());
  names.SetPublic("XOPERADOR", Value::Text(""));
  t = Clock::now();
  (void)schema::CriaDbf();
  std::printf("result_bench: indexes built by the schema check in %.1f s\n", Since(t));
  if (year.empty() && ui::AbreDbf("UNIDADE", "UG")) {
    year = ui::TheWorkAreas().Find("UG")->GetField("ANO")->text();
  }
  (void)ui::TheWorkAreas().CloseAll();
  startup.LogIn("001", year, "SUPERVISOR ");
  term::TheScreen().SetMessageRow(24, false);
  tui::TheSettings().wrap = true;
  tui::TheSettings().confirm = true;
  std::printf("result_bench: working year %s, resident memory %.1f MB\n", year.c_str(),
              StatusKb("VmRSS:") / 1024.0);
  std::fflush(stdout);

  ResultScreen(backend, processes);
  AllProcessesReport(backend);
  (void)ui::TheWorkAreas().CloseAll();
  return 0;
}

}  // namespace
}  // namespace vendarim::bench

int main(int argc, char** argv) {
  int processes = 5;
  std::string year, source;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--processes" && i + 1 < argc) {
      processes = std::atoi(argv[++i]);
    } else if (arg == "--year" && i + 1 < argc) {
      year = argv[++i];
    } else {
      source = arg;
    }
  }
  if (source.empty()) {
    std::fprintf(stderr, "usage: result_bench [--processes N] [--year YYYY] SOURCE_FOLDER\n");
    return 2;
  }
  return vendarim::bench::Run(source, processes, year);
}
