#pragma once
// TERMOS: the amendments (termos aditivos and apostilamentos, table TERMOS,
// alias TA) and, when the tender process demands one, the guarantees (table
// GARANTIA, alias GRT) of one contract at a time, with the contract's
// signed data, its manager and inspector and the shares of LIMITES.
//
// Access: TermosAccess (contracts/gestao.h) when a contract is chosen; a
// refused user leaves the whole screen. Ins runs INTA / INGRT; Enter, memo
// Enter and Del are the browser's defaults with their rights tests.
//
// Each contract gets two temporary orders (its amendments by date and
// entry order, its guarantees by issue date), closed with their files when
// the browses end. Writes go through INSERE and LOCKREG; an insert left
// with Esc before any value was typed is removed.
//
// GARANTIA(kind) is the entry condition of the guarantee-kind cell: a
// drop-down list of AGARANTIAS that stores the choice itself (under
// LOCKREG) and answers false so the cell editor opens nothing.
// Not thread-safe (one thread).

#include <string>

#include "tui/browse.h"

namespace vendarim::contracts {

void Termos();
void InTa(tui::Browse& browse);
void InGrt(tui::Browse& browse);
bool Garantia(const std::string& kind);

}  // namespace vendarim::contracts
