#pragma once
// Registers the schema routines under their system names: CRIADBF (schema
// check), CMPSTRU (structure comparison), ATUALIZA (migration) and UPDATING
// (progress box of a migration).
//
// Argument conventions of evaluated text: CMPSTRU(new, old[, mode[,
// names]]) gives .T. when equal; ATUALIZA(structure, table, alias[,
// renames]) and UPDATING(table, done, total) return NIL. Structures are
// arrays of {name, type, width, decimals}; renames arrays of {old, new}.

#include "expr/registry.h"

namespace vendarim::schema {

void RegisterSchemaRoutines(expr::Registry& registry);

}  // namespace vendarim::schema
