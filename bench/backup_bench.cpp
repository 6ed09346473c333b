// A backup of a large table while another workstation writes it:
//
//   backup_bench [rows]        (default 200000)
//
// A data folder made by the schema check gets `rows` companies in CADASTRO
// (its index built by the schema check). A child process then works on the
// table as a busy clerk would, as fast as it can: it appends a company
// (retrying a refused append every 0.1 s, as INSERE does) and edits a
// random one (locking its record as LOCKREG does: five tries 0.3 s apart,
// then the in-use box), over and over. Meanwhile this process writes the
// backup archive of the folder. Printed: the seconds each table was held
// (the largest ones), the backup's seconds, and the writer's count of
// appends and edits, its longest wait for each, how many appends and lock
// tries had to be retried, and how many edits ended in the in-use box.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/clock.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "maintenance/backup.h"
#include "runtime/installation_settings.h"
#include "runtime/public_state.h"
#include "schema/schema_check.h"
#include "term/terminal.h"
#include "ui/tables.h"

namespace vendarim {
namespace {

using expr::Value;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

bool Check(const Status& st, const char* what) {
  if (!st.ok()) std::fprintf(stderr, "%s: %s\n", what, st.ToString().c_str());
  return st.ok();
}

std::string Text(std::mt19937& rng, size_t len) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ      ";
  std::string s(len, ' ');
  for (char& c : s) c = kLetters[rng() % (sizeof kLetters - 1)];
  return s;
}

// Fills CADASTRO with `rows` companies through an exclusive open, then has
// the schema check build its index.
bool Seed(const std::string& dir, int rows) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  const std::string table = dir + "/CADASTRO.DBF";
  if (!Check(areas.Use(table, "CA", {.exclusive = true}), "open")) return false;
  dbf::WorkArea* a = areas.Find("CA");
  std::mt19937 rng(49);
  char cnpj[16];
  for (int i = 1; i <= rows; ++i) {
    std::snprintf(cnpj, sizeof cnpj, "%014d", i);
    if (!Check(a->Append(true), "append") ||
        !Check(a->PutField("RAZAO", Value::Text(Text(rng, 40))), "field") ||
        !Check(a->PutField("FANTASIA", Value::Text(Text(rng, 30))), "field") ||
        !Check(a->PutField("CNPJ", Value::Text(cnpj)), "field") ||
        !Check(a->PutField("ENDERECO", Value::Text(Text(rng, 40))), "field") ||
        !Check(a->PutField("BAIRRO", Value::Text(Text(rng, 20))), "field") ||
        !Check(a->PutField("CIDADE", Value::Text("SAO PAULO")), "field") ||
        !Check(a->PutField("UF", Value::Text("SP")), "field") ||
        !Check(a->PutField("ATIVIDADE", Value::Text(Text(rng, 70))), "field") ||
        !Check(a->PutField("CAPITAL", Value::Number(rng() % 1000000)), "field")) {
      return false;
    }
  }
  (void)areas.CloseAll();
  std::filesystem::remove(dir + "/CADASTRO.CDX");
  (void)schema::CriaDbf();
  (void)areas.CloseAll();
  return std::filesystem::exists(dir + "/CADASTRO.CDX");
}

struct WriterFigures {
  int appends = 0;
  int edits = 0;
  int refused = 0;       // five tries failed: the in-use box
  int tries_refused = 0;  // single tries that failed (retried 0.3 s later)
  int appends_refused = 0;  // appends retried 0.1 s later
  double longest_append = 0;
  double longest_edit = 0;
};

// The other workstation, until `stop` has something to read.
WriterFigures Write(const std::string& dir, int stop, int ready) {
  WriterFigures f;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  if (!Check(areas.Use(dir + "/CADASTRO.DBF", "CA"), "writer open")) ::_exit(2);
  dbf::WorkArea* a = areas.Find("CA");
  if (!Check(a->OrdListAdd(dir + "/CADASTRO.CDX"), "writer index")) ::_exit(2);
  std::mt19937 rng(50);
  (void)!::write(ready, "r", 1);
  char c;
  while (::read(stop, &c, 1) != 1) {
    // An append, retried every 0.1 s while refused.
    auto t = Clock::now();
    Status st;
    while ((st = a->Append(false)).code() == StatusCode::kBusy) {
      ++f.appends_refused;
      ::usleep(100000);
    }
    if (!Check(st, "append")) ::_exit(3);
    (void)a->PutField("RAZAO", Value::Text(Text(rng, 40)));
    (void)a->PutField("CNPJ", Value::Text("99999999999999"));
    if (!Check(a->Unlock(), "append unlock")) ::_exit(3);
    f.longest_append = std::max(f.longest_append, Since(t));
    ++f.appends;
    // An edit of a random company: five tries 0.3 s apart.
    auto count = a->RecCount();
    const uint32_t recno = 1 + static_cast<uint32_t>(rng() % (count.ok() ? *count : 1));
    (void)a->GoTo(recno);
    t = Clock::now();
    bool locked = false;
    for (int i = 0; i < 5 && !locked; ++i) {
      if (i > 0) ::usleep(300000);
      locked = a->LockRecord(recno, false).ok();
      f.tries_refused += locked ? 0 : 1;
    }
    f.longest_edit = std::max(f.longest_edit, Since(t));
    if (!locked) {
      ++f.refused;
      continue;
    }
    (void)a->PutField("CONTATO", Value::Text(Text(rng, 15)));
    if (!Check(a->Unlock(), "edit unlock")) ::_exit(3);
    ++f.edits;
  }
  (void)areas.CloseAll();
  return f;
}

// The bench's folder, removed on every way out.
struct Folder {
  std::string path;
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

int Run(int rows) {
  char tmpl[] = "/tmp/vnd-backup-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const Folder folder{tmpl};
  const std::string& dir = folder.path;
  const std::string temp = dir + "/TMP";
  std::filesystem::create_directories(temp);
  term::InstallHeadless();
  auto& names = expr::Interpreter::Get().names();
  runtime::CreatePublicState(names, runtime::CurrentSettings());
  names.SetPublic("XOPERADOR", Value::Text(""));
  names.SetPublic("XTEMP", Value::Text(temp + "/"));
  ui::TheWorkAreas().set_default_dir(dir);
  (void)schema::CriaDbf();
  (void)ui::TheWorkAreas().CloseAll();
  auto seed_start = Clock::now();
  if (!Seed(dir, rows)) return 1;
  struct stat st {};
  ::stat((dir + "/CADASTRO.DBF").c_str(), &st);
  std::printf("CADASTRO: %d rows, %.1f MB table, seeded in %.1f s\n", rows,
              st.st_size / 1048576.0, Since(seed_start));

  int stop[2], ready[2], out[2];
  if (::pipe(stop) != 0 || ::pipe(ready) != 0 || ::pipe(out) != 0) return 1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(stop[1]);
    ::close(ready[0]);
    ::close(out[0]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    WriterFigures f = Write(dir, stop[0], ready[1]);
    (void)!::write(out[1], &f, sizeof f);
    ::_exit(0);
  }
  ::close(stop[0]);
  ::close(ready[1]);
  ::close(out[1]);
  char c;
  if (::read(ready[0], &c, 1) != 1) return 1;
  ::usleep(500000);  // the writer at full speed before the backup starts

  maintenance::BackupReport report;
  auto t = Clock::now();
  Status backup = maintenance::WriteBackupArchive(
      dir + "/BACKUP.ZIP", maintenance::BackupFiles(dir, ""), "", nullptr,
      nullptr, &report);
  const double seconds = Since(t);
  ::usleep(500000);
  (void)!::write(stop[1], "s", 1);
  WriterFigures f;
  if (::read(out[0], &f, sizeof f) != sizeof f) return 1;
  ::waitpid(pid, nullptr, 0);

  std::printf("backup: %s in %.2f s\n", backup.ok() ? "ok" : backup.ToString().c_str(),
              seconds);
  std::sort(report.holds.begin(), report.holds.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  double total = 0;
  for (const auto& h : report.holds) total += h.second;
  for (size_t i = 0; i < report.holds.size() && i < 5; ++i) {
    std::printf("  held %-14s %.3f s\n", report.holds[i].first.c_str(),
                report.holds[i].second);
  }
  std::printf("  %zu tables held %.3f s in all\n", report.holds.size(), total);
  std::printf("writer: %d appends (longest wait %.3f s, %d retried), %d edits "
              "(longest wait %.3f s, %d tries retried), %d in-use boxes\n",
              f.appends, f.longest_append, f.appends_refused, f.edits,
              f.longest_edit, f.tries_refused, f.refused);
  return backup.ok() ? 0 : 1;
}

}  // namespace
}  // namespace vendarim

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
  return vendarim::Run(rows);
}
