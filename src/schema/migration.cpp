/*
 * Migrates a table whose stored fields no longer match their definition by copying its records
 * into a work table, MIG_<TABLE>, then swapping the files. Atualiza first finishes any swap left
 * behind, compares the structures, opens the old table exclusively, then creates and fills the
 * copy, checks the counts, writes the .OK marker and renames. A failure while creating, filling or
 * checking the copy removes it and ends the program. After the marker, RecoverInterruptedMigration
 * can complete the renames on a later call. Module state holds the support address, an optional
 * probe, the wait interval and a running count.
 */
#include "schema/migration.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "dbf/file_io.h"
#include "dbf/record.h"
#include "dbf/table_swap.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "schema/compare.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "ui/error_dialog.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::schema {
namespace {

using namespace vendarim::literals;

std::string g_support_address;
MigrationProbe g_probe;
// Seconds each waiting message stays on screen between two exclusive-open attempts; SetWaitSeconds
// changes it.
double g_wait_seconds = 3;
// Counts live RunningScope objects, so MigrationRunning is true while recovery or a copy is under
// way, nested scopes included.
int g_running = 0;

struct RunningScope {
  RunningScope() { ++g_running; }
  ~RunningScope() { --g_running; }
};

// Reports a stage to the probe when one is set: "copy" with the number of records copied so far,
// "marker", and the swap stages with 0.
void Probe(std::string_view stage, uint32_t n) {
  if (g_probe) g_probe(stage, n);
}

// An operator name that is empty or all spaces means no user has logged in yet, and the screens
// then use the plain colours.
bool OperatorEmpty() {
  std::string op = expr::Interpreter::Get().names().Text("XOPERADOR");
  return op.find_first_not_of(' ') == std::string::npos;
}

// The existing file of that name in the data folder, whatever its case, or
// "" when there is none.
std::string Existing(const std::string& file_name) {
  auto found = dbf::FindFileAnyCase(DataPath(file_name));
  return found.ok() ? *found : std::string();
}

// For example, "termos" gives "MIG_TERMOS"; the work table, its memo file and the marker all carry
// this name.
std::string WorkName(const std::string& table) { return "MIG_" + base::Upper(table); }

// Makes renames and removals in the data folder durable.
void SyncFolder(const std::string& any_file) {
  std::string dir = ".";
  auto slash = any_file.rfind('/');
  // Takes the folder part of the path: "/X.OK" gives "/", and a bare file name gives ".". Failures
  // to open or sync the folder are ignored.
  if (slash != std::string::npos) dir = any_file.substr(0, slash == 0 ? 1 : slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

void RemoveIfExists(const std::string& file_name) {
  std::string path = Existing(file_name);
  if (!path.empty()) (void)os::RemoveFile(path);
}

// The abort text on the cleared screen, logged, then the end of the program.
[[noreturn]] void Abort(const std::string& table) {
  (void)ui::TheWorkAreas().CloseAll();
  term::Screen& s = term::TheScreen();
  s.Clear();
  s.SetPos(0, 0);
  std::vector<std::string> lines = {
      "O SISTEMA NÃO CONSEGUIU ATUALIZAR O BANCO DE DADOS "_cp + table,
      "CONTATE O DESENVOLVEDOR EM " + g_support_address, "RECUPERE O BACKUP!"};
  for (size_t i = 0; i < lines.size(); ++i) s.Say(static_cast<int>(i), 0, lines[i]);
  s.SetPos(static_cast<int>(lines.size()), 0);
  (void)ui::AppendErrorLog(lines[0]);
  ui::WaitKey();
  ui::EndProgram();
}

// Renames `from` over `to`; while it fails the user may try again or give
// up (false).
bool RenameWithRetry(const std::string& from, const std::string& to, const std::string& table) {
  for (;;) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    int choice = tui::Alert("ERRO AO RENOMEAR O ARQUIVO "_cp + table +
                                ".DBF, ALGUÉM MAIS ACESSANDO O SISTEMA?"_cp,
                            {"Tenta novamente", "Aborta"});
    // Any answer other than the first button gives up.
    if (choice != 1) return false;
  }
}

// Removes the unfinished copy; the old table was not touched.
[[noreturn]] void AbandonCopy(const std::string& table, std::unique_ptr<dbf::Table>& copy,
                              std::unique_ptr<dbf::Table>& old) {
  // Both tables are closed before their files are removed. The .OK marker is removed too, so no
  // later run finishes a swap from this copy.
  copy.reset();
  old.reset();
  RemoveIfExists(WorkName(table) + ".DBF");
  RemoveIfExists(WorkName(table) + ".FPT");
  RemoveIfExists(WorkName(table) + ".OK");
  Abort(table);
}

void FailCopy(const std::string& table, const Status& st, std::unique_ptr<dbf::Table>& copy,
              std::unique_ptr<dbf::Table>& old) {
  // The engine's error message is cut to 120 characters before it is shown.
  tui::Alert("ERRO NA MIGRAÇÃO DOS REGISTROS DE "_cp + table + ": " + st.message().substr(0, 120));
  AbandonCopy(table, copy, old);
}

// How an old field reaches the new record.
enum class Carry { kCopy, kVal, kCtod, kEmpty };

struct FieldMap {
  int from;
  int to;
  Carry carry;
};

std::vector<FieldMap> MapFields(const dbf::Structure& old_fields, const dbf::Structure& def,
                                const Renames& renames) {
  std::vector<FieldMap> map;
  for (int i = 0; i < static_cast<int>(old_fields.size()); ++i) {
    const std::string name = base::Upper(old_fields[i].name);
    // An old field is looked up in the definition under its own name first. Failing that, it is
    // looked up under the new name of a rename whose old name matches without regard to case; a
    // field found neither way is dropped.
    int to = dbf::FindField(def, name);
    if (to < 0) {
      for (const auto& [old_name, new_name] : renames) {
        if (base::Upper(old_name) == name) {
          to = dbf::FindField(def, new_name);
          break;
        }
      }
    }
    if (to < 0) continue;
    char a = old_fields[i].type, b = def[to].type;
    // The same type is copied as it is; text to number goes through Val and text to date through
    // Ctod. Any other type change gets no mapping, so that new field stays blank.
    Carry carry = a == b                  ? Carry::kCopy
                  : a == 'C' && b == 'N'  ? Carry::kVal
                  : a == 'C' && b == 'D'  ? Carry::kCtod
                                          : Carry::kEmpty;
    if (carry != Carry::kEmpty) map.push_back({i, to, carry});
  }
  return map;
}

Status CopyRecord(dbf::Table& old, const dbf::Record& in, dbf::Table& copy,
                  const std::vector<FieldMap>& map, dbf::Record* out) {
  // The output record is reused for every row, so it is blanked first and fields without a mapping
  // keep the blank value.
  out->Blank();
  for (const FieldMap& m : map) {
    char type = in.fields()[m.from].type;
    switch (m.carry) {
      case Carry::kCopy:
        if (type == 'C') {
          std::string text = in.Text(m.from);
          out->SetText(m.to, text);
        } else if (type == 'N') {
          out->SetNumber(m.to, in.Number(m.from));
        } else if (type == 'D') {
          out->SetDate(m.to, in.DateValue(m.from));
        } else if (type == 'L') {
          // A logical whose stored text is all spaces stays unset instead of becoming false.
          if (in.Raw(m.from).find_first_not_of(' ') != std::string_view::npos) {
            out->SetLogical(m.to, in.Logical(m.from));
          }
        } else if (type == 'M') {
          // The memo text is written into the copy's own memo file and the new block number is
          // stored. The memo is skipped only when its block number is 0 and ParseMemoBlock
          // succeeds.
          if (in.MemoBlock(m.from) != 0 || !in.ParseMemoBlock(m.from)) {
            VND_ASSIGN_OR_RETURN(std::string text, old.ReadMemoField(in, m.from));
            VND_ASSIGN_OR_RETURN(uint32_t nb, copy.WriteMemo(text, 0));
            out->SetMemoBlock(m.to, nb);
          }
        }
        break;
      case Carry::kVal:
        out->SetNumber(m.to, base::Val(in.Text(m.from)));
        break;
      case Carry::kCtod:
        out->SetDate(m.to, base::Ctod(in.Text(m.from)));
        break;
      case Carry::kEmpty:
        break;
    }
  }
  return Status();
}

// Refreshes the record count, then reads every record again and counts those not marked deleted.
Result<uint32_t> CountLive(dbf::Table& t) {
  VND_ASSIGN_OR_RETURN(uint32_t count, t.RefreshCount());
  uint32_t live = 0;
  dbf::Record rec;
  for (uint32_t r = 1; r <= count; ++r) {
    VND_RETURN_IF_ERROR(t.ReadRecord(r, &rec));
    if (!rec.deleted()) ++live;
  }
  return live;
}

Result<std::unique_ptr<dbf::Table>> OpenExclusive(const std::string& path, int* waits) {
  std::unique_ptr<dbf::Table> table;
  Status st = WaitForExclusive(
      [&]() -> Status {
        VND_ASSIGN_OR_RETURN(table, dbf::Table::Open(path, {.exclusive = true}));
        return Status();
      },
      waits);
  if (!st.ok()) return st;
  return table;
}

void CloseAlias(const std::string& alias) {
  if (alias.empty()) return;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  if (areas.Find(alias) != nullptr) (void)areas.Close(alias);
}

void WriteMarker(const std::string& path, bool new_has_memo) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  // The marker text records whether the new definition has a memo file.
  std::fputs(new_has_memo ? "FPT\n" : "DBF\n", f);
  std::fflush(f);
  (void)fsync(fileno(f));
  std::fclose(f);
}

// The renames of the commit, from the marker on (dbf/table_swap.h). Returns
// false when the user gave up at a failed rename; `renamed_any` tells
// whether something moved.
bool FinishSwap(const std::string& table, bool* renamed_any) {
  const std::string up = base::Upper(table);
  dbf::SwapHooks hooks;
  hooks.rename = [&](const std::string& from, const std::string& to) {
    return RenameWithRetry(from, to, up);
  };
  hooks.stage = [](std::string_view stage) { Probe(stage, 0); };
  // A cancelled status means the user gave up at a rename. Any other error goes to the runtime
  // error dialog, and FinishSwap still returns true.
  Status st = dbf::CompleteSwap(DataPath(up + ".DBF"), hooks, renamed_any);
  if (st.code() == StatusCode::kCancelled) return false;
  if (!st.ok()) ui::RuntimeErrorDialog(st.ToString());
  return true;
}

}  // namespace

std::string DataPath(const std::string& file_name) {
  return ui::TheWorkAreas().ResolvePath(file_name);
}

void SetSupportAddress(std::string address) { g_support_address = std::move(address); }
bool MigrationRunning() { return g_running > 0; }
void SetMigrationProbe(MigrationProbe probe) { g_probe = std::move(probe); }
void SetWaitSeconds(double seconds) { g_wait_seconds = seconds; }

Status WaitForExclusive(const std::function<Status()>& try_open, int* waits) {
  int counter = 0;
  for (;;) {
    Status st = try_open();
    // Only a busy or locked table makes it wait; success and every other error return at once.
    // There is no limit on the rounds, and each round shows the waiting message with a two-digit
    // counter for g_wait_seconds.
    if (st.code() != StatusCode::kBusy && st.code() != StatusCode::kLocked) return st;
    ui::MsgBox("SISTEMA PRECISA ATUALIZAR, SAIAM DO SISTEMA AGORA " + base::Str(counter, 2), "",
               "W+/R", "", g_wait_seconds);
    ++counter;
    if (waits != nullptr) ++*waits;
  }
}

void Updating(const std::string& table, double done, double total) {
  term::Screen& s = term::TheScreen();
  std::string saved_colour = s.GetColor();
  s.DispBegin();
  const bool before_login = OperatorEmpty();
  s.SayColour(17, 9, "Atualizando: " + table + std::string(15, ' '),
              before_login ? "W+/N" : "W+/W");
  // With done 1 and total 4 the share is 0.25, so the title reads 25% and 15 of the 60 cells are
  // drawn full.
  double share = total > 0 ? done / total : 0;
  std::string percent = base::Str(base::Round(100 * share, 0), 10, 0);
  percent.erase(0, percent.find_first_not_of(' '));
  percent += "%";
  ui::TrJanela(18, 9, 20, 71, "W/B", percent, true);
  s.SayColour(19, 10, std::string(60, '\xB1'), "W+/BG");
  int full = static_cast<int>(std::floor(60 * share));
  if (full > 0) s.SayColour(19, 10, std::string(std::min(full, 60), '\xDB'), "W+/BG");
  // On the last record the bar is drawn full and the completion text is centred within its 60
  // cells.
  if (total > 0 && done == total) {
    s.SayColour(19, 10, std::string(60, '\xDB'), "W+/BG");
    std::string done_text = "Atualização completa!"_cp;
    int left = (60 - static_cast<int>(done_text.size())) / 2;
    s.SayColour(19, 10 + left, done_text, "B/W+*");
  }
  s.DispEnd();
  s.SetColor(saved_colour);
}

bool RecoverInterruptedMigration(const std::string& table, int* waits) {
  const std::string up = base::Upper(table);
  // Without a marker there is nothing to finish, and no exclusive open is tried.
  if (Existing(WorkName(up) + ".OK").empty()) return false;
  RunningScope running;
  // Under the exclusive open, with the marker checked again (another
  // workstation may have finished it while this one waited).
  bool done = false;
  Status st = WaitForExclusive(
      [&]() -> Status {
        VND_ASSIGN_OR_RETURN(done, dbf::FinishPendingSwap(DataPath(up + ".DBF"), false));
        return Status();
      },
      waits);
  // Any failure other than waiting ends the program through the abort screen.
  if (!st.ok()) Abort(up);
  return done;
}

MigrationResult Atualiza(const dbf::Structure& definition, const std::string& table,
                         const std::string& alias, const Renames* renames) {
  MigrationResult result;
  const std::string up = base::Upper(table);
  // The alias is closed first, so the table is not held open here while the exclusive opens run.
  CloseAlias(alias);
  result.recovered = RecoverInterruptedMigration(up, &result.waits);

  // 1-2. The stored structure against the definition.
  std::string path = Existing(up + ".DBF");
  // A missing table file is not created here; the result comes back with nothing migrated.
  if (path.empty()) return result;
  dbf::Structure stored;
  Status st = WaitForExclusive(
      [&]() -> Status {
        VND_ASSIGN_OR_RETURN(auto t, dbf::Table::Open(path, {.read_only = true}));
        stored = t->structure();
        return Status();
      },
      &result.waits);
  if (!st.ok()) ui::RuntimeErrorDialog(st.ToString());
  // With a rename list the structures are compared by name, otherwise by position. Equal
  // structures end the call here without a migration.
  if (SameStructure(definition, stored, renames != nullptr, [] { ui::Rodando(); })) return result;

  // 3-6. Announce.
  term::Screen& s = term::TheScreen();
  tui::Alert("SERÁ NECESSÁRIO ATUALIZAR "_cp + up);
  const bool before_login = OperatorEmpty();
  s.SetColor(before_login ? "W/N" : "W+/W");
  auto& registry = expr::Interpreter::Get().registry();
  RunningScope running;
  // The backup check before a migration belongs to the backup module.
  if (registry.Contains("ATUALIZABKP")) {
    std::vector<expr::Value> args = {expr::Value::Text(up)};
    (void)registry.Call("ATUALIZABKP", args);
  }
  std::string notice = "Atualizando " + up + ", aguarde...";
  if (before_login) {
    s.OutLine(notice);
  } else {
    ui::MsgRoda(notice, "W+/BG");
  }
  Renames none;
  const Renames& rename_list = renames != nullptr ? *renames : none;

  // 8. Exclusive use of the old table.
  auto opened = OpenExclusive(path, &result.waits);
  if (!opened.ok()) ui::RuntimeErrorDialog(opened.status().ToString());
  std::unique_ptr<dbf::Table> old = std::move(*opened);

  // 9. The copy beside it; a leftover of an unfinished copy goes first.
  const std::string work = WorkName(up);
  std::unique_ptr<dbf::Table> copy;
  RemoveIfExists(work + ".DBF");
  RemoveIfExists(work + ".FPT");
  st = dbf::Table::Create(DataPath(work + ".DBF"), definition);
  // The new files serve the same users as the old ones (mode, group and,
  // where the system allows, owner).
  if (st.ok()) st = dbf::KeepOwnership(path, DataPath(work + ".DBF"));
  // The copy's memo file takes its ownership from the old memo file, or from the old table file
  // when the old table has no memo.
  if (st.ok() && !Existing(work + ".FPT").empty()) {
    std::string old_memo = Existing(up + ".FPT");
    st = dbf::KeepOwnership(old_memo.empty() ? path : old_memo, Existing(work + ".FPT"));
  }
  if (st.ok()) {
    auto c = dbf::Table::Open(DataPath(work + ".DBF"), {.exclusive = true});
    if (c.ok()) {
      copy = std::move(*c);
    } else {
      st = c.status();
    }
  }
  if (!st.ok()) FailCopy(up, st, copy, old);

  // 10-12. Record by record, with the progress box.
  const uint32_t total = old->record_count();
  std::vector<FieldMap> map = MapFields(old->structure(), copy->structure(), rename_list);
  std::string screen = s.SaveScreen();
  int row = s.Row();
  dbf::Record in;
  dbf::Record out(&copy->layout());
  uint32_t counter = 1;
  // The loop reads every stored record, deleted ones included, while counter counts only the
  // copied ones. With 4 live records and none deleted, the box shows 1 of 4 through 4 of 4 and
  // ends complete.
  for (uint32_t r = 1; r <= total; ++r) {
    st = old->ReadRecord(r, &in);
    if (!st.ok()) break;
    if (in.deleted()) continue;
    Updating(up, counter, total);
    ++counter;
    st = CopyRecord(*old, in, *copy, map, &out);
    if (st.ok()) st = copy->AppendRecord(out, true).status();
    // A read or copy error ends the loop; Commit is then skipped and the error reaches FailCopy.
    if (!st.ok()) break;
    ++result.copied;
    Probe("copy", result.copied);
  }
  s.RestoreScreen(screen);
  s.SetPos(row, 0);
  if (st.ok()) st = copy->Commit();
  if (!st.ok()) FailCopy(up, st, copy, old);

  // 13-14. Every record that is not deleted must be in the copy.
  auto live = CountLive(*old);
  auto copied = copy->RefreshCount();
  // Three counts must agree: the live records in the old table, the records in the copy file, and
  // the records appended in the loop.
  if (!live.ok() || !copied.ok() || *live != *copied || *copied != result.copied) {
    tui::Alert(
        "ERRO NA MIGRAÇÃO DOS REGISTROS. QUANTIDADE DE REGISTROS NÃO SÃO IGUAIS. CONTATE O SUPORTE"_cp);
    AbandonCopy(up, copy, old);
  }

  // 15-18. The commit: from the marker on, the copy is the table.
  const bool new_has_memo = dbf::Layout(definition).has_memo;
  // The marker is written and the folder synced before any rename, so an interruption after this
  // point is finished by RecoverInterruptedMigration instead of being lost.
  WriteMarker(DataPath(work + ".OK"), new_has_memo);
  SyncFolder(DataPath(work + ".OK"));
  Probe("marker", 0);
  bool renamed = false;
  if (!FinishSwap(up, &renamed)) {
    // If nothing was renamed yet, the copy and the marker are removed. After a partial rename the
    // marker stays, so recovery can finish the swap.
    if (!renamed) AbandonCopy(up, copy, old);
    Abort(up);
  }
  // Both tables are closed before returning, and migrated is set only after the swap.
  copy.reset();
  old.reset();
  result.migrated = true;
  return result;
}

}  // namespace vendarim::schema
