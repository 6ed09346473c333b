#include "schema/schema_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/cp850.h"
#include "base/number.h"
#include "dbf/cdx/cdx.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "schema/catalogue.h"
#include "schema/compare.h"
#include "schema/migration.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "ui/error_dialog.h"
#include "ui/held_wait.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::schema {
namespace {

using namespace vendarim::literals;
using expr::Value;

// XOPERADOR is a public of the whole run; it is created as one when the
// caller has not declared it.
void SetOperator(const std::string& code) {
  auto& names = expr::Interpreter::Get().names();
  if (names.Find("XOPERADOR") == nullptr) {
    names.SetPublic("XOPERADOR", Value::Text(code));
  } else {
    names.Assign("XOPERADOR", Value::Text(code));
  }
}

std::string Existing(const std::string& file_name) {
  auto found = dbf::FindFileAnyCase(DataPath(file_name));
  return found.ok() ? *found : std::string();
}

void CloseAlias(const std::string& alias) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  if (!alias.empty() && areas.Find(alias) != nullptr) ui::EndOnFailure(areas.Close(alias));
}

// The alias the check opens a table under (CPL has none of its own).
std::string AreaAlias(const TableDef& t) { return t.alias.empty() ? t.name : t.alias; }

// Creates the table file (and memo file) beside its name and links it into
// place; false when another workstation created it meanwhile.
bool CreateTable(const TableDef& t) {
  const std::string work = "NEW_" + t.name + "_" + std::to_string(getpid());
  const std::string work_path = DataPath(work + ".DBF");
  ui::EndOnFailure(dbf::Table::Create(work_path, ToStructure(t)));
  auto cleanup = [&] {
    (void)unlink(work_path.c_str());
    (void)unlink(DataPath(work + ".FPT").c_str());
  };
  if (t.has_memo()) {
    // The memo file goes first: a table file in place always has its memo.
    std::string memo = DataPath(t.name + ".FPT");
    if (link(DataPath(work + ".FPT").c_str(), memo.c_str()) != 0) {
      if (!Existing(t.name + ".DBF").empty()) {
        cleanup();
        return false;
      }
      // No link (a file system without hard links), or a memo file left
      // over without its table: renamed into place.
      ui::EndOnFailure(::rename(DataPath(work + ".FPT").c_str(), memo.c_str()) == 0
                ? Status()
                : ErrnoStatus("rename " + memo, errno));
    }
  }
  std::string table = DataPath(t.name + ".DBF");
  bool created = link(work_path.c_str(), table.c_str()) == 0;
  int err = errno;
  if (!created && err != EEXIST && Existing(t.name + ".DBF").empty()) {
    // A file system without hard links (some SMB mounts): a plain rename,
    // which cannot refuse an existing name but still never truncates one.
    created = ::rename(work_path.c_str(), table.c_str()) == 0;
    err = errno;
  }
  cleanup();
  if (!created && Existing(t.name + ".DBF").empty()) {
    ui::RuntimeErrorDialog("create " + table + ": " + std::strerror(err));
  }
  return created;
}

enum class IndexState { kGood, kMissing, kBad };

// exclusive_held: this process has the table open exclusively.
IndexState InspectIndex(const TableDef& t, bool exclusive_held) {
  std::string path = Existing(t.name + ".CDX");
  if (path.empty()) return IndexState::kMissing;
  // Under the table's index lock no writer is half-way through a change, so
  // an index whose change counter is odd was left so by one that died.
  std::unique_ptr<dbf::Table> table;
  if (!exclusive_held) {
    auto opened = dbf::Table::Open(DataPath(t.name), {.read_only = true});
    if (opened.ok() && (*opened)->LockIndex(false).ok()) table = std::move(*opened);
  }
  auto file = dbf::CdxFile::Open(path, true, exclusive_held || table != nullptr);
  if (!file.ok()) {
    // Busy: a writer is in the middle of a change; the index is in use.
    return file.status().code() == StatusCode::kCorrupt ? IndexState::kBad : IndexState::kGood;
  }
  if ((*file)->HalfChanged()) return IndexState::kBad;
  std::vector<dbf::CdxTag*> tags = (*file)->tags();
  if (tags.size() != t.tags.size()) return IndexState::kBad;
  for (size_t i = 0; i < tags.size(); ++i) {
    const dbf::CdxTagInfo& info = tags[i]->info();
    if (info.name != t.tags[i].name || info.key_expr != t.tags[i].key ||
        info.for_expr != t.tags[i].for_cond) {
      return IndexState::kBad;
    }
  }
  // An index left from a longer table points past this one's end.
  uint32_t records = UINT32_MAX;
  if (table != nullptr) {
    // Under the index lock no key is added, so the count read now holds
    // every record the index may name.
    auto n = table->RefreshCount();
    if (n.ok()) records = *n;
  } else if (dbf::WorkArea* area = ui::TheWorkAreas().Find(AreaAlias(t));
             exclusive_held && area != nullptr) {
    auto n = area->RecCount();
    if (n.ok()) records = *n;
  }
  Status checked = (*file)->Check(records);
  return checked.code() == StatusCode::kCorrupt ? IndexState::kBad : IndexState::kGood;
}

bool RebuildWanted(const TableDef& t, double version) {
  switch (t.rebuild) {
    case Rebuild::kNever:
      return false;
    case Rebuild::kUpTo146OrUnset:
      return version <= 1.46;
    case Rebuild::kSetAndUpTo146:
      return version != 0 && version <= 1.46;
  }
  return false;
}

// Opens the table exclusively under its alias, waiting for the others.
void UseExclusive(const TableDef& t, SchemaCheckReport* report) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  CloseAlias(AreaAlias(t));
  ui::EndOnFailure(WaitForExclusive(
      [&] { return areas.Use(t.name, AreaAlias(t), {.exclusive = true}); }, &report->waits));
}

// The tags of a catalogue table, in the catalogue's order.
std::vector<dbf::OrderSpec> CatalogueSpecs(const TableDef& t) {
  std::vector<dbf::OrderSpec> specs;
  for (const TagDef& tag : t.tags) {
    dbf::OrderSpec spec;
    spec.tag = tag.name;
    spec.key = tag.key;
    spec.for_cond = tag.for_cond;
    specs.push_back(spec);
  }
  return specs;
}

// The table's index file as it stands in the folder, or the name it gets.
std::string IndexTarget(const TableDef& t) {
  std::string target = Existing(t.name + ".CDX");
  return target.empty() ? DataPath(t.name + ".CDX") : target;
}

// Builds every tag of the catalogue into the table's index file, beside it
// and renamed into place; the area stays open without orders.
void BuildTags(const TableDef& t) {
  dbf::WorkArea* area = ui::TheWorkAreas().Find(AreaAlias(t));
  ui::EndOnFailure(BuildIndexBeside(*area, CatalogueSpecs(t), IndexTarget(t)));
}

Value SeedValue(const dbf::FieldDef& f, const std::string& text) {
  if (f.type == 'L') return Value::Logical(text == "T");
  if (f.type == 'N') return Value::Number(base::Val(text));
  return Value::Text(text);
}

// A new users or groups table: tags, then the seed record without stamp.
void Seed(const TableDef& t, SchemaCheckReport* report) {
  UseExclusive(t, report);
  BuildTags(t);
  dbf::WorkArea* area = ui::TheWorkAreas().Find(AreaAlias(t));
  // The seed goes through the index file in place, as any append would.
  ui::EndOnFailure(area->OrdListAdd(IndexTarget(t)));
  ui::EndOnFailure(area->SetOrder(1));
  auto count = area->RecCount();
  ui::EndOnFailure(count.status());
  if (*count == 0) {
    ui::EndOnFailure(area->Append());
    for (const auto& [field, text] : t.seed) {
      int i = area->FieldPos(field);
      ui::EndOnFailure(area->PutField(i, SeedValue(area->structure()[i], text)));
    }
    ui::EndOnFailure(area->Unlock());
    ui::EndOnFailure(area->Commit());
    report->seeded.push_back(t.name);
  }
  if (t.name == kUsersTable) SetOperator("001");
  ui::EndOnFailure(ui::TheWorkAreas().Close(AreaAlias(t)));
  report->indexed.push_back(t.name);
}

void Index(const TableDef& t, double version, SchemaCheckReport* report) {
  bool forced = RebuildWanted(t, version);
  if (!forced && InspectIndex(t, false) == IndexState::kGood) return;
  UseExclusive(t, report);
  // Another workstation may have built it while this one waited.
  if (forced || InspectIndex(t, true) != IndexState::kGood) {
    BuildTags(t);
    ui::EndOnFailure(ui::TheWorkAreas().Close(AreaAlias(t)));
    report->indexed.push_back(t.name);
  } else {
    ui::EndOnFailure(ui::TheWorkAreas().Close(AreaAlias(t)));
  }
}

double ProgramVersion() {
  return base::Val(expr::Interpreter::Get().names().Text("CVERSAO"));
}

// VERSAODBF of the settings record as stored (0 when it cannot be read).
double StoredVersion(const std::string& path) {
  auto t = dbf::Table::Open(path, {.read_only = true});
  if (!t.ok() || (*t)->record_count() == 0) return 0;
  int i = dbf::FindField((*t)->structure(), "VERSAODBF");
  if (i < 0) return 0;
  dbf::Record rec;
  if (!(*t)->ReadRecord(1, &rec).ok()) return 0;
  return rec.Number(i);
}

// The settings table: created with its record on a folder without it,
// migrated otherwise; left open as UG. Returns the data version.
double Settings(SchemaCheckReport* report) {
  const TableDef& t = *FindTable("UNIDADE");
  std::string path = Existing("UNIDADE.DBF");
  bool created = false;
  if (path.empty()) {
    // Without a settings table (a new folder, or one that lost it) the
    // check makes one as on an empty folder.
    created = CreateTable(t);
    if (created) report->created.push_back(t.name);
  } else {
    double stored = StoredVersion(path);
    report->data_newer = stored > ProgramVersion();
    if (report->data_newer) {
      (void)RecoverInterruptedMigration(t.name, &report->waits);
    } else {
      Renames none;
      MigrationResult r = Atualiza(ToStructure(t), t.name, t.alias, &none);
      report->waits += r.waits;
      if (r.migrated) report->migrated.push_back(t.name);
    }
  }
  ui::AbreDbf(t.name, t.alias);
  dbf::WorkArea* ug = ui::TheWorkAreas().Find(t.alias);
  if (ug == nullptr) ui::RuntimeErrorDialog("UNIDADE: the settings table cannot be opened");
  ui::EndOnFailure(ug->GoTop());
  if (ug->Eof()) {
    // The one record: the data are as new as this program. Under the file
    // lock, so two workstations starting on a new folder write one record.
    ui::EndOnFailure(ug->LockFile(true));
    auto count = ug->RecCount();
    ui::EndOnFailure(count.status());
    if (*count == 0) {
      ui::EndOnFailure(ui::TheWorkAreas().SelectAlias(t.alias));
      ui::Insere();
      ui::EndOnFailure(ug->PutField("VERSAODBF", Value::Number(ProgramVersion(), 4, 2)));
    }
    ui::EndOnFailure(ug->Unlock());
    ui::EndOnFailure(ug->Commit());
    ui::EndOnFailure(ug->GoTop());
  }
  auto version = ug->GetField("VERSAODBF");
  return version.ok() && version->is_number() ? version->number() : 0;
}

}  // namespace

Status BuildIndexBeside(dbf::WorkArea& area, std::vector<dbf::OrderSpec> specs,
                        const std::string& target, const std::function<void()>& tag_built,
                        const std::function<void(uint32_t, uint32_t)>& records_read,
                        uint32_t records_per_report) {
  VND_RETURN_IF_ERROR(area.OrdListClear());
  VND_ASSIGN_OR_RETURN(dbf::CdxPendingFile pending, dbf::CdxPendingFile::Begin(target));
  Status st;
  for (dbf::OrderSpec& spec : specs) {
    spec.bag = pending.path();
    spec.additive = true;
    spec.records_read = records_read;
    spec.records_per_report = records_per_report;
    st = area.OrdCreate(spec);
    if (!st.ok()) break;
    if (tag_built) tag_built();
  }
  // The new file is closed before it takes the old one's name.
  Status closed = area.OrdListClear();
  if (st.ok()) st = closed;
  if (!st.ok()) return st;  // the pending file goes with `pending`
  return pending.Place();
}

void OpenAccessTables() {
  for (const char* name : {"UNIDADE", "GRUPOUS", "ACESSO", kUsersTable.data()}) {
    const TableDef& t = *FindTable(name);
    // Another workstation may hold it exclusively for a while: its index
    // rebuild, its maintenance of the folder.
    Status st = ui::WaitWhileHeld(
        {"A tabela "_cp + t.name + ".DBF, que o acesso ao sistema usa, está em uso "_cp
         "exclusivo em outra estação (manutenção da pasta de dados)."_cp},
        [&t] { return ui::OpenShared(t.name, t.alias); });
    if (st.code() == StatusCode::kCancelled || st.code() == StatusCode::kTimeout) {
      ui::EndAfterWait(st);
    }
    ui::EndOnFailure(st);
  }
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  ui::EndOnFailure(us->SetRelation("GU", "GRUPO"));
  ui::EndOnFailure(us->GoTop());
}

SchemaCheckReport CriaDbf() {
  SchemaCheckReport report;
  // Temporaries of index builds that were killed (their writers' locks are
  // gone) go first; a build under way elsewhere keeps its own.
  (void)dbf::CdxFile::RemoveDeadTemporaries(DataPath("."));
  auto& names = expr::Interpreter::Get().names();
  ui::RoutineScope routine("CRIADBF");
  term::Screen& s = term::TheScreen();
  std::string op = names.Text("XOPERADOR");
  const bool before_login = op.find_first_not_of(' ') == std::string::npos;
  s.SetColor(before_login ? "W/N" : "W+/W");
  if (before_login) SetOperator("001");

  const double version = Settings(&report);
  auto& registry = expr::Interpreter::Get().registry();

  for (const TableDef& t : Catalogue()) {
    if (t.mode == Mode::kSettings) continue;
    bool created = false;
    if (Existing(t.name + ".DBF").empty()) {
      created = CreateTable(t);
      if (created) report.created.push_back(t.name);
    } else if (report.data_newer) {
      // A newer program's structure is kept as it is.
      (void)RecoverInterruptedMigration(t.name, &report.waits);
    } else if (t.mode == Mode::kMigrateByName) {
      MigrationResult r = Atualiza(ToStructure(t), t.name, t.alias, &t.renames);
      report.waits += r.waits;
      if (r.migrated) report.migrated.push_back(t.name);
    } else if (t.mode == Mode::kMigrateByPosition) {
      (void)RecoverInterruptedMigration(t.name, &report.waits);
      dbf::Structure stored;
      ui::EndOnFailure(WaitForExclusive(
          [&]() -> Status {
            VND_ASSIGN_OR_RETURN(auto open, dbf::Table::Open(DataPath(t.name), {.read_only = true}));
            stored = open->structure();
            return Status();
          },
          &report.waits));
      if (!SameStructure(ToStructure(t), stored, false, [] { ui::Rodando(); })) {
        tui::Alert("SERÁ NECESSÁRIO ATUALIZAR "_cp + t.name + ". SERÁ FEITO UM BACKUP AGORA."_cp);
        // The daily backup in its automatic mode (it may run this check
        // again, which then migrates the table itself).
        if (registry.Contains("BACKUP")) (void)registry.Call("BACKUP", {});
        MigrationResult r = Atualiza(ToStructure(t), t.name, t.alias, nullptr);
        report.waits += r.waits;
        if (r.migrated) report.migrated.push_back(t.name);
        CloseAlias(t.alias);
        std::string index = Existing(t.name + ".CDX");
        if (!index.empty()) (void)os::RemoveFile(index);
      }
    }
    if (created && !t.seed.empty()) Seed(t, &report);
    if (!t.tags.empty()) Index(t, version, &report);
  }

  OpenAccessTables();
  return report;
}

}  // namespace vendarim::schema
