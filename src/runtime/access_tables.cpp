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
namespace {

void Check(const Status& st) {
  if (!st.ok()) ui::RuntimeErrorDialog(st.ToString());
}

}  // namespace

void ReopenAccessTables() {
  ui::AbreDbf("UNIDADE", "UG");
  ui::AbreDbf("GRUPOUS", "GU");
  ui::AbreDbf("ACESSO", "AC");
  ui::AbreDbf(std::string(schema::kUsersTable), "US");
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  if (us == nullptr) return;
  Check(us->SetRelation("GU", "GRUPO", /*additive=*/false));
  Check(us->GoTop());
  Check(us->SetOrder("CODIGO"));
  Check(us->Seek(expr::Value::Text(expr::Interpreter::Get().names().Text("XOPERADOR"))));
}

}  // namespace vendarim::runtime
