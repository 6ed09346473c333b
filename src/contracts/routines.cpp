/*
 * Registers the contracts module's routines in the expression registry, each under its name. Some
 * names wrap plain functions in small lambdas that read positional arguments and wrap the result
 * as a Value. Others go through the screen and browse routine adapters. The rest are added by each
 * sub-module's own register function.
 */
#include "contracts/routines.h"

#include "contracts/atuctr.h"
#include "contracts/consultations.h"
#include "contracts/contrato.h"
#include "contracts/exectr.h"
#include "contracts/gestao.h"
#include "contracts/limites.h"
#include "contracts/odcods.h"
#include "contracts/prnta.h"
#include "contracts/srp.h"
#include "contracts/termos.h"
#include "ui/navegar.h"
#include "ui/routine_args.h"

namespace vendarim::contracts {

using expr::Value;

void RegisterContracts(expr::Registry& registry) {
  // ATUCTR reads the contract number from argument 0 and a logical from argument 1, and returns
  // the state as a map value.
  registry.Register("ATUCTR", [](expr::Args a) -> Result<Value> {
    return ContractStateMap(AtuCtr(ui::ArgText(a, 0), ui::ArgLogical(a, 1)));
  });
  registry.Register("TERMOS", ui::ScreenRoutine(&Termos));
  registry.Register("INTA", ui::BrowseRoutine(&InTa));
  registry.Register("INGRT", ui::BrowseRoutine(&InGrt));
  registry.Register("LIMITES", [](expr::Args a) -> Result<Value> {
    return Value::Logical(Limites(ui::ArgLogical(a, 0)));
  });
  registry.Register("GARANTIA", [](expr::Args a) -> Result<Value> {
    return Value::Logical(Garantia(ui::ArgText(a, 0)));
  });
  registry.Register("GESTAO", ui::ScreenRoutine(&Gestao));
  registry.Register("GESCTR", ui::BrowseRoutine(&GesCtr));
  registry.Register("GESNOME", [](expr::Args a) -> Result<Value> {
    return Value::Text(GesNome(ui::ArgText(a, 0)));
  });
  registry.Register("GESMAT", [](expr::Args a) -> Result<Value> {
    return Value::Text(GesMat(ui::ArgText(a, 0)));
  });
  registry.Register("VALUSER", [](expr::Args a) -> Result<Value> {
    // VALUSER reads only arguments 3 and 4; the earlier positions are not read.
    return Value::Logical(ValUser(ui::ArgLogical(a, 3), ui::ArgText(a, 4)));
  });
  registry.Register("EXECTR", ui::ScreenRoutine(&ExeCtr));
  registry.Register("ESTAGIO", ui::BrowseRoutine(&Estagio));
  registry.Register("IESTCTR", ui::BrowseRoutine(&IEstCtr));
  // ESTPOS and ESTEXEC take no arguments; ESTEXEC's number is 15 wide with 2 decimals.
  registry.Register("ESTPOS", [](expr::Args) -> Result<Value> {
    return Value::FromDate(EstPos());
  });
  registry.Register("ESTEXEC", [](expr::Args) -> Result<Value> {
    return Value::Number(EstExec(), 15, 2);
  });
  registry.Register("OBJ_CTR", [](expr::Args a) -> Result<Value> {
    return Value::Text(ObjCtr(ui::ArgText(a, 0)));
  });
  // The sub-modules register their own names, PRNTA among them.
  RegisterOdcods(registry);
  RegisterConsultations(registry);
  RegisterSrp(registry);
  RegisterPrnta(registry);
  RegisterContrato(registry);
}

}  // namespace vendarim::contracts
