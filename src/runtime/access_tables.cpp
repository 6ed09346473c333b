/*
 * Reopens the access tables, then puts the US work area on the record whose CODIGO key matches
 * XOPERADOR, ending the program when either step fails.
 */
#include "runtime/access_tables.h"

#include <string>

#include "base/status.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "schema/schema_check.h"
#include "ui/error_dialog.h"
#include "ui/tables.h"

namespace vendarim::runtime {

void ReopenAccessTables() {
  schema::OpenAccessTables();
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  // Set first, because the seek below searches the key of whichever order is active.
  ui::EndOnFailure(us->SetOrder("CODIGO"));
  ui::EndOnFailure(us->Seek(expr::Value::Text(expr::Interpreter::Get().names().Text("XOPERADOR"))));
}

}  // namespace vendarim::runtime
