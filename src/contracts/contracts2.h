#pragma once
// The routines of the orders, price-registration contracts, consultations
// and contract reports that the system calls by name: ODCODS, INSODC,
// LIMITEAD, SRP, INSCT, LIMITECT, CONTRATOS, CONTA, CONGRT, OBJETO, OBJ,
// PRNTA and CONTRATO.

#include "expr/registry.h"

namespace vendarim::contracts {

void RegisterContracts2(expr::Registry& registry);

}  // namespace vendarim::contracts
