#pragma once
// TROCASEN: the password dialog for the user on whom the work area US
// stands. A user with a stored password types it first ("TROCA DE
// SENHA"); a user without one ("CADASTRE SUA SENHA") goes straight to the
// new password, typed twice. The new password (cut to 10 characters,
// blank-padded) is stored enciphered under the installation's key XSENHA
// with lock, assign, unlock, commit; "SENHA ATUALIZADA" confirms it. A
// wrong current password or a differing repetition shows "SENHA NÃO
// CONFERE" and stores nothing; Esc at any prompt leaves without storing and
// without a message. The screen and cursor come back as they were.
//
// With ask true it first asks "Deseja trocar sua senha agora?".
// Always returns false, so as the entry condition of the users browse's
// password column it keeps the browser from editing that cell.
//
// Multi-user: the store waits for the record lock (LOCKREG; Esc at the
// in-use box drops it); two workstations changing one password store the
// later one. An unusable key (empty) is a bug of the start-up and ends in
// the error dialog.

#include "expr/registry.h"

namespace vendarim::users {

bool TrocaSen(bool ask = false);

// Registers TROCASEN.
void RegisterTrocaSen(expr::Registry& registry);

}  // namespace vendarim::users
