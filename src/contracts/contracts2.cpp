/*
 * Registers the order, price-registration, consultation, amendment-printing and contract-report
 * routines by calling each module's registration in turn.
 */
#include "contracts/contracts2.h"

#include "contracts/consultations.h"
#include "contracts/contrato.h"
#include "contracts/odcods.h"
#include "contracts/prnta.h"
#include "contracts/srp.h"

namespace vendarim::contracts {

void RegisterContracts2(expr::Registry& registry) {
  RegisterOdcods(registry);
  RegisterConsultations(registry);
  RegisterSrp(registry);
  RegisterPrnta(registry);
  RegisterContrato(registry);
}

}  // namespace vendarim::contracts
