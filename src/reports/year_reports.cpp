/*
 * Binds the year's reports to names the expression interpreter can call. Each registered callable
 * runs its report and returns an empty value; MESES instead returns the month names as an array.
 * RLTNE and RLTAUDI take their model or kind from the first argument.
 */
#include "reports/year_reports.h"

#include "expr/value.h"

namespace vendarim::reports {

using expr::Value;

namespace {

// A numeric first argument is truncated to int (2.7 gives 2); a missing or non-numeric one gives
// `fallback`, so RLTNE("x") runs model 1.
int NumberArg(expr::Args a, int fallback) {
  return a.size() > 0 && a[0].is_number() ? static_cast<int>(a[0].number())
                                          : fallback;
}

// Any arguments the script passes are ignored.
void Plain(expr::Registry& registry, const char* name, void (*report)()) {
  registry.Register(name, [report](expr::Args) -> Result<Value> {
    report();
    return Value();
  });
}

}  // namespace

void RegisterYearReports(expr::Registry& registry) {
  Plain(registry, "RLTODOS", RltTodos);
  Plain(registry, "RLTMES", RltMes);
  registry.Register("MESES", [](expr::Args a) -> Result<Value> {
    std::vector<Value> items;
    for (const std::string& m : Meses(NumberArg(a, 0)))
      items.push_back(Value::Text(m));
    return Value::ArrayOf(std::move(items));
  });
  Plain(registry, "RLTSIMPLES", RltSimples);
  Plain(registry, "RLTMOD", RltMod);
  Plain(registry, "RLTMODC", RltModc);
  Plain(registry, "SESSAO", Sessao);
  Plain(registry, "RLTCTR", RltCtr);
  Plain(registry, "RELTAS", Reltas);
  Plain(registry, "RLTSRP", RltSrp);
  registry.Register("RLTNE", [](expr::Args a) -> Result<Value> {
    RltNe(NumberArg(a, 1));
    return Value();
  });
  Plain(registry, "CONTROLE", Controle);
  registry.Register("RLTAUDI", [](expr::Args a) -> Result<Value> {
    RltAudi(NumberArg(a, 1));
    return Value();
  });
  Plain(registry, "RLTLISTAXL", RltListaXl);
}

}  // namespace vendarim::reports
