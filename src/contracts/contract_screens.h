#pragma once
// Small pieces the contract screens share: the interpreter's names, the
// screen and the open work areas by alias, clearing rows, the process key of a
// row and the process it names, the empty browse action, and an area put back
// on its order and record. Not thread-safe (one thread).

#include <cstdint>
#include <initializer_list>
#include <string>

#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "expr/value.h"
#include "term/terminal.h"
#include "tui/browse.h"
#include "ui/navegar.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::contracts {

inline expr::Names& Names() { return expr::Interpreter::Get().names(); }
inline term::Screen& Scr() { return term::TheScreen(); }
// The open work area of `alias`, nullptr when none.
inline dbf::WorkArea* Area(const char* alias) {
  return ui::TheWorkAreas().Find(alias);
}

using ui::ClearRows;
// MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL of the area's current record.
std::string ProcessKeyOf(dbf::WorkArea* area);
// Positions PRO (tag PROC) on the process with that key; false when none.
bool SeekProcess(const std::string& key);
// INSERIR over the row just appended and shown, from column 1, with the
// running browser's lists (those of `lists` outside a browser), no entry
// conditions, and AWST as the key that started it.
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
// Reports a failed table operation in the error box.
void Report(const Status& s);

// Puts an area back on its order and record when the scope ends.
class KeepPlace {
 public:
  explicit KeepPlace(dbf::WorkArea* area);
  ~KeepPlace();
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  dbf::WorkArea* area_;
  int order_;
  uint32_t recno_;
};

}  // namespace vendarim::contracts
