#include "runtime/access_tables.h"

#include <string>

#include "base/status.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "schema/catalogue.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::runtime {
void ReopenAccessTables() {
  ui::AbreDbf("UNIDADE", "UG");
  ui::AbreDbf("GRUPOUS", "GU");
  ui::AbreDbf("ACESSO", "AC");
  ui::AbreDbf(std::string(schema::kUsersTable), "US");
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  if (us == nullptr) return;
  ui::EndOnFailure(us->SetRelation("GU", "GRUPO", /*additive=*/false));
  ui::EndOnFailure(us->GoTop());
  ui::EndOnFailure(us->SetOrder("CODIGO"));
  ui::EndOnFailure(us->Seek(expr::Value::Text(expr::Interpreter::Get().names().Text("XOPERADOR"))));
}

}  // namespace vendarim::runtime
