// The first start of the day on the ten-year folders: the day's archive and
// the index rebuild, as the daily run makes them at start-up.
//
//   first_start_bench [--one-core] FOLDER...
//       e.g. /work/large/small /work/large/medium /work/large/large
//
// Each folder is copied into a temporary folder (as it is: its index files
// may be missing, and the rebuild then builds them). In the copy the bench
// writes the day's archive (WriteBackupArchive: every table staged under
// its hold, then compressed on every core), then rebuilds every index under
// the hold of the whole folder (RebuildDataFolder) and runs the schema
// check (CriaDbf), each timed on its own; then all three as the daily run
// makes them ("daily": the rebuild while the copies are compressed, then
// the check). With --one-core it
// first times the archive of the same files made one after the other on
// one core (archive::CreateZip at level 9, what the backup did before).
// Printed per folder: its size, each archive's seconds and size, the
// rebuild's and the check's seconds, and the processor seconds the archive
// (every thread) and the rebuild used, which tell what a quiet machine
// would take. The last folder's archive is then extracted into a
// fresh folder and every .DBF and .FPT compared byte for byte with the
// folder's.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "base/text.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "maintenance/backup.h"
#include "maintenance/maintenance_ops.h"
#include "runtime/installation_settings.h"
#include "runtime/public_state.h"
#include "schema/schema_check.h"
#include "term/terminal.h"
#include "ui/tables.h"

namespace vendarim {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Seconds of processor time this process has used, all its threads.
double CpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double Megabytes(uintmax_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

uintmax_t FolderBytes(const std::string& dir) {
  uintmax_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) n += e.file_size();
  }
  return n;
}

// The bench's folders, removed on every way out.
struct Scratch {
  std::string path;
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

bool SameBytes(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  if (fs::file_size(a, ea) != fs::file_size(b, eb) || ea || eb) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  for (;;) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (fa.gcount() == 0) return true;
    if (std::memcmp(ba.data(), bb.data(), static_cast<size_t>(fa.gcount())) != 0) return false;
  }
}

// Every .DBF and .FPT of `folder` against the same name in `restored`.
int Compare(const std::string& folder, const std::string& restored) {
  int compared = 0, differ = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    const std::string ext = base::AllTrim(name.substr(name.find_last_of('.') + 1));
    if (!e.is_regular_file() || (ext != "DBF" && ext != "FPT")) continue;
    ++compared;
    if (!SameBytes(e.path().string(), restored + "/" + name)) {
      std::printf("  DIFFERS: %s\n", name.c_str());
      ++differ;
    }
  }
  std::printf("restore: %d table and memo files compared byte for byte, %d differ\n", compared,
              differ);
  return differ == 0 && compared > 0 ? 0 : 1;
}

int Run(const std::vector<std::string>& folders, bool one_core) {
  char tmpl[] = "/tmp/vnd-first-start-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const Scratch scratch{tmpl};
  const std::string temp = scratch.path + "/TMP";
  fs::create_directories(temp);
  term::InstallHeadless();
  auto& names = expr::Interpreter::Get().names();
  runtime::CreatePublicState(names, runtime::CurrentSettings());
  names.SetPublic("XTEMP", expr::Value::Text(temp + "/"));
  std::printf("%-8s %8s %9s %9s %8s %9s %8s %9s\n", "folder", "MB", "1 core", "archive",
              "zip MB", "rebuild", "check", "daily");
  std::string last_copy, last_archive;
  for (const std::string& source : folders) {
    const std::string name = fs::path(source).filename().string();
    const std::string copy = scratch.path + "/" + name;
    fs::copy(source, copy, fs::copy_options::recursive);
    fs::remove_all(copy + "/BAK");
    names.SetPublic("XOPERADOR", expr::Value::Text(""));
    ui::TheWorkAreas().set_default_dir(copy);
    (void)ui::TheWorkAreas().CloseAll();
    const std::vector<std::string> files = maintenance::BackupFiles(copy, "");
    double sequential = 0;
    if (one_core) {
      const auto t = Clock::now();
      Status st = archive::CreateZip(scratch.path + "/one-core.zip", files, 9);
      sequential = Since(t);
      fs::remove(scratch.path + "/one-core.zip");
      if (!st.ok()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), st.ToString().c_str());
        return 1;
      }
    }
    const std::string zip = scratch.path + "/" + name + ".zip";
    auto t = Clock::now();
    double cpu = CpuSeconds();
    Status st = maintenance::WriteBackupArchive(zip, files, "");
    const double parallel = Since(t);
    const double archive_cpu = CpuSeconds() - cpu;
    if (!st.ok()) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), st.ToString().c_str());
      return 1;
    }
    t = Clock::now();
    cpu = CpuSeconds();
    maintenance::MaintenanceReport r = maintenance::RebuildDataFolder(false);
    const double rebuild = Since(t);
    const double rebuild_cpu = CpuSeconds() - cpu;
    t = Clock::now();
    (void)schema::CriaDbf();
    (void)ui::TheWorkAreas().CloseAll();
    const double check = Since(t);
    if (!r.done) {
      std::fprintf(stderr, "%s: the rebuild found %s in use\n", name.c_str(), r.busy.c_str());
      return 1;
    }
    // As the daily run makes them: the rebuild while the copies are
    // compressed, then the schema check.
    t = Clock::now();
    st = maintenance::WriteBackupArchive(zip, files, "", nullptr, nullptr, nullptr,
                                         [&r] { r = maintenance::RebuildDataFolder(false); });
    (void)schema::CriaDbf();
    (void)ui::TheWorkAreas().CloseAll();
    const double daily = Since(t);
    if (!st.ok() || !r.done) {
      std::fprintf(stderr, "%s: the daily run failed: %s\n", name.c_str(), st.ToString().c_str());
      return 1;
    }
    std::printf("%-8s %8.1f %9.2f %9.2f %8.1f %9.2f %8.2f %9.2f   (cpu: archive %.1f s, "
                "rebuild %.1f s)\n",
                name.c_str(), Megabytes(FolderBytes(copy)), sequential, parallel,
                Megabytes(fs::file_size(zip)), rebuild, check, daily, archive_cpu, rebuild_cpu);
    std::fflush(stdout);
    if (!last_copy.empty()) {
      fs::remove_all(last_copy);
      fs::remove(last_archive);
    }
    last_copy = copy;
    last_archive = zip;
  }
  const std::string restored = scratch.path + "/restored";
  const auto t = Clock::now();
  Status st = archive::ExtractZip(last_archive, restored);
  std::printf("restore of %s: %s in %.2f s\n", fs::path(last_copy).filename().c_str(),
              st.ok() ? "extracted" : st.ToString().c_str(), Since(t));
  if (!st.ok()) return 1;
  return Compare(last_copy, restored);
}

}  // namespace
}  // namespace vendarim

int main(int argc, char** argv) {
  std::vector<std::string> folders;
  bool one_core = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--one-core") == 0) {
      one_core = true;
    } else {
      folders.push_back(argv[i]);
    }
  }
  if (folders.empty()) {
    std::fprintf(stderr, "usage: first_start_bench [--one-core] FOLDER...\n");
    return 2;
  }
  return vendarim::Run(folders, one_core);
}
