#pragma once
// The lots of a process (table LOTES, alias LT) as the opening and edit
// forms show them: a browse inside the form over a temporary order that
// holds only the lots of the form's process key, INSLOT (Ins: a new lot with
// the next number) and EDITARLIC (Enter: one cell, with a drop-down of ADEF
// for the definition).
//
// The process key parts come from the form's private variables CLICITA
// (modality), CANO (year), CNUMERO (number, three characters) and CCOMPL
// (complement).
//
// Temporary order: made by the table engine (temporary bag, deleted when
// the order is released or the table closes). Its FOR condition compares
// the lot key with the process key written into it as a literal, so the
// order keeps selecting the same process whatever the form's variables
// hold later, and another writer of LOTES never evaluates a form variable.
// ReleaseLotsOrder() drops it when the form's pass ends.
//
// Writes: each cell write locks only its own record (LOCKREG), assigns,
// unlocks and commits. INSLOT numbers the new lot under the hold of the
// process key on LOTES (docs/locking.md, invariant 14): the highest number
// stored under the key is read afresh through the table's own tag LOTES
// (another station's new lots are not in this form's temporary order),
// the lot is appended (INSERE) and written with that number + 1 and
// committed, and only then is the hold let go; so two stations adding lots
// to one process never take one number. Esc at the in-use box of the hold
// adds nothing. The new record stays locked during the row entry.
//
// Lot numbers have three digits: INSLOT refuses with an alert when the last
// lot of the process is 999.
//
// Not thread-safe (one thread).

#include <string>
#include <vector>

#include "expr/registry.h"
#include "processes/process_key.h"
#include "tui/browse.h"

namespace vendarim::processes {

// The parallel lists of the lots browse; `opening` gives the opening
// form's second title and its hints (the edit form has none).
struct LotsLists {
  std::vector<std::string> titles, columns, pictures, hints;
};
const LotsLists& LotsBrowseLists(bool opening);

// The key of the form's variables CLICITA, CANO, CNUMERO, CCOMPL.
std::string FormProcessKey();

// Selects LT, drops an earlier lots order and makes the temporary order over
// the lots of `key` the controlling one. The current work area is kept.
// False when LT is not open or the order cannot be made (reported).
bool MakeLotsOrder(const std::string& key);
// Drops the lots order: LT goes back to its own index file and first tag.
void ReleaseLotsOrder();

// The lots browse of a form, box rows 15 to 21, columns 1 to 78, over the
// lots order in force: drawn only (interactive false) or run until Esc.
void ShowLots(bool opening, bool interactive);

// The lots routines of the browse; they read the lists (columns,
// pictures, titles, hints) from the running browse's context
// (ui/navegar_context.h). INSLOT marks the browse as appended.
void InsLot(tui::Browse& browse);
void EditarLic(tui::Browse& browse, int column);

// Record numbers of LT appended by INSLOT since the last ForgetNewLots().
const std::vector<uint32_t>& NewLots();
void ForgetNewLots();

// Removes the lots of an abandoned form key: every lot stored under `key`
// when no process record has that key, and otherwise the lots appended by
// INSLOT under `key` since ForgetNewLots() (another workstation saved that
// key first, so they belong to nobody). Returns the number removed.
int DiscardLots(const std::string& key);

// INSLOT and EDITARLIC by name (arguments as the browser passes them).
void RegisterLots(expr::Registry& registry);

}  // namespace vendarim::processes
