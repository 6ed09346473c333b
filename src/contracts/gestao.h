#pragma once
// GESTAO: the managers (gestor, "G") and inspectors (fiscal, "F") of each
// contract, system users recorded in table GESTAO (alias GES) with the date
// and document of their appointment and the end of their role. Its rows
// decide who may work on a contract's amendments, guarantees and execution
// stages (the access tests below).
//
// Rights: the screen opens under the menu's insert right. Adding a row
// (GESCTR) needs the group's change right or the supervisor group "001",
// so that nobody makes himself manager of a contract to pass the access
// tests; Enter and Del are the browser's defaults with their rights tests.
//
// Codes: a user code accepted by VALUSER is stored as the users table
// keeps it, zero-filled to three digits ("5" -> "005") when it is a number,
// so the access tests, which seek the stored code, find it. A code that is
// not a number is kept as typed.
//
// Writes: GESCTR appends with INSERE and saves the row before the walk;
// each cell is written under LOCKREG; an insert left with Esc before a
// code was typed is removed. Every routine that moves US puts it back on
// the logged-in user. Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"
#include "expr/value.h"
#include "tui/browse.h"

namespace vendarim::contracts {

void Gestao();
void GesCtr(tui::Browse& browse);
std::string GesNome(const std::string& code);
std::string GesMat(const std::string& code);
// code: the text typed in the cell; returns the verdict. When the code is
// accepted, VVALOR (the cell's value) holds the code to store.
bool ValUser(bool list_without_asking, const std::string& code);

// A code as the users table keeps it: digits read as a number and
// zero-filled to 3 ("5" -> "005"); anything else unchanged.
std::string UserCode(const std::string& typed);

// A row of GES carries this contract and the logged-in user's code (any
// role, any dates). GES must be open.
bool WorksOnContract(const std::string& ctr);
// Amendments and guarantees: manager or inspector, or a group with both
// the insert and the change right.
bool TermosAccess(const std::string& ctr);
// Execution stages: manager or inspector, or the supervisor group "001".
bool EstagioAccess(const std::string& ctr);

// The name (first 35 characters) of the first row of `role` ("G" or "F")
// of the contract in tag GESTAO; "" when there is none.
std::string RoleHolder(const std::string& ctr, const std::string& role);

}  // namespace vendarim::contracts
