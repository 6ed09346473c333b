/*
 * Binds routine names to the contract screens and queries, wrapping each one as an expr::Routine
 * that receives interpreter arguments and returns a Value. Screen wrappers ignore their arguments
 * and return nil. OnBrowse wrappers act on the browse given as the first argument, or else on the
 * current one. The remaining routines convert arguments with ui::ArgText or ui::ArgLogical and
 * wrap the result as text, logical, date or number.
 */
#include "contracts/contracts1.h"

#include "contracts/atuctr.h"
#include "contracts/exectr.h"
#include "contracts/gestao.h"
#include "contracts/limites.h"
#include "contracts/termos.h"
#include "ui/navegar.h"
#include "ui/routine_args.h"

namespace vendarim::contracts {

using expr::Value;

namespace {

// Used for screens that take no arguments; the routine's result is always nil.
expr::Routine Screen(void (*fn)()) {
  return [fn](expr::Args) -> Result<Value> {
    fn();
    return Value();
  };
}

expr::Routine OnBrowse(void (*fn)(tui::Browse&)) {
  return [fn](expr::Args a) -> Result<Value> {
    tui::Browse* b = ui::BrowseOf(expr::Arg(a, 0));
    // Falls back to the running browse; with neither, fn is not called and nil is still returned.
    if (b == nullptr) b = ui::CurrentBrowse();
    if (b != nullptr) fn(*b);
    return Value();
  };
}

}  // namespace

void RegisterContracts1(expr::Registry& registry) {
  registry.Register("ATUCTR", [](expr::Args a) -> Result<Value> {
    return ContractStateMap(AtuCtr(ui::ArgText(a, 0), ui::ArgLogical(a, 1)));
  });
  registry.Register("TERMOS", Screen(&Termos));
  registry.Register("INTA", OnBrowse(&InTa));
  registry.Register("INGRT", OnBrowse(&InGrt));
  registry.Register("LIMITES", [](expr::Args a) -> Result<Value> {
    return Value::Logical(Limites(ui::ArgLogical(a, 0)));
  });
  registry.Register("GARANTIA", [](expr::Args a) -> Result<Value> {
    return Value::Logical(Garantia(ui::ArgText(a, 0)));
  });
  registry.Register("GESTAO", Screen(&Gestao));
  registry.Register("GESCTR", OnBrowse(&GesCtr));
  registry.Register("GESNOME", [](expr::Args a) -> Result<Value> {
    return Value::Text(GesNome(ui::ArgText(a, 0)));
  });
  registry.Register("GESMAT", [](expr::Args a) -> Result<Value> {
    return Value::Text(GesMat(ui::ArgText(a, 0)));
  });
  registry.Register("VALUSER", [](expr::Args a) -> Result<Value> {
    // VALUSER reads only the fourth and fifth arguments (indexes 3 and 4).
    return Value::Logical(ValUser(ui::ArgLogical(a, 3), ui::ArgText(a, 4)));
  });
  registry.Register("EXECTR", Screen(&ExeCtr));
  registry.Register("ESTAGIO", OnBrowse(&Estagio));
  registry.Register("IESTCTR", OnBrowse(&IEstCtr));
  registry.Register("ESTPOS", [](expr::Args) -> Result<Value> {
    return Value::FromDate(EstPos());
  });
  registry.Register("ESTEXEC", [](expr::Args) -> Result<Value> {
    // Returned as a number of width 15 with 2 decimals.
    return Value::Number(EstExec(), 15, 2);
  });
  registry.Register("OBJ_CTR", [](expr::Args a) -> Result<Value> {
    return Value::Text(ObjCtr(ui::ArgText(a, 0)));
  });
}

}  // namespace vendarim::contracts
