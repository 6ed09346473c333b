// The restore of a data folder's archive, step by step:
//
//   restore_bench FOLDER
//
// FOLDER is a data folder of one's own (a copy: it is written). Its
// indexes are built by the schema check when missing, its archive is
// written (deflate level 1: the restore's cost does not hang on the level)
// beside it as FOLDER.zip, and the archive is restored over the folder.
// Printed: the seconds of the extraction, of the checks between it and the
// index step (tables, memos), of the index step (every index checked
// against its table) with the number of progress reports it made and its
// longest silence, and of the rest (journal, renames).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "archive/zip_archive.h"
#include "base/clock.h"
#include "expr/interpreter.h"
#include "maintenance/backup_archive.h"
#include "maintenance/restore.h"
#include "runtime/public_state.h"
#include "schema/schema_check.h"
#include "term/terminal.h"
#include "ui/tables.h"

namespace vendarim {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

int Run(const std::string& folder) {
  term::InstallHeadless();
  auto& names = expr::Interpreter::Get().names();
  runtime::CreatePublicState(names, runtime::CurrentSettings());
  names.SetPublic("XTEMP", expr::Value::Text("/tmp/"));
  ui::TheWorkAreas().set_default_dir(folder);
  ui::TheWorkAreas().set_hide_deleted(true);
  auto t = Clock::now();
  (void)schema::CriaDbf();
  (void)ui::TheWorkAreas().CloseAll();
  std::printf("schema check (indexes built): %.1f s\n", Since(t));
  const std::string zip = folder + ".zip";
  t = Clock::now();
  Status st = archive::CreateZip(zip, maintenance::BackupFiles(folder, ""), 1);
  if (!st.ok()) {
    std::fprintf(stderr, "archive: %s\n", st.ToString().c_str());
    return 1;
  }
  std::printf("archive (level 1): %.1f s\n", Since(t));

  const auto start = Clock::now();
  Clock::time_point extracted{}, first_index{}, last_index{}, last_report{};
  double silence = 0;
  int reports = 0;
  std::string previous, longest;
  auto r = maintenance::RestoreArchive(
      zip, "", "",
      [&](const std::string&, int pos, int count) {
        if (pos >= count) extracted = Clock::now();
        return true;
      },
      [&](const std::string& name, uint64_t done, uint64_t total) {
        const auto now = Clock::now();
        if (reports++ == 0) {
          first_index = now;
        } else if (const double gap =
                       std::chrono::duration<double>(now - last_report).count();
                   gap > silence) {
          silence = gap;
          longest = previous;
        }
        last_report = now;
        previous = name;
        if (done >= total) last_index = now;
      });
  const auto end = Clock::now();
  ::unlink(zip.c_str());
  if (!r.status.ok()) {
    std::fprintf(stderr, "restore: %s\n", r.status.ToString().c_str());
    return 1;
  }
  auto secs = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  std::printf("restore: %.1f s in all\n", secs(start, end));
  std::printf("  extraction: %.1f s\n", secs(start, extracted));
  std::printf("  checks of the tables: %.1f s\n", secs(extracted, first_index));
  std::printf("  index step: %.1f s, %d reports, longest silence %.1f s (%s)\n",
              secs(first_index, last_index), reports, silence, longest.c_str());
  std::printf("  journal and renames: %.1f s\n", secs(last_index, end));
  return 0;
}

}  // namespace
}  // namespace vendarim

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: restore_bench FOLDER (a copy: it is written)\n");
    return 2;
  }
  return vendarim::Run(argv[1]);
}
