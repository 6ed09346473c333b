#pragma once
// CONTRATO(ordering): the contracts signed in the working year, printed in
// landscape in one of six orderings (1 contract key, 2 company, 3 object,
// 4 end of term, 5 publication of the extract, 6 executed share, highest
// first), and, when the user asks for it, the contracts in force now with
// their current values (the in-force builder). CABCONT starts each page.
//
// Both work tables live in the temporary folder for the run and are
// deleted at its end. Read-only on the shared tables. Not thread-safe.

#include "expr/registry.h"

namespace vendarim::contracts {

void Contrato(int ordering);

// CONTRATO.
void RegisterContrato(expr::Registry& registry);

}  // namespace vendarim::contracts
