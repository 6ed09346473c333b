#pragma once
// Registers the routines of the contract state, amendments and guarantees,
// managers and inspectors and execution stages under the names the menu and
// evaluated text call: ATUCTR, TERMOS, INTA, INGRT, LIMITES, GARANTIA,
// GESTAO, GESCTR, GESNOME, GESMAT, VALUSER, EXECTR, ESTAGIO, IESTCTR,
// ESTPOS, ESTEXEC, OBJ_CTR.

#include "expr/registry.h"

namespace vendarim::contracts {

void RegisterContracts1(expr::Registry& registry);

}  // namespace vendarim::contracts
