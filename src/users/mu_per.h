#pragma once
// MU_PER: the supervisors' permission list, bound to Ctrl+F2.
//
// It works for the section named in the private PATUAL (nothing happens
// while it is "MAIN" or unset), refuses users outside the supervisor group
// and, for supervisors, lists every group's rights for that section from
// the access table (alias AC), adding missing rows with every right on, and
// lets them flip a right under a record lock; the supervisor group's row
// cannot be changed. The key is unbound while the list runs and bound again
// on every way out.
//
// Rights columns are the fields ACESSO (shown "Acessar") and, when the
// table has them, INSERIR, ALTERAR, EXCLUIR and IMPRIMIR.
// Not thread-safe (one thread).

#include "expr/registry.h"

namespace vendarim::users {

void MuPer();

// MU_PER.
void RegisterMuPer(expr::Registry& registry);

}  // namespace vendarim::users
