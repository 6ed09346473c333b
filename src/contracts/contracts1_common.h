#pragma once
// Small helpers shared by the contract-state, amendments, managers and
// execution-stage screens: field reads that never fail, the contract key,
// the platform's text equality on contract numbers, row clearing and the
// screen frame. Not thread-safe (one thread).

#include <string>

#include "base/text.h"
#include "base/date.h"
#include "base/status.h"
#include "dbf/work_area.h"
#include "expr/interpreter.h"
#include "expr/value.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/field_values.h"
#include "ui/window_kit.h"

namespace vendarim::contracts::detail {

inline expr::Names &Names() { return expr::Interpreter::Get().names(); }
inline term::Screen &Scr() { return term::TheScreen(); }

inline void Report(const Status &s) {
  if (!s.ok()) tui::ReportError(s);
}

// Field values; a missing field, or the phantom record, reads blank.
inline std::string TextOf(dbf::WorkArea &area, const char *field) {
  auto v = area.GetField(field);
  return v.ok() && (v->is_text() || v->is_memo()) ? v->text() : "";
}
using ui::DateOf;
using ui::NumberOf;
inline bool LogicalOf(dbf::WorkArea &area, const char *field) {
  auto v = area.GetField(field);
  return v.ok() && v->is_logical() && v->logical();
}

// The key every contract table is ordered by: year first.
inline std::string CtrKey(const std::string &ctr) {
  std::string right = ctr.size() > 2 ? ctr.substr(ctr.size() - 2) : ctr;
  return right + ctr.substr(0, 3);
}

// Text '=': the stored text equals the number over the number's length.
inline bool CtrEquals(const std::string &stored, const std::string &ctr) {
  if (ctr.size() > stored.size())
    return stored + std::string(ctr.size() - stored.size(), ' ') == ctr;
  return stored.compare(0, ctr.size(), ctr) == 0;
}

// Process key of the current winner row.
std::string ProcessKeyOf(dbf::WorkArea &emp);

// Blanks rows top..bottom over columns left..right (right < 0: the last).
using ui::ClearRows;

// Sets the screen name and draws the frame (DESKTOP, when registered).
void Frame(const std::string &program);

// "@R 999/99" of a contract number.
std::string CtrPicture(const std::string &ctr);

// The logged-in user's code, 3 characters.
std::string Operator();

// Puts US back on the logged-in user (CODIGO tag), when it is open.
void UsersBackOnOperator();

}  // namespace vendarim::contracts::detail

#include <functional>
#include <vector>

#include "tui/browse.h"
#include "ui/keep_place.h"
#include "ui/navegar.h"

namespace vendarim::contracts::detail {

// Whether a field holds nothing (blank text or memo, 0, empty date, false).
bool BlankField(dbf::WorkArea &area, const std::string &field);

// The insert step shared by the contract browses' insert routines: with
// `area` current, appends with INSERE (locked, audit-stamped), lets `fill`
// write the keys and defaults, saves the row (no lock is held while the
// user types), shows it on the browse's last row and lets INSERIR walk the
// running browse's columns from `column`, the row already appended. When
// the walk ends with Esc while every field of `values` is still blank, the
// row is taken out again (locked, deleted, unlocked, committed), so an
// abandoned insert leaves nothing that reads as a real entry.
void AppendAndWalk(tui::Browse &browse, dbf::WorkArea &area,
                   const std::function<void()> &fill, int column,
                   const std::vector<std::string> &values, bool with_hints);

}  // namespace vendarim::contracts::detail

namespace vendarim::contracts::detail {

// Writes one field of the current record of `alias` under LOCKREG (lock,
// assign, unlock, commit); nothing when the area is missing, at end of
// file, or the user gives the lock up.
void WriteLocked(const char *alias, const char *field,
                 const expr::Value &value);

// The contract number prompt at 3,2 ("@R 999/99"); false on Esc.
bool ReadContractNumber(std::string *ctr);

// An action-list block that runs `fn` on the browse it is called for.
using ui::BrowseAction;

// Remembers an area's order and record and puts them back when it ends.
using KeepPosition = ui::KeepPlace;

}  // namespace vendarim::contracts::detail
