#pragma once
// The users screen (USERS) with its insert and delete actions (NEWUSER,
// DELUSER), the Sim/Não picker of the active flag (USERGET) and the display
// of a logical as "Sim"/"Não" (SIMOUNAO).
//
// Supervisor-group users browse and edit the users table (alias US); the
// others get a refusal and the change of their own password (TROCASEN).
// Only user "001" inserts and deletes users; nobody deletes the record of
// the user who is logged in. NEWUSER numbers the new user after the highest
// code in the table, read under the table's file lock whatever the
// browse's order, so two workstations never take the same code.
//
// The screen leaves US on the logged-in user's record (tag CODIGO).
// Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"
#include "tui/browse.h"

namespace vendarim::users {

void Users();
void NewUser(tui::Browse& browse);
void DelUser(tui::Browse& browse);
// Entry condition of the active column: the picker writes ATIVO of the
// user under the cursor; always false.
bool UserGet(bool current);
std::string SimOuNao(bool value);

// USERS, NEWUSER, DELUSER, USERGET, SIMOUNAO, MASCSENHA.
void RegisterUsersScreen(expr::Registry& registry);

// Everything main registers for this module: the users and groups screens,
// the Sim/Não pickers, MU_PER and TROCASEN.
void RegisterUsersScreens(expr::Registry& registry);

}  // namespace vendarim::users
