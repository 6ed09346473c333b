#pragma once
// The small pieces every contract screen and report shares: the
// interpreter's names and the screen, the open work areas by alias, field
// reads that never fail (a missing area or field, or the phantom record,
// reads blank, 0, the empty date or false), the process key of a row and
// the process it names, the contract number prompt and its picture, the
// logged-in user, one-field locked writes, the insert walks of the contract
// browses and the empty browse action. Not thread-safe (one thread).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/status.h"
#include "dbf/work_area.h"
#include "expr/interpreter.h"
#include "expr/value.h"
#include "reports/report_fields.h"
#include "term/terminal.h"
#include "tui/browse.h"
#include "ui/keep_place.h"
#include "ui/navegar.h"
#include "ui/window_kit.h"

namespace vendarim::contracts {

inline expr::Names& Names() { return expr::Interpreter::Get().names(); }
inline term::Screen& Scr() { return term::TheScreen(); }

// The open work area of `alias`, nullptr when none.
using reports::Area;
// Field reads of an area's current record (blank, 0 or the empty date
// when the area or the field is missing).
using reports::FieldDate;
using reports::FieldNumber;
using reports::FieldText;
// The same for a logical field: false when missing.
bool FieldLogical(dbf::WorkArea* area, const char* field);
// Whether a field holds nothing (blank text or memo, 0, empty date, false).
bool BlankField(dbf::WorkArea& area, const std::string& field);

// Reports a failed table operation in the error box.
void Report(const Status& s);

// Blanks rows top..bottom over columns left..right (right < 0: the last).
using ui::ClearRows;
// Puts an area back on its order and record when the scope ends.
using ui::KeepPlace;
// An action-list block that runs `fn` on the browse it is called for.
using ui::BrowseAction;

// MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL of the area's current record.
std::string ProcessKeyOf(dbf::WorkArea* area);
// Positions PRO (tag PROC) on the process with that key; false when none.
bool SeekProcess(const std::string& key);

// "@R 999/99" of a contract number.
std::string CtrPicture(const std::string& ctr);
// The contract number prompt at 3,2 ("@R 999/99"); false on Esc.
bool ReadContractNumber(std::string* ctr);

// The logged-in user's code, 3 characters.
std::string Operator();
// Puts US back on the logged-in user (CODIGO tag), when it is open.
void UsersBackOnOperator();

// Writes one field of the current record of `alias` under LOCKREG (lock,
// assign, unlock, commit); nothing when the area is missing, at end of
// file, or the user gives the lock up.
void WriteLocked(const char* alias, const char* field,
                 const expr::Value& value);

// The insert step of the amendment, guarantee, manager and stage browses:
// with `area` current, appends with INSERE (locked, audit-stamped), lets
// `fill` write the keys and defaults, saves the row (no lock is held while
// the user types), shows it on the browse's last row and lets INSERIR walk
// the running browse's columns from `column`, the row already appended.
// When the walk ends with Esc while every field of `values` is still
// blank, the row is taken out again (locked, deleted, unlocked,
// committed), so an abandoned insert leaves nothing that reads as a real
// entry.
void AppendAndWalk(tui::Browse& browse, dbf::WorkArea& area,
                   const std::function<void()>& fill, int column,
                   const std::vector<std::string>& values, bool with_hints);

// The walk of the order and price-registration browses: INSERIR over the
// row just appended and shown, from column 1, with the running browser's
// lists (those of `lists` outside a browser), no entry conditions, and
// AWST as the key that started it.
void WalkNewRow(tui::Browse& browse, const ui::NavegarArgs& lists);
// After WalkNewRow: a walk left with Esc while every one of `value_fields`
// of the appended record is still zero would leave a row that counts
// nothing among the real ones. Deletes it (under its lock) and puts the
// browse on its first row.
void DropRowLeftBeforeAValue(tui::Browse& browse, dbf::WorkArea* area,
                             uint32_t appended,
                             std::initializer_list<const char*> value_fields);

// An action that does nothing (UNPLUGGED).
expr::Value Unplugged();

}  // namespace vendarim::contracts
