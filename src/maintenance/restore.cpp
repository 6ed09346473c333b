#include "maintenance/restore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <set>

#include "base/text.h"
#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/cdx/cdx.h"
#include "dbf/file_io.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/access_tables.h"
#include "runtime/frame.h"
#include "runtime/helpers.h"
#include "runtime/public_state.h"
#include "maintenance/maintenance_ops.h"
#include "maintenance/update.h"
#include "runtime/installation_settings.h"
#include "runtime/password_key_check.h"
#include "runtime/restore_journal.h"
#include "runtime/settings_secret.h"
#include "os/files.h"
#include "schema/catalogue.h"
#include "schema/migration.h"
#include "schema/schema_check.h"
#include "term/terminal.h"
#include "tui/achoice.h"
#include "tui/alert.h"
#include "tui/menu.h"
#include "tui/secret.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "users/cipher.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using expr::Value;

std::string UpperExt(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string()
                                  : base::Upper(name.substr(dot));
}

std::string UpperStem(const std::string& name) {
  return base::Upper(name.substr(0, name.rfind('.')));
}

// A refusal that names the entry at fault; `what` is the clerk's words
// for what is wrong with it.
RestoreOutcome Refused(const std::string& entry, Status status,
                       const std::string& what = "Arquivo recusado: ") {
  RestoreOutcome out;
  out.entry = entry;
  if (!entry.empty()) out.said = what + entry;
  out.status = std::move(status);
  return out;
}

}  // namespace

// Step 1 on the directory: every entry a plain file named after a table of
// the catalogue (or the logo, or the settings file), none twice whatever
// the case, at least one table, and no more declared bytes than the bound.
RestoreOutcome CheckArchiveEntries(const std::vector<archive::ZipEntry>& entries,
                                   const std::string& logo, uint64_t bound) {
  const std::string logo_name = base::Upper(os::BareName(logo));
  std::set<std::string> seen;
  bool any_table = false;
  uint64_t declared = 0;
  for (const archive::ZipEntry& e : entries) {
    const std::string upper = base::Upper(e.name);
    if (e.is_dir || e.is_symlink || !archive::IsSafeEntryName(e.name) ||
        e.name.find_first_of("/\\:") != std::string::npos) {
      return Refused(e.name, InvalidArgument("not a plain file: " + e.name));
    }
    const std::string ext = UpperExt(e.name);
    const bool table_file = IsCatalogueTableFile(e.name);
    if (!table_file && upper != kSettingsEntry &&
        (logo_name.empty() || upper != logo_name)) {
      return Refused(e.name, InvalidArgument("not a file of the system: " + e.name));
    }
    if (!seen.insert(upper).second) {
      return Refused(e.name, InvalidArgument("named twice: " + e.name),
                     "Arquivo repetido no backup: ");
    }
    any_table = any_table || (table_file && ext == ".DBF");
    declared += e.size;
  }
  if (!any_table) return Refused("", InvalidArgument("the archive holds no table"));
  if (declared > bound) {
    return Refused("", InvalidArgument("the archive expands past " +
                                       std::to_string(bound) + " bytes"));
  }
  return {};
}

namespace {

// The first field the catalogue expects that the stored structure lacks
// (under its name or a name it had before) or holds with another type; ""
// when none. A migrating table may miss fields (the schema check adds
// them), but must share at least one with the catalogue.
std::string MissingField(const schema::TableDef& def,
                         const dbf::Structure& stored) {
  auto stored_type = [&](const std::string& name) -> char {
    int i = dbf::FindField(stored, name);
    if (i >= 0) return stored[static_cast<size_t>(i)].type;
    for (const auto& [old_name, new_name] : def.renames) {
      if (new_name == name && (i = dbf::FindField(stored, old_name)) >= 0) {
        return stored[static_cast<size_t>(i)].type;
      }
    }
    return 0;
  };
  const bool migrates = def.mode != schema::Mode::kCreate;
  bool shared = false;
  for (const schema::FieldDef& f : def.fields) {
    const char type = stored_type(f.name);
    if (type == 0 && migrates) continue;
    if (type != f.type) return f.name;
    shared = true;
  }
  return shared || def.fields.empty() ? std::string() : def.fields[0].name;
}

// One staged table: it opens (its header coherent with the file's size),
// has the catalogue's fields, and every memo it points to is inside its
// memo file. Returns its record count.
Result<uint32_t> CheckStagedTable(const std::string& path,
                                  const schema::TableDef& def) {
  VND_ASSIGN_OR_RETURN(auto table, dbf::Table::Open(path, {.read_only = true}));
  const std::string missing = MissingField(def, table->structure());
  if (!missing.empty()) return Corrupt("no field " + missing);
  const dbf::Structure& fields = table->structure();
  std::vector<int> memos;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type == 'M') memos.push_back(static_cast<int>(i));
  }
  dbf::Record rec;
  for (uint32_t r = 1; !memos.empty() && r <= table->record_count(); ++r) {
    VND_RETURN_IF_ERROR(table->ReadRecord(r, &rec));
    for (int f : memos) VND_RETURN_IF_ERROR(table->ReadMemoField(rec, f).status());
  }
  return table->record_count();
}

// Step 3's check of what was extracted, before anything is swapped in:
// each table as above, each memo and index file with its table in the
// archive, each index file whole and within its table.
RestoreOutcome CheckStaged(const std::string& staging,
                           const std::vector<std::string>& staged) {
  std::map<std::string, uint32_t> records;  // upper stem -> record count
  for (const std::string& name : staged) {
    if (UpperExt(name) != ".DBF") continue;
    const schema::TableDef* def = schema::FindTable(UpperStem(name));
    if (def == nullptr) continue;  // the logo
    auto count = CheckStagedTable(os::JoinPath(staging, name), *def);
    if (!count.ok()) return Refused(name, count.status());
    records[UpperStem(name)] = *count;
  }
  for (const std::string& name : staged) {
    const std::string ext = UpperExt(name);
    if (ext != ".FPT" && ext != ".CDX") continue;
    auto table = records.find(UpperStem(name));
    if (table == records.end()) {
      return Refused(name, InvalidArgument("without its table: " + name));
    }
    if (ext != ".CDX") continue;
    auto index = dbf::CdxFile::Open(os::JoinPath(staging, name), true);
    Status st = index.ok() ? (*index)->Check(table->second) : index.status();
    if (!st.ok()) return Refused(name, st);
  }
  return {};
}

// True when two index files hold the same tags with the same entries.
// `tag_compared` is called after each tag found the same.
Result<bool> SameIndex(const std::string& a_path, const std::string& b_path,
                       const std::function<void()>& tag_compared) {
  VND_ASSIGN_OR_RETURN(auto a, dbf::CdxFile::Open(a_path, true));
  VND_ASSIGN_OR_RETURN(auto b, dbf::CdxFile::Open(b_path, true));
  if (a->HalfChanged() || b->HalfChanged()) return false;
  const std::vector<dbf::CdxTag*> at = a->tags(), bt = b->tags();
  if (at.size() != bt.size()) return false;
  for (size_t i = 0; i < at.size(); ++i) {
    const dbf::CdxTagInfo &ai = at[i]->info(), &bi = bt[i]->info();
    if (ai.name != bi.name || ai.key_expr != bi.key_expr ||
        ai.for_expr != bi.for_expr || ai.unique != bi.unique ||
        ai.descending != bi.descending || ai.key_type != bi.key_type ||
        ai.key_len != bi.key_len) {
      return false;
    }
    VND_ASSIGN_OR_RETURN(std::optional<dbf::CdxEntry> ae, at[i]->First());
    VND_ASSIGN_OR_RETURN(std::optional<dbf::CdxEntry> be, bt[i]->First());
    while (ae && be) {
      if (ae->key != be->key || ae->recno != be->recno) return false;
      VND_ASSIGN_OR_RETURN(bool a_more, at[i]->Step(*ae));
      VND_ASSIGN_OR_RETURN(bool b_more, bt[i]->Step(*be));
      if (!a_more) ae.reset();
      if (!b_more) be.reset();
    }
    if (ae || be) return false;
    tag_compared();
  }
  return true;
}

// Every index file the archive brings is checked against its staged table:
// the catalogue's tags are built from the table beside it in the staging
// folder and compared entry by entry with it. The same, the archive's file
// stays (an archive of this program restores byte for byte); any
// difference (an index taken while its table was being written, one of
// another folder's table), the built one is flushed and takes its name, so
// an index that does not describe its table never outlives the restore.
// A table whose stored structure cannot key a tag (an older version, which
// the schema check migrates) goes without one: its name leaves `staged`,
// so the live index is removed and the schema check builds it. A failure of
// the disk refuses the archive.
RestoreOutcome RebuildStagedIndexes(const std::string& staging,
                                    std::vector<std::string>* staged,
                                    const IndexProgress& progress) {
  constexpr char kAlias[] = "RESTAURA";
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  // CheckStaged found each index's table beside it; the work on an index
  // grows with its table, which weighs its share of the progress.
  auto table_of = [staged](const std::string& index) {
    const std::string stem = UpperStem(index);
    return *std::find_if(staged->begin(), staged->end(), [&](const auto& n) {
      return UpperExt(n) == ".DBF" && UpperStem(n) == stem;
    });
  };
  auto size_of = [&staging](const std::string& name) {
    struct stat st {};
    return ::stat(os::JoinPath(staging, name).c_str(), &st) == 0
               ? static_cast<uint64_t>(st.st_size)
               : 0;
  };
  uint64_t total = 0, done = 0;
  for (const std::string& n : *staged) {
    if (UpperExt(n) == ".CDX") total += size_of(table_of(n));
  }
  for (auto it = staged->begin(); it != staged->end();) {
    const std::string name = *it;
    if (UpperExt(name) != ".CDX") {
      ++it;
      continue;
    }
    const std::string stem = UpperStem(name);
    const std::string table = table_of(name);
    // Each tag built and each compared is one equal share of its table's
    // weight: the largest table's index reports as it goes.
    const std::vector<dbf::OrderSpec> tags = TagsOf(stem, "");
    const uint64_t weight = size_of(table);
    const uint64_t steps = 2 * std::max<uint64_t>(tags.size(), 1);
    const uint64_t base = done;
    uint64_t step = 0;
    auto tell = [&] {
      if (progress) progress(name, base + weight * step / steps, total);
    };
    auto next = [&] {
      ++step;
      tell();
    };
    tell();
    done += weight;
    const std::string index = os::JoinPath(staging, name);
    const std::string built = os::JoinPath(staging, "IDX_" + stem + ".CDX");
    Status st = areas.Use(os::JoinPath(staging, table), kAlias, {.exclusive = true});
    if (st.ok()) st = BuildIndexFile(*areas.Find(kAlias), tags, built, next);
    (void)areas.Close(kAlias);
    if (st.code() == StatusCode::kIoError) return Refused(name, st);
    if (!st.ok()) {
      if (::unlink(index.c_str()) != 0) {
        return Refused(name, ErrnoStatus("cannot remove " + index, errno));
      }
      it = staged->erase(it);
      continue;
    }
    auto same = SameIndex(index, built, next);
    if (same.ok() && *same) {
      ::unlink(built.c_str());
    } else if (::rename(built.c_str(), index.c_str()) != 0) {
      const int err = errno;
      ::unlink(built.c_str());
      return Refused(name, ErrnoStatus("cannot replace " + index, err));
    }
    ++it;
  }
  if (progress && total > 0) progress("", total, total);
  RestoreOutcome out;
  out.status = runtime::SyncFolder(staging);
  return out;
}

// The key the archive's passwords were stored under: its settings file's,
// which then leaves the staging folder (the installation keeps its own
// settings: update server, portal account, key). "" when the archive brings
// none (an earlier version's archive, made under the installation's key).
Result<std::string> TakeArchiveKey(const std::string& staging,
                                   std::vector<std::string>* staged) {
  auto it = std::find_if(staged->begin(), staged->end(), [](const auto& n) {
    return base::Upper(n) == kSettingsEntry;
  });
  if (it == staged->end()) return std::string();
  const std::string path = os::JoinPath(staging, *it);
  auto settings = runtime::InstallationSettings::Parse(path);
  staged->erase(it);
  if (::unlink(path.c_str()) != 0) return ErrnoStatus("cannot remove " + path, errno);
  if (!settings.ok()) return settings.status();
  return settings->password_key;
}

// A field's stored value under the new key.
using Rekey = std::function<Result<std::string>(const dbf::FieldDef& field,
                                                const std::string& stored)>;

// The staged table `name` (when the archive brings it) with `fields`
// rewritten by `rekey`, record by record, and flushed.
Status RekeyStagedTable(const std::string& staging,
                        const std::vector<std::string>& staged,
                        std::string_view name,
                        const std::vector<std::string>& fields,
                        const Rekey& rekey) {
  auto file = std::find_if(staged.begin(), staged.end(), [&](const auto& n) {
    return base::Upper(n) == std::string(name) + ".DBF";
  });
  if (file == staged.end()) return Status::Ok();
  VND_ASSIGN_OR_RETURN(auto table, dbf::Table::Open(os::JoinPath(staging, *file),
                                                    {.exclusive = true}));
  std::vector<int> at;
  for (const std::string& f : fields) {
    if (int i = dbf::FindField(table->structure(), f); i >= 0) at.push_back(i);
  }
  dbf::Record rec;
  for (uint32_t r = 1; !at.empty() && r <= table->record_count(); ++r) {
    VND_RETURN_IF_ERROR(table->ReadRecord(r, &rec));
    bool changed = false;
    for (int i : at) {
      const std::string stored = rec.Text(i);
      VND_ASSIGN_OR_RETURN(std::string now,
                           rekey(table->structure()[static_cast<size_t>(i)], stored));
      if (now != stored) {
        rec.SetRaw(i, now);
        changed = true;
      }
    }
    if (changed) VND_RETURN_IF_ERROR(table->WriteRecord(r, rec));
  }
  return table->Commit();
}

// The staged users' passwords, and the protected secrets of the staged
// settings record, moved from the archive's key `from` to the
// installation's `to`: the restored passwords log in here, and the key of
// the installation, under which everything else it stores is kept, never
// changes.
Status MoveStagedToKey(const std::string& staging,
                       const std::vector<std::string>& staged,
                       const std::string& from, const std::string& to) {
  VND_RETURN_IF_ERROR(RekeyStagedTable(
      staging, staged, schema::kUsersTable, {"SENHA"},
      [&](const dbf::FieldDef&, const std::string& stored) -> Result<std::string> {
        if (stored.find_first_not_of(' ') == std::string::npos) return stored;
        VND_ASSIGN_OR_RETURN(std::string plain, users::Decipher(stored, from));
        return users::Encipher(plain, to);
      }));
  return RekeyStagedTable(
      staging, staged, "UNIDADE", {"FTPPASS", "CHAVEAPI", runtime::kKeyCheckField},
      [&](const dbf::FieldDef& f, const std::string& stored) -> Result<std::string> {
        if (f.name == runtime::kKeyCheckField) return runtime::PasswordKeyCheck(to);
        if (!runtime::IsProtectedSecret(stored)) return stored;
        return runtime::ProtectSecret(runtime::RevealSecret(stored, f.name, from),
                                      f.name, f.len, to);
      });
}

// Refuses an archive whose passwords are not stored under `key`, the key
// of its settings file (the installation's when it brings none): restored,
// they would be moved into garbage and nobody would log in again. Its
// settings record's check value of the key decides; an archive made before
// there was one passes when every staged password deciphers under `key`
// into what the password field takes. Reads only.
RestoreOutcome CheckArchiveKey(const std::string& staging,
                               const std::vector<std::string>& staged,
                               const std::string& key, bool brought_settings) {
  RestoreOutcome out;
  auto settings = std::find_if(staged.begin(), staged.end(), [](const auto& n) {
    return base::Upper(n) == "UNIDADE.DBF";
  });
  std::string check;
  if (settings != staged.end()) {
    auto held = runtime::KeyCheckOfTable(os::JoinPath(staging, *settings));
    if (!held.ok()) return Refused(*settings, held.status());
    check = *held;
  }
  bool fits = check == runtime::PasswordKeyCheck(key);
  if (check.empty()) {
    auto passwords = runtime::StoredPasswords(staging);
    if (!passwords.ok()) return Refused(std::string(schema::kUsersTable) + ".DBF",
                                        passwords.status());
    fits = std::all_of(passwords->begin(), passwords->end(), [&](const std::string& p) {
      return users::DeciphersIntoField(p, key);
    });
  }
  if (fits) return out;
  out.entry = kSettingsEntry;
  out.said = brought_settings
                 ? "O VENDARIM.INI do backup não tem a chave que gravou as senhas dele."_cp
                 : "O backup não traz o VENDARIM.INI com a chave que gravou as senhas."_cp;
  out.status = InvalidArgument(
      "the archive's passwords are not stored under the key of its settings file");
  return out;
}

// The live path a staged file replaces: the logo's own path, or the data
// folder's file of that name whatever its case.
std::string LiveTarget(const std::string& data, const std::string& name,
                       const std::string& logo) {
  if (!logo.empty() && base::Upper(name) == base::Upper(os::BareName(logo))) {
    return logo;
  }
  const std::string target = os::JoinPath(data, name);
  auto found = dbf::FindFileAnyCase(target);
  return found.ok() ? *found : target;
}

// Every move of the journal: the staged files, and the removal of the live
// index file of a table that comes without one (the schema check then
// builds it from the restored records). ".DBF" files last.
std::vector<runtime::RestoreMove> PlanMoves(
    const std::string& data, const std::vector<std::string>& staged,
    const std::string& logo) {
  std::vector<runtime::RestoreMove> moves;
  std::set<std::string> names;
  for (const std::string& name : staged) names.insert(base::Upper(name));
  for (const std::string& name : staged) {
    moves.push_back({name, LiveTarget(data, name, logo)});
    const std::string index = UpperStem(name) + ".CDX";
    if (UpperExt(name) == ".DBF" && !names.count(index)) {
      auto live = dbf::FindFileAnyCase(os::JoinPath(data, index));
      if (live.ok()) moves.push_back({"", *live});
    }
  }
  std::stable_partition(moves.begin(), moves.end(), [](const auto& m) {
    return UpperExt(m.staged) != ".DBF";
  });
  return moves;
}

// The staged files take the mode, group and (where permitted) owner of the
// files they replace, a new one those of the folder's tables, so that every
// workstation keeps the access it had whatever this process's umask.
Status KeepAccess(const std::string& data, const std::string& staging,
                  const std::vector<runtime::RestoreMove>& moves) {
  std::string model;
  if (auto tables = os::ListMatching(data, "*.DBF"); tables.ok() && !tables->empty()) {
    model = os::JoinPath(data, tables->front());
  }
  for (const runtime::RestoreMove& m : moves) {
    if (m.staged.empty()) continue;
    const std::string from = os::FileExists(m.target) ? m.target : model;
    if (from.empty()) continue;
    VND_RETURN_IF_ERROR(
        dbf::KeepOwnership(from, os::JoinPath(staging, m.staged)));
  }
  return Status::Ok();
}

std::string DataFolder() {
  const std::string dir = ui::TheWorkAreas().default_dir();
  return dir.empty() ? "." : dir;
}

std::string SettingsLogo() {
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  if (ug == nullptr) return {};
  auto v = ug->GetField("LOGOTIPO");
  return v.ok() && v->is_text() ? base::AllTrim(v->text()) : std::string();
}

std::string Line(const std::string& name, int64_t size, base::Date date,
                 const std::string& time) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%15.15s\xB3%10lld\xB3%s\xB3%s", name.c_str(),
                static_cast<long long>(size / 1024), base::Dtoc(date).c_str(),
                time.c_str());
  return buf;
}

// The logged-in user's stored password as the users table holds it now;
// nullopt when the user is not there (the area is re-opened first).
std::optional<std::string> LoggedInPassword() {
  auto& names = expr::Interpreter::Get().names();
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  if (us == nullptr) return std::nullopt;
  const std::string code = names.Text("XOPERADOR");
  if (us->Eof() || code.empty()) return std::nullopt;
  auto c = us->GetField("CODIGO");
  if (!c.ok() || !c->is_text() || base::AllTrim(c->text()) != base::AllTrim(code)) {
    return std::nullopt;
  }
  auto p = us->GetField("SENHA");
  if (!p.ok() || !p->is_text()) return std::nullopt;
  return p->text();
}

}  // namespace

uint64_t ExpansionBound(uint64_t archive_bytes, uint64_t free_bytes) {
  const uint64_t by_ratio =
      archive_bytes > kMaxExpansionFloor / kMaxExpansionRatio
          ? archive_bytes * kMaxExpansionRatio
          : kMaxExpansionFloor;
  return std::min(by_ratio, free_bytes);
}

namespace {

// Steps 3 and 4 under the hold: extracted, checked, journalled, moved. The
// staging folder is left for the caller to remove.
RestoreOutcome ExtractAndSwap(const std::string& zip_path,
                              const std::string& password,
                              const std::string& logo,
                              const archive::ZipProgress& progress,
                              const IndexProgress& index_progress,
                              const std::string& data,
                              const std::string& staging, uint64_t bound) {
  RestoreOutcome out;
  // The staging folder is this process's alone: the archive's settings
  // file passes through it.
  if (::mkdir(staging.c_str(), 0700) != 0) {
    out.status = ErrnoStatus("cannot create " + staging, errno);
    return out;
  }
  out.status = archive::ExtractZip(zip_path, staging, password, progress, bound);
  if (!out.status.ok()) return out;
  auto staged = os::ListMatching(staging, "*");
  if (!staged.ok()) return Refused("", staged.status());
  out = CheckStaged(staging, *staged);
  if (!out.status.ok()) return out;
  auto archive_key = TakeArchiveKey(staging, &*staged);
  if (!archive_key.ok()) return Refused(kSettingsEntry, archive_key.status());
  const std::string key = expr::Interpreter::Get().names().Text("XSENHA");
  out = CheckArchiveKey(staging, *staged, archive_key->empty() ? key : *archive_key,
                        !archive_key->empty());
  if (!out.status.ok()) return out;
  if (!archive_key->empty() && *archive_key != key) {
    out.status = MoveStagedToKey(staging, *staged, *archive_key, key);
    if (!out.status.ok()) return out;
  }
  out = RebuildStagedIndexes(staging, &*staged, index_progress);
  if (!out.status.ok()) return out;
  // Every entry read and checked: the journal names every move, then the
  // files take their live names (".DBF" last, so that while any move is
  // left a table stays held here and a starting workstation waits).
  const std::vector<runtime::RestoreMove> moves = PlanMoves(data, *staged, logo);
  out.status = KeepAccess(data, staging, moves);
  if (out.status.ok()) {
    runtime::RestoreStep(-1);
    out.status = runtime::WriteRestoreJournal(data, os::BareName(staging), moves);
  }
  if (out.status.ok()) out.status = runtime::CompleteRestoreJournal(data);
  if (out.status.ok()) {
    for (const auto& m : moves) {
      if (!m.staged.empty()) out.files.push_back(m.staged);
    }
  }
  return out;
}

}  // namespace

RestoreOutcome RestoreArchive(const std::string& zip_path,
                              const std::string& password,
                              const std::string& logo,
                              const archive::ZipProgress& progress,
                              const IndexProgress& index_progress) {
  // 1. The entries, before anything else.
  auto entries = archive::ListZip(zip_path);
  if (!entries.ok()) return Refused("", entries.status());
  const std::string data = DataFolder();
  struct stat zst {};
  const uint64_t archive_bytes =
      ::stat(zip_path.c_str(), &zst) == 0 ? static_cast<uint64_t>(zst.st_size) : 0;
  auto free_bytes = os::FreeDiskSpace(data);
  // Free space the system cannot tell leaves the ratio alone to bound it.
  const uint64_t bound =
      ExpansionBound(archive_bytes, free_bytes.ok() ? *free_bytes : UINT64_MAX);
  RestoreOutcome out = CheckArchiveEntries(*entries, logo, bound);
  if (!out.status.ok()) return out;
  // 2. Everybody out.
  runtime::DataFolderHold hold = runtime::HoldDataFolder();
  if (!hold.held) {
    out.busy = hold.busy;
    out.status = Busy("the table " + hold.busy + " is in use");
    return out;
  }
  // 3. A fresh staging folder, after a restore left half-way by a kill is
  // finished and the staging folders of killed extractions are removed.
  out.status = runtime::CompleteRestoreJournal(data);
  if (!out.status.ok()) {
    runtime::ReleaseDataFolder();
    return out;
  }
  runtime::RemoveOrphanStaging(data);
  const std::string staging =
      os::JoinPath(data, "RESTAURA." + std::to_string(::getpid()));
  runtime::RemoveFolder(staging);
  out = ExtractAndSwap(zip_path, password, logo, progress, index_progress, data,
                       staging, bound);
  // A failed completion leaves the journal and the staging folder for the
  // next start; anything else leaves no staging folder behind.
  if (!os::FileExists(runtime::RestoreJournalPath(data))) {
    runtime::RemoveFolder(staging);
  }
  runtime::ReleaseDataFolder();
  return out;
}

Result<std::vector<net::FtpEntry>> ListRemoteBackups(const RemoteTarget& t) {
  net::FtpClient ftp(t.account, TransferOptions());
  VND_RETURN_IF_ERROR(ftp.Connect());
  VND_RETURN_IF_ERROR(ftp.ChangeDir(t.folder));
  auto list = ftp.List();
  if (!list.ok()) return list.status();
  std::vector<net::FtpEntry> out;
  for (const net::FtpEntry& e : *list) {
    if (e.name == "." || e.name == ".." || e.is_dir) continue;
    out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.date != b.date) return a.date.julian() > b.date.julian();
    return a.time > b.time;
  });
  return out;
}

Result<std::string> DownloadBackup(const RemoteTarget& t,
                                   const std::string& name,
                                   const std::string& backup_folder,
                                   const net::FtpProgress& progress,
                                   int64_t listed_size) {
  if (name.find_first_of("/\\") != std::string::npos || name.empty() ||
      name == "." || name == "..") {
    return InvalidArgument("not a plain archive name: " + name);
  }
  net::FtpClient ftp(t.account, TransferOptions());
  VND_RETURN_IF_ERROR(ftp.Connect());
  VND_RETURN_IF_ERROR(ftp.ChangeDir(t.folder));
  const std::string local = os::JoinPath(backup_folder, "RESTAURA-" + name);
  VND_RETURN_IF_ERROR(ftp.Download(name, local, progress, listed_size));
  return local;
}

std::vector<std::string> EntryLines(const std::vector<std::string>& names,
                                    size_t max_lines) {
  if (names.size() <= max_lines) return names;
  if (max_lines == 0) return {};
  std::vector<std::string> out(names.begin(), names.begin() + (max_lines - 1));
  out.push_back("... e mais " + std::to_string(names.size() - out.size()) +
                " arquivos");
  return out;
}

namespace {

// The window of the restore's progress: `label` on row 17, the share done
// in the title and in a bar of 60 cells.
void RestoreBar(const std::string& label, uint64_t done, uint64_t total) {
  term::Screen& s = term::TheScreen();
  const uint64_t safe = total > 0 ? total : 1;
  const uint64_t part = std::min(done, safe);
  s.SayColour(17, 9, label + std::string(15, ' '), "W+/W");
  char title[8];
  std::snprintf(title, sizeof title, "%d%%", static_cast<int>(100 * part / safe));
  ui::TrJanela(18, 9, 20, 71, "W/B", title, true);
  s.SayColour(19, 10, std::string(60, '\xB1'), "W+/BG");
  s.SayColour(19, 10, std::string(static_cast<size_t>(60 * part / safe), '\xDB'),
              "W+/BG");
}

}  // namespace

void PResBar(const std::string& file, int position, int count) {
  RestoreBar("Restaurando: " + file, static_cast<uint64_t>(std::max(position, 0)),
             static_cast<uint64_t>(std::max(count, 0)));
  if (position >= count) {
    term::TheScreen().SayColour(19, 10, std::string(60, '\xDB'), "W+/BG");
    term::TheScreen().SayColour(
        17, 9, "Restauração completa!"_cp + std::string(15, ' '), "W+/W");
  }
}

void PIndexBar(const std::string& file, uint64_t done, uint64_t total) {
  RestoreBar(done >= total ? "Índices conferidos."_cp
                           : "Conferindo os índices: "_cp + file,
             done, total);
}

ListedStamp LocalListedStamp(const net::FtpEntry& entry) {
  const net::FtpStamp st = ServerStamp(entry);
  char t[16];
  std::snprintf(t, sizeof t, "%02d:%02d:%02d", st.seconds / 3600,
                st.seconds / 60 % 60, st.seconds % 60);
  return {st.date, t};
}

namespace {

constexpr char kListHeading[] =
    "    NOME       \xB3TAMANHO Kb\xB3  DATA  \xB3 HORA ";

// What the steps of one run share.
struct RestoreRun {
  std::string saved;  // the screen behind the menu
  std::string logo;
  std::string bak;
};

archive::ZipProgress ExtractionProgress() {
  return [](const std::string& name, int pos, int count) {
    PResBar(name, pos, count);
    return true;
  };
}

IndexProgress IndexStepProgress() {
  return [](const std::string& name, uint64_t done, uint64_t total) {
    PIndexBar(name, done, total);
  };
}

// The result, which the clerk must read: the alerts wait for a key; a
// refused entry is named. Then the schema check over the folder.
void ReportOutcome(const RestoreRun& run, const RestoreOutcome& r, bool remote) {
  auto& names = expr::Interpreter::Get().names();
  if (r.status.ok()) {
    (void)runtime::SndPlaySound(names.Text("CWAVTADA"));
    (void)tui::Alert("RESTAURAÇÃO DO BACKUP REALIZADO COM SUCESSO!"_cp);
  } else if (!r.busy.empty()) {
    ui::MsgBox({"Outra estação está usando o arquivo "_cp + r.busy + ".",
                "Todos devem sair do sistema. Nada foi alterado."_cp},
               "ALERTA!", "GR+/R", "R/GR+*");
  } else {
    (void)runtime::SndPlaySound(names.Text("CWAVERRO"));
    const std::string failure =
        remote ? "FALHA NA RESTAURAÇÃO DO BACKUP. ERROU A SENHA?"_cp
               : "FALHA NA RESTAURAÇÃO DO BACKUP"_cp;
    if (r.entry.empty()) {
      (void)tui::Alert(failure);
    } else {
      ui::MsgBox({failure, r.said, "Nada foi alterado."_cp},
                 "ALERTA!", "GR+/R", "R/GR+*");
    }
  }
  term::TheScreen().RestoreScreen(run.saved);
  (void)schema::CriaDbf();
}

// Step 3's list of the backup folder's archives, newest first; "" when
// none is chosen.
std::string ChooseLocalArchive(const RestoreRun& run) {
  term::Screen& s = term::TheScreen();
  ui::MsgRoda("Escolha o arquivo de backup que deseja restaurar");
  auto files = os::ListMatching(run.bak, "*.ZIP");
  struct Item {
    std::string name;
    time_t mtime;
    std::string line;
  };
  std::vector<Item> items;
  for (const std::string& f : files.ok() ? *files : std::vector<std::string>{}) {
    struct stat st {};
    if (::stat(os::JoinPath(run.bak, f).c_str(), &st) != 0) continue;
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    char t[16];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    items.push_back(
        {f, st.st_mtime,
         Line(f, st.st_size,
              base::Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
              t)});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.mtime > b.mtime; });
  std::vector<std::string> lines;
  for (const Item& i : items) lines.push_back(i.line);
  ui::TrJanela(5, 9, 15, 54, "W/B", "BACKUPS EXISTENTES", true);
  s.SayColour(6, 10, std::string(44, ' '), "W/BG");
  s.SayColour(6, 10, kListHeading, "W+/BG");
  int pick = lines.empty() ? 0 : tui::AChoice(7, 10, 14, 53, lines);
  return pick > 0 ? items[static_cast<size_t>(pick - 1)].name : std::string();
}

void RestoreLocal(const RestoreRun& run) {
  const std::string name = ChooseLocalArchive(run);
  if (name.empty()) return;
  if (tui::Alert("CONFIRMA RESTAURAÇÃO DE "_cp + name + "?",
                 {"Sim", "Não"_cp}) != 1) {
    return;
  }
  ReportOutcome(run,
                RestoreArchive(os::JoinPath(run.bak, name), "", run.logo,
                               ExtractionProgress(), IndexStepProgress()),
                false);
}

// Step 5's list of the remote archives with their times on our clock;
// nullptr when none is chosen.
const net::FtpEntry* ChooseRemoteBackup(const std::vector<net::FtpEntry>& list) {
  term::Screen& s = term::TheScreen();
  std::vector<std::string> lines;
  for (const net::FtpEntry& e : list) {
    const ListedStamp st = LocalListedStamp(e);
    lines.push_back(Line(e.name, e.size, st.date, st.time));
  }
  ui::MsgRoda("Escolha o backup que deseja restaurar");
  ui::TrJanela(4, 9, 11, 54, "W/B", "BACKUPS REMOTOS EXISTENTES", true);
  s.SayColour(5, 10, std::string(44, ' '), "W/BG");
  s.SayColour(5, 10, kListHeading, "W+/BG");
  int pick = tui::AChoice(6, 10, 10, 53, lines);
  return pick > 0 ? &list[static_cast<size_t>(pick - 1)] : nullptr;
}

// Step 7: the password, then the restore of the downloaded archive, which
// is removed afterwards.
void RestoreDownloaded(const RestoreRun& run, const std::string& local) {
  term::Screen& s = term::TheScreen();
  ui::MsgRoda("Este backup só poderá ser descompactado com uma senha"_cp);
  ui::TrJanela(13, 10, 15, 30, "GR+/R", "INFORME A SENHA", true);
  std::string pw = tui::ReadSecret(14, 12, "Senha.:", 10);
  s.RestoreScreen(run.saved);
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) return;
  ReportOutcome(run,
                RestoreArchive(local, base::AllTrim(pw), run.logo,
                               ExtractionProgress(), IndexStepProgress()),
                true);
  ::unlink(local.c_str());
}

// Steps 4 to 7; false when the routine ends without step 8.
bool RestoreRemote(const RestoreRun& run) {
  term::Screen& s = term::TheScreen();
  RemoteTarget target = RemoteTargetFromSettings();
  ui::MsgRoda("Abrindo conexão..."_cp);
  auto list = ListRemoteBackups(target);
  if (!list.ok()) {
    // Said, never silent: the user must know that nothing was listed.
    ShowFtpFailure(list.status());
    (void)tui::Alert("FALHA NA CONEXÃO COM O SERVIDOR REMOTO"_cp);
    return true;
  }
  if (list->empty()) {
    (void)tui::Alert("NUNCA FOI REALIZADO NENHUM BACKUP EM NOSSO SERVIDOR REMOTO");
    return false;
  }
  const net::FtpEntry* e = ChooseRemoteBackup(*list);
  if (e == nullptr ||
      tui::Alert("CONFIRMA DOWNLOAD DESSE BACKUP "_cp + e->name + "?",
                 {"Sim", "Não"_cp}) != 1) {
    return true;
  }
  (void)MakeBackupFolder(run.bak);
  const int64_t size = e->size;
  const std::string name = e->name;
  auto local = DownloadBackup(
      target, name, run.bak,
      [&](int64_t done, int64_t) { return FtpProgress(done, size, name); },
      size);
  if (!local.ok()) {
    ShowFtpFailure(local.status());
    (void)tui::Alert(local.status().code() == StatusCode::kCancelled
                         ? "DOWNLOAD CANCELADO"
                         : "FALHA NO DOWNLOAD");
    s.RestoreScreen(run.saved);
    return false;
  }
  (void)tui::Alert("DOWNLOAD REALIZADO COM SUCESSO!");
  s.RestoreScreen(run.saved);
  RestoreDownloaded(run, *local);
  return true;
}

// Step 8: the access tables again; a user whose password the restored
// table no longer holds (or who is gone from it) must log in again.
void RequireNewLoginIfChanged(const std::optional<std::string>& before) {
  runtime::ReopenAccessTables();
  if (LoggedInPassword() != before) {
    ui::MsgBox("É preciso sair e fazer um novo login!"_cp,
               "ALERTA DE SEGURANÇA"_cp, "GR+/R", "R/GR+*", 5);
    ui::EndProgram();
  }
}

}  // namespace

void Restore() {
  term::Screen& s = term::TheScreen();
  auto& names = expr::Interpreter::Get().names();
  names.Assign("CPROGRAMA", Value::Text("RESTAURAÇÃO DE BACKUPS"_cp));
  runtime::Desktop(runtime::MainTitle(), names.Text("CPROGRAMA"));
  ui::TrJanela(3, 1, 6, 32, "W+/BG", "", true);
  int choice = tui::MenuTo(
      {{4, 2, " 1. Restaura Backup Local   ", "Restaura backup local", nullptr},
       {5, 2, " 2. Restaura Backup Remoto  ",
        "Restaura backup do nosso servidor da internet", nullptr}});
  if (choice == 0) return;
  RestoreRun run{s.SaveScreen(), SettingsLogo(), schema::DataPath("BAK")};
  runtime::ReopenAccessTables();
  const std::optional<std::string> password_before = LoggedInPassword();
  if (choice == 1) {
    RestoreLocal(run);
  } else if (!RestoreRemote(run)) {
    return;
  }
  s.RestoreScreen(run.saved);
  RequireNewLoginIfChanged(password_before);
}

void RegisterRestoreRoutines(expr::Registry& registry) {
  registry.Register("RESTORE", [](expr::Args) -> Result<Value> {
    Restore();
    return Value();
  });
  registry.Register("PRESBAR", [](expr::Args args) -> Result<Value> {
    PResBar(expr::Arg(args, 0).text(),
            static_cast<int>(expr::Arg(args, 1).number()),
            static_cast<int>(expr::Arg(args, 2).number()));
    return Value();
  });
}

}  // namespace vendarim::maintenance
