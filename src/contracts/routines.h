#pragma once
// Registers every routine of the contracts module under the names the menu
// and evaluated text call: the contract state (ATUCTR), amendments and
// guarantees (TERMOS, INTA, INGRT, LIMITES, GARANTIA), managers and
// inspectors (GESTAO, GESCTR, GESNOME, GESMAT, VALUSER), execution stages
// (EXECTR, ESTAGIO, IESTCTR, ESTPOS, ESTEXEC, OBJ_CTR), orders (ODCODS,
// INSODC, LIMITEAD), price-registration contracts (SRP, INSCT, LIMITECT),
// the consultations (CONTRATOS, CONTA, CONGRT, OBJETO, OBJ), the contract
// sheet (PRNTA) and the signed-contracts report (CONTRATO).

#include "expr/registry.h"

namespace vendarim::contracts {

void RegisterContracts(expr::Registry& registry);

}  // namespace vendarim::contracts
