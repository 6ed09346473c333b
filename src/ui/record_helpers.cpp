/*
 * Implements the ABREDBF, INSERE and LOCKREG routines and the key-hold helpers on top of the
 * global work areas. OpenShared opens and indexes a table, and AbreDbf adds the failure box.
 * Insere appends with retries, then stamps the record. LockReg locks the record, then stamps it.
 * Record locks and key holds share one wait loop, WaitInUse, which takes a try callback and a
 * message callback. Busy or Locked means another workstation; any other failure of the table layer
 * goes to the runtime error dialog.
 */
#include "ui/record_helpers.h"

#include <time.h>

#include <functional>
#include <vector>

#include "base/text.h"
#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "os/environment.h"
#include "os/files.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/error_dialog.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;
using expr::Value;

// Under a fixed test clock, the pause only advances that clock, so tests never really sleep.
// Otherwise tv_sec stays 0, so only pauses under a second are expressed; 0.1 gives 100000000 ns.
void Sleep(double seconds) {
  if (base::Clock::IsFixed()) {
    base::Clock::Advance(seconds);
    return;
  }
  timespec ts{0, static_cast<long>(seconds * 1e9)};
  nanosleep(&ts, nullptr);
}

// Busy and Locked share the exclusive-use text. Codes without their own line fall back to the
// first 60 characters of the status message.
std::string Reason(const Status& st) {
  switch (st.code()) {
    case StatusCode::kNotFound:
      return "Arquivo não encontrado."_cp;
    case StatusCode::kBusy:
    case StatusCode::kLocked:
      return "Tabela em uso exclusivo por outra estação."_cp;
    case StatusCode::kCorrupt:
      return "Arquivo danificado."_cp;
    case StatusCode::kPermissionDenied:
      return "Sem permissão de acesso ao arquivo."_cp;
    default:
      return st.message().substr(0, 60);
  }
}

void Bug(const Status& st) { RuntimeErrorDialog(st.ToString()); }

// Gives empty text when the field is absent, unreadable or not text, so the in-use message can be
// built from any table.
std::string FieldText(dbf::WorkArea& area, std::string_view name) {
  auto v = area.GetField(name);
  return v.ok() && v->is_text() ? base::AllTrim(v->text()) : std::string();
}

}  // namespace

Status OpenShared(const std::string& file, const std::string& alias,
                  const std::string& index_file) {
  dbf::WorkAreas& areas = TheWorkAreas();
  // An alias that is already open is reused, not reopened. It is moved back to order 1 only when a
  // later order is selected; order 0 or 1 is left as it is.
  if (dbf::WorkArea* open = areas.Find(alias)) {
    if (open->OrdNumber() > 1) {
      Status st = open->SetOrder(1);
      if (!st.ok()) Bug(st);
    }
    return Status::Ok();
  }
  std::string index = index_file;
  // With no index given, a .CDX named after the table is used if one exists in any letter case. A
  // given name without a dot gets ".CDX", so "PROC" becomes "PROC.CDX".
  if (index.empty()) {
    auto cdx = dbf::FindFileAnyCase(areas.ResolvePath(file + ".CDX"));
    if (cdx.ok()) index = *cdx;
  } else {
    index = areas.ResolvePath(index.find('.') == std::string::npos ? index + ".CDX" : index);
  }
  Status st = areas.Use(file, alias);
  // Use makes the new area current. Its order list is replaced by the one index, and order 1 is
  // chosen when the index has orders. Any failure closes the alias again, and that failure is
  // returned.
  if (st.ok() && !index.empty()) {
    dbf::WorkArea* area = areas.Current();
    st = area->OrdListClear();
    if (st.ok()) st = area->OrdListAdd(index);
    if (st.ok() && area->OrdCount() > 0) st = area->SetOrder(1);
    if (!st.ok()) (void)areas.Close(alias);
  }
  return st;
}

bool AbreDbf(const std::string& file, const std::string& alias,
             const std::string& index_file) {
  Status st = OpenShared(file, alias, index_file);
  if (!st.ok()) {
    MsgBox(std::vector<std::string>{"Não foi possível abrir a tabela "_cp + file + " (" +
                                        alias + ").",
                                    Reason(st)},
           "ALERTA!");
    return false;
  }
  return true;
}

void StampAudit() {
  dbf::WorkArea* area = TheWorkAreas().Current();
  // Tables without LAST_USER get no stamp. In the others, each of the four fields is written only
  // if the table has it.
  if (area == nullptr || area->FieldPos("LAST_USER") < 0) return;
  auto& names = expr::Interpreter::Get().names();
  std::string user = os::LoginName();
  // A longer login name is blanked, not truncated.
  if (user.size() > 15) user.clear();
  // MUDANCA comes from base::Clock, so a fixed test clock decides the stamped date.
  for (auto [field, value] :
       {std::pair<const char*, Value>{"LAST_USER", Value::Text(names.Text("XOPERADOR"))},
        {"MUDANCA", Value::FromDate(base::Clock::Today())},
        {"REDEUSU", Value::Text(user)},
        {"REDECOM", Value::Text(os::ComputerName())}}) {
    if (area->FieldPos(field) < 0) continue;
    Status st = area->PutField(field, value);
    if (!st.ok()) Bug(st);
  }
}

void Insere() {
  dbf::WorkArea* area = TheWorkAreas().Current();
  if (area == nullptr) Bug(RuntimeError("INSERE: no table in use"));
  for (;;) {
    Status st = area->Append();
    if (st.ok()) break;
    // Only Busy and Locked count as waiting on another workstation. For those, the loop has no
    // limit on tries.
    if (st.code() != StatusCode::kBusy && st.code() != StatusCode::kLocked) Bug(st);
    // Another workstation holds the append lock for a moment; a short
    // pause keeps this one from hammering the file server meanwhile.
    Sleep(0.1);
  }
  // Stamping happens after a successful append, while the new record is still locked.
  StampAudit();
}

namespace {

// The in-use wait of LOCKREG and HOLDKEY: `try_lock` every 0.3 s (a key
// ends a wait early); after five failed tries the "ALERTA!" box with the
// lines `say` gives, which waits for a key and up to 5 seconds more while
// staying on the screen. Esc at the box or in those seconds gives up.
bool WaitInUse(const std::function<bool()>& try_lock,
               const std::function<std::vector<std::string>()>& say) {
  bool locked = try_lock();
  // count includes the first try. Each pass waits up to 0.3 s for a key, tries again and counts.
  // The first box therefore comes after four pauses, about 1.2 s with no keys.
  int count = 1;
  while (!locked) {
    term::TheKeyboard().Inkey(0.3);
    locked = try_lock();
    ++count;
    if (count >= 5 && !locked) {
      term::Screen& s = term::TheScreen();
      // The box is kept on screen through WaitKey(5), so the screen under it is saved here and
      // restored only after that extra wait.
      std::string under = s.SaveScreen();
      int key = MsgBox(say(), "ALERTA!", term::ColourPairText(s.Colour()),
                       "GR+*/B", 0, /*keep=*/true);
      int more = WaitKey(5);
      s.RestoreScreen(under);
      // A key pressed in the five seconds overrides the box's answer. Resetting count to 0 means
      // later boxes come after five pauses, not four.
      if (more != 0) key = more;
      count = 0;
      if (key == term::kKeyEsc) return false;
    }
  }
  return true;
}

}  // namespace

bool LockCurrentRecord() {
  dbf::WorkArea* area = TheWorkAreas().Current();
  if (area == nullptr) Bug(RuntimeError("LOCKREG: no table in use"));
  auto try_lock = [&]() -> bool {
    Status st = area->Lock(false);
    if (st.ok()) return true;
    // Contention answers false so the wait goes on; other failures go to Bug.
    if (st.code() != StatusCode::kLocked && st.code() != StatusCode::kBusy) Bug(st);
    return false;
  };
  // The holder is the last one who changed the record, as written to the
  // file.
  auto say = [&] {
    (void)area->GoTo(area->RecNo());
    // REDEUSU is preferred, with LAST_USER used when it is blank. The text is rebuilt each time
    // the box appears, so a change of holder shows.
    std::string who = FieldText(*area, "REDEUSU");
    if (who.empty()) who = FieldText(*area, "LAST_USER");
    return std::vector<std::string>{
        " O registro näo pode ser alterado enquanto"_cp,
        who + "/" + FieldText(*area, "REDECOM") + " estiver usando!",
        " Espere ou volte mais tarde!"};
  };
  return WaitInUse(try_lock, say);
}

bool LockReg() {
  // The stamp is written only once the lock is held, so giving up with Esc leaves the record
  // untouched.
  if (!LockCurrentRecord()) return false;
  StampAudit();
  return true;
}

bool HoldKey(dbf::WorkArea& area, const std::string& key) {
  auto try_hold = [&]() -> bool {
    // The same wait as the record lock, but on a named hold of the table; the message names no
    // one.
    Status st = area.table().LockHold(key, /*wait=*/false);
    if (st.ok()) return true;
    if (st.code() != StatusCode::kLocked && st.code() != StatusCode::kBusy) Bug(st);
    return false;
  };
  auto say = [] {
    return std::vector<std::string>{
        " Outra estação está gravando estes dados agora."_cp,
        " Espere ou volte mais tarde!"};
  };
  return WaitInUse(try_hold, say);
}

std::string NextCodeKey(const std::string& field, int group) {
  // For example, ("CODIGO", 3) gives "NEXT CODIGO 3", and a negative group gives "NEXT CODIGO".
  return "NEXT " + field + (group < 0 ? "" : " " + std::to_string(group));
}

void ReleaseKey(dbf::WorkArea& area, const std::string& key) {
  Status st = area.table().UnlockHold(key);
  if (!st.ok()) Bug(st);
}

void RegisterRecordHelpers(expr::Registry& registry) {
  // Arguments are read with defaults, so ABREDBF without an index argument passes "" and looks for
  // a matching .CDX.
  registry.Register("ABREDBF", [](expr::Args a) -> Result<Value> {
    return Value::Logical(AbreDbf(ArgText(a, 0), ArgText(a, 1), ArgText(a, 2)));
  });
  registry.Register("INSERE", [](expr::Args) -> Result<Value> {
    Insere();
    return Value();
  });
  registry.Register("LOCKREG", [](expr::Args) -> Result<Value> {
    return Value::Logical(LockReg());
  });
}

}  // namespace vendarim::ui
