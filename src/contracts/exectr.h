#pragma once
// EXECTR: the contracts whose term starts or ends in the working year, with
// their latest execution position (table ESTAGIO, alias EST: the value
// executed up to a date, accumulated) and the executed share; Enter opens
// ESTAGIO, the positions of the highlighted contract in a nested browse.
//
// Access to the positions: EstagioAccess (contracts/gestao.h): the
// contract's managers and inspectors, or the supervisor group "001". An
// admitted user holds the browser's insert, change and delete rights in
// the positions browse only (ui::BrowseRightsGrant), whatever the group
// grants; nothing is written to the user's or the group's records.
//
// The contract list offers no delete: its rows are the winner rows of
// EMPRESAS that hold the contracts, which belong to the result screen.
//
// IESTCTR appends a position dated today and walks its cells; a position
// left with Esc before a value was typed is removed, so no empty position
// becomes the contract's latest stage. Temporary orders (the year's
// contracts, one contract's positions) are closed with their files when
// their browse ends. Not thread-safe (one thread).

#include <string>

#include "base/date.h"
#include "tui/browse.h"

namespace vendarim::contracts {

void ExeCtr();
void Estagio(tui::Browse& list);
void IEstCtr(tui::Browse& browse);
// The contract of the current winner row: date and executed value of its
// latest position (empty / 0 when none); EST is left on that position.
base::Date EstPos();
double EstExec();
// OBJETO of the process with that key, or "NÃO ENCONTRADO".
std::string ObjCtr(const std::string& process_key);

}  // namespace vendarim::contracts
