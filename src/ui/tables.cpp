/*
 * Creates one process-wide set of work areas with its functions registered, and reinstalls it as
 * the interpreter's data context whenever it differs.
 */
#include "ui/tables.h"

#include "expr/interpreter.h"

namespace vendarim::ui {

dbf::WorkAreas& TheWorkAreas() {
  static dbf::WorkAreas* areas = [] {
    auto* a = new dbf::WorkAreas();  // lives for the whole run
    a->RegisterFunctions(expr::Interpreter::Get().registry());
    return a;
  }();
  if (expr::Interpreter::Get().data() != areas) expr::Interpreter::Get().set_data(areas);
  return *areas;
}

}  // namespace vendarim::ui
