/*
 * Binds the schema routines to their names in the expression registry. Each handler reads its
 * arguments from the evaluated call and discards what the schema call returns; CMPSTRU alone
 * passes its result back, as a logical.
 */
#include "schema/schema_routines.h"

#include "schema/compare.h"
#include "schema/migration.h"
#include "schema/schema_check.h"
#include "ui/routine_args.h"
#include "ui/window_kit.h"

namespace vendarim::schema {

using expr::Args;
using expr::Value;

void RegisterSchemaRoutines(expr::Registry& registry) {
  registry.Register("CRIADBF", [](Args) -> Result<Value> {
    (void)CriaDbf();
    return Value();
  });
  registry.Register("CMPSTRU", [](Args a) -> Result<Value> {
    // The mode defaults to 1, and only whether a fourth argument is given is passed, never its
    // value; ui::Rodando serves as the progress callback.
    return Value::Logical(CmpStru(expr::Arg(a, 0), expr::Arg(a, 1), ui::ArgInt(a, 2, 1),
                                  ui::Given(a, 3), [] { ui::Rodando(); }));
  });
  registry.Register("ATUALIZA", [](Args a) -> Result<Value> {
    const Value& list = expr::Arg(a, 3);
    Renames renames;
    // Only entries that are arrays starting with two texts become renames, so {'NOME'} or
    // {1,'NOMEGRP'} are passed over.
    if (list.is_array()) {
      for (const Value& pair : list.array()) {
        if (pair.is_array() && pair.array().size() >= 2 && pair.array()[0].is_text() &&
            pair.array()[1].is_text()) {
          renames.emplace_back(pair.array()[0].text(), pair.array()[1].text());
        }
      }
    }
    (void)Atualiza(ValueToStructure(expr::Arg(a, 0)), ui::ArgText(a, 1), ui::ArgText(a, 2),
                   list.is_array() ? &renames : nullptr);
    return Value();
  });
  registry.Register("UPDATING", [](Args a) -> Result<Value> {
    Updating(ui::ArgText(a, 0), ui::ArgNumber(a, 1), ui::ArgNumber(a, 2));
    return Value();
  });
}

}  // namespace vendarim::schema
