#pragma once
// CONPRIORI: the processes in progress (result status 6) with their newest
// progress row, where the user gives each a priority from "0" (highest) to
// "9" (lowest). F4 switches between three views of the same list, which are
// the only orders of PRO while the screen runs:
//   TODOS       every process in progress, by process key;
//   PRIORIDADE  the prioritised ones, by priority then key;
//   DEMAIS      the others, by start date then key.
// The views are temporary orders with FOR conditions (the working year,
// when set, is part of them), so a process whose priority is set or
// cleared moves between PRIORIDADE and DEMAIS at the write.
//
// POS's controlling order (DATA: process key + date + hour) runs
// descending, and PRO carries a relation into POS on the process key: every
// move of PRO puts POS on the process's newest progress row, or on the end
// (blank columns) when it has none.
//
// Rights: the menu tests the consult right. Ins and Enter are the browser's
// defaults under their rights tests (insert right or user "001", change
// right or user "001"); only the PRI cell is editable. Del is off: the
// process table's rows have related rows in other tables that a plain
// delete would leave behind. F2 prints PRNPRIO only with the print right.
//
// Both tables are closed when the screen ends (their temporary orders go
// with them; the next opening brings their index files back).
// Not thread-safe (one thread).

#include "expr/registry.h"

namespace vendarim::processes {

void Conpriori();

// Steps shared with the report: on open PRO and POS, closes PRO's index
// orders, makes the three views (TODOS controlling), turns POS's order
// descending and relates PRO to POS. False when a table cannot be opened.
bool OpenPriorityViews();

// CONPRIORI.
void RegisterConpriori(expr::Registry &registry);

}  // namespace vendarim::processes
