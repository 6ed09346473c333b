#pragma once
// PRNPRIO: the printed list of the processes in progress, as the priorities
// screen holds them (PRO in its three views with the relation into POS):
// the prioritised processes in order PRIORIDADE, then the others in order
// DEMAIS, each section with its title, font line and heading, repeated
// after the letterhead on every new page. Portrait; MAXPROW(.T.) - 2 lines
// a page; the pages carry no page numbers. PRO is put back in the order
// and on the record it had.
//
// Rights are the caller's: the screen's F2 tests the print right.

#include "expr/registry.h"

namespace vendarim::reports {

void Prnprio();

// PRNPRIO.
void RegisterPrnprio(expr::Registry& registry);

}  // namespace vendarim::reports
