#pragma once
// The groups screen (ACESSOUS), its insert action (NEWGU) and the Sim/Não
// picker family (GETSN .. GETSN5) that set a group's five rights from a
// browse cell.
//
// Only the supervisor group opens the screen. NEWGU needs the group test
// and the insert right of the logged-in user's own group (never the
// highlighted group's) and numbers the new group after the highest code,
// read under the table's file lock.
//
// The picker: a drop-down list of "Sim"/"Não" at the cell; unless left with
// Esc it writes the field under a record lock, then redraws the browse; it
// returns false so that the browser never edits the cell itself.
// Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"
#include "tui/browse.h"

namespace vendarim::users {

void Acessous();
void NewGu(tui::Browse& browse);
// Shows the picker for `field` of the work area `alias` at the highlighted
// cell; returns false.
bool SimNaoPicker(const std::string& alias, const std::string& field,
                  bool current);

// Appends a record to the work area `alias` whose `field` is the highest
// code in the table plus one, three digits with leading zeros, read and
// written under the hold of ui::NextCodeKey(field) (docs/locking.md invariant
// 14; stamp: append with INSERE and its audit stamp). A station waiting for
// the hold shows the in-use box; Esc there appends nothing. The new record
// is current and unlocked; returns its code ("" when nothing was appended).
std::string AppendNextCode(const std::string& alias, const std::string& field,
                           bool stamp);

// ACESSOUS, NEWGU, GETSN .. GETSN5.
void RegisterGroupsScreen(expr::Registry& registry);

}  // namespace vendarim::users
