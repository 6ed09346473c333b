/*
 * Packs and rebuilds the index files of every table in the data folder while holding the whole
 * folder exclusively. RebuildDataFolder takes the hold first and gives up without changing
 * anything if it cannot. Otherwise it works table by table: on a pack it deletes the index and
 * packs the table, then rebuilds the index from the tags TagsOf returns. It reports progress
 * weighted by file size and releases the folder at the end. Reindexar and Compactar wrap it with
 * row-24 messages and a maintenance hold. On success they run CriaDbf; on failure they explain the
 * cause and reopen the access tables.
 */
#include "maintenance/maintenance_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/text.h"
#include "dbf/cdx/cdx.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "os/files.h"
#include "runtime/access_tables.h"
#include "runtime/data_folder_hold.h"
#include "schema/catalogue.h"
#include "schema/migration.h"
#include "schema/schema_check.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/read.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;

// Cuts at the last dot only, so "ITEM.DBF" gives "ITEM" and "A.B.DBF" gives "A.B"; a name without
// a dot comes back unchanged.
std::string BaseName(const std::string& file) {
  size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

// The index file of a table as it stands in the folder, "" when none.
std::string ExistingIndex(const std::string& stem) {
  // Any failure of the lookup, not only absence, yields "", so callers treat the table as having
  // no index file.
  auto found = dbf::FindFileAnyCase(schema::DataPath(stem + ".CDX"));
  return found.ok() ? *found : std::string();
}

// The file is opened read-only just to fsync it. errno is saved before close so that close cannot
// overwrite the fsync error.
Status FlushFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus("open " + path, errno);
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  return rc == 0 ? Status::Ok() : ErrnoStatus("flush " + path, err);
}

// Centres the text on an 80-column row 24: a 70-character text gets 5 blanks on each side, and a
// 71-character one gets 4 on the left and 5 on the right. Text of 80 or more characters is shown
// as is.
void Row24(std::string_view text) {
  term::Screen& s = term::TheScreen();
  std::string line(text);
  if (line.size() < 80) {
    size_t spare = 80 - line.size();
    line = std::string(spare / 2, ' ') + line + std::string(spare - spare / 2, ' ');
  }
  s.SayColour(24, 0, line, "W/BG");
}

// A non-empty fault takes precedence and is wrapped at 60 columns. Otherwise the maintenance lock
// file gets its own message, and any other name is reported as a table in use.
void TellBusy(const std::string& table, const std::string& fault) {
  if (!fault.empty()) {
    std::vector<std::string> lines = base::WrapAtBlanks(fault, 60);
    lines.push_back("Nada foi alterado."_cp);
    ui::MsgBox(lines, "ALERTA!", "GR+/R", "R/GR+*");
    return;
  }
  if (table == runtime::kMaintenanceLockFile) {
    ui::MsgBox({"Outra estação está fazendo a manutenção da pasta de dados."_cp,
                "Tente de novo quando ela terminar. Nada foi alterado."_cp},
               "ALERTA!", "GR+/R", "R/GR+*");
    return;
  }
  ui::MsgBox({"Outra estação está usando o arquivo "_cp + table + ".",
              "Todos devem sair do sistema. Nada foi alterado."_cp},
             "ALERTA!", "GR+/R", "R/GR+*");
}

void Warn() { (void)tui::Alert("PARA PROSSEGUIR, TODOS DEVEM SAIR DO SISTEMA!"); }

// The one shared instance read through TheProgressGrain and replaced whole by
// SetProgressGrainForTests.
ProgressGrain& Grain() {
  static ProgressGrain grain;
  return grain;
}

}  // namespace

const ProgressGrain& TheProgressGrain() { return Grain(); }

void SetProgressGrainForTests(const ProgressGrain& grain) { Grain() = grain; }


// The tags a table's index file must hold: the catalogue's, or for a table
// outside it those its own index file holds now.
std::vector<dbf::OrderSpec> TagsOf(const std::string& stem, const std::string& index) {
  std::vector<dbf::OrderSpec> specs;
  // Catalogue tags set only name, key and condition, leaving unique and descending at their
  // defaults. Tags read from an existing file also keep those two flags.
  if (const schema::TableDef* t = schema::FindTable(stem)) {
    for (const schema::TagDef& tag : t->tags) {
      dbf::OrderSpec spec;
      spec.tag = tag.name;
      spec.key = tag.key;
      spec.for_cond = tag.for_cond;
      specs.push_back(spec);
    }
    return specs;
  }
  // A table outside the catalogue with no index file yields an empty list, which callers take as
  // nothing to build.
  if (index.empty()) return specs;
  auto file = dbf::CdxFile::Open(index, /*read_only=*/true);
  if (!file.ok()) return specs;  // unreadable: nothing to rebuild it from
  for (dbf::CdxTag* tag : (*file)->tags()) {
    const dbf::CdxTagInfo& info = tag->info();
    dbf::OrderSpec spec;
    spec.tag = info.name;
    spec.key = info.key_expr;
    spec.for_cond = info.for_expr;
    spec.unique = info.unique;
    spec.descending = info.descending;
    specs.push_back(spec);
  }
  return specs;
}

Status BuildIndexFile(dbf::WorkArea& area, std::vector<dbf::OrderSpec> specs,
                      const std::string& work,
                      const std::function<void()>& tag_built) {
  (void)unlink(work.c_str());
  // Any leftover work file was removed first, so the tags created here, each added to the same
  // bag, start from an empty file.
  Status st = area.OrdListClear();
  for (dbf::OrderSpec& spec : specs) {
    // Creation stops at the first failing tag; tag_built runs only after a tag succeeded.
    if (!st.ok()) break;
    spec.bag = work;
    spec.additive = true;
    st = area.OrdCreate(spec);
    if (st.ok() && tag_built) tag_built();
  }
  // The new file is closed and on disk before it takes the old one's name.
  Status closed = area.OrdListClear();
  // A close error is reported only when all tags succeeded, so the first error is the one
  // returned.
  if (st.ok()) st = closed;
  if (st.ok()) st = FlushFile(work);
  // Any failure deletes the partial work file, leaving the old index file untouched.
  if (!st.ok()) (void)unlink(work.c_str());
  return st;
}

MaintenanceReport RebuildDataFolder(bool pack, const MaintenanceProgress& progress,
                                    const RebuildProgress& rebuilt) {
  MaintenanceReport report;
  auto tell = [&](MaintenanceStage stage, const std::string& table) {
    if (progress) progress(stage, table);
  };
  dbf::WorkAreas& areas = ui::TheWorkAreas();

  // 1. Everything exclusively, before anything changes.
  runtime::DataFolderHold hold = runtime::HoldDataFolder();
  report.skipped = hold.skipped;
  // Returns before any table is touched, carrying the busy name and fault for TellBusy.
  if (!hold.held) {
    report.busy = hold.busy;
    report.fault = hold.fault;
    return report;
  }
  const std::vector<runtime::HeldTable>& held = hold.tables;

  // 2. Table by table. The work on an index grows with its table, which
  // weighs its share of the progress.
  auto size_of = [](const std::string& file) {
    struct stat st {};
    return ::stat(schema::DataPath(file).c_str(), &st) == 0
               ? static_cast<std::uint64_t>(st.st_size)
               : std::uint64_t{0};
  };
  std::uint64_t total = 0, done = 0;
  // The total is summed before packing, while each weight is taken after it, so the running count
  // can end below total.
  for (const runtime::HeldTable& h : held) total += size_of(h.file);
  for (const runtime::HeldTable& h : held) {
    dbf::WorkArea& area = *areas.Find(h.alias);
    const std::string stem = BaseName(h.file);
    std::string index = ExistingIndex(stem);
    std::vector<dbf::OrderSpec> tags = TagsOf(stem, index);
    if (pack) {
      // The old index is deleted only when there are tags to rebuild it from; otherwise it stays
      // in place.
      if (!tags.empty() && !index.empty()) {
        tell(MaintenanceStage::kDeleteIndex, h.file);
        ui::EndOnFailure(os::RemoveFile(index));
      }
      tell(MaintenanceStage::kPack, h.file);
      ui::EndOnFailure(area.Pack());
      report.packed.push_back(h.file);
    }
    const std::uint64_t weight = size_of(h.file);
    if (!tags.empty()) {
      tell(MaintenanceStage::kBuildIndex, h.file);
      // A table that had no index file gets an upper-case stem plus ".CDX".
      if (index.empty()) index = schema::DataPath(base::Upper(stem) + ".CDX");
      const std::uint64_t steps = tags.size();
      std::uint64_t step = 0;
      auto next = [&](std::uint64_t read, std::uint64_t count) {
        if (!rebuilt) return;
        // With weight 1000, two tags, step 1 and 50 of 100 records read: 1000*1/2 = 500 plus
        // 1000*50/100/2 = 250, so done+750 is reported. A zero count adds nothing.
        const std::uint64_t in_tag = count > 0 ? weight * read / count / steps : 0;
        rebuilt(h.file, done + weight * step / steps + in_tag, total);
      };
      next(0, 0);
      ui::EndOnFailure(schema::BuildIndexBeside(
          area, std::move(tags), index,
          [&] {
            ++step;
            next(0, 0);
          },
          [&](std::uint32_t read, std::uint32_t count) { next(read, count); },
          TheProgressGrain().records));
      report.indexed.push_back(h.file);
    }
    done += weight;
  }
  // The final call with an empty name reports total of total, whatever the packed sizes summed to.
  if (rebuilt) rebuilt("", total, total);
  // The release is reached only on success; the early return above never held the folder.
  runtime::ReleaseDataFolder();
  report.done = true;
  return report;
}

MaintenanceReport Reindexar() {
  term::Screen& s = term::TheScreen();
  const std::string saved = s.SaveScreen();
  Warn();
  Row24("AGUARDE... recriando os arquivos de índice."_cp);
  // The schema check after the rebuild stays under its maintenance hold.
  runtime::MaintenanceHold hold = runtime::MaintenanceHold::Try();
  MaintenanceReport report = RebuildDataFolder(false);
  if (report.done) {
    (void)schema::CriaDbf();
  } else {
    TellBusy(report.busy, report.fault);
    // On failure the access tables are reopened, since the screen and caller continue with them.
    runtime::ReopenAccessTables();
  }
  s.RestoreScreen(saved);
  return report;
}

MaintenanceReport Compactar() {
  term::Screen& s = term::TheScreen();
  const std::string saved = s.SaveScreen();
  Warn();
  Row24("AGUARDE... apagando arquivos de índice."_cp);
  runtime::MaintenanceHold hold = runtime::MaintenanceHold::Try();
  MaintenanceReport report =
      RebuildDataFolder(true, [](MaintenanceStage stage, const std::string&) {
        switch (stage) {
          case MaintenanceStage::kDeleteIndex:
            Row24("AGUARDE... apagando arquivos de índice."_cp);
            break;
          case MaintenanceStage::kPack:
            Row24("AGUARDE... removendo registros marcados para deleção dos arquivos."_cp);
            break;
          case MaintenanceStage::kBuildIndex:
            Row24("AGUARDE... reconstruindo arquivos de índice."_cp);
            break;
        }
      });
  if (report.done) {
    Row24("AGUARDE... reconstruindo arquivos de índice."_cp);
    (void)schema::CriaDbf();
    // After CriaDbf the folder is released once more, then UNIDADE is opened as UG.
    runtime::ReleaseDataFolder();
    ui::AbreDbf("UNIDADE", "UG");
  } else {
    TellBusy(report.busy, report.fault);
    runtime::ReopenAccessTables();
  }
  s.RestoreScreen(saved);
  return report;
}

}  // namespace vendarim::maintenance
