#pragma once
// Set-up shared by the work-area tests: the evaluator reads `areas`, which
// keep their tables and temporary orders in `dir` and use `factory` for
// index files (nullptr: the default, the compound index files when they are
// built in).

#include <string>

#include "dbf/order_index.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"

namespace vendarim::dbf::testing {

inline void UseWorkAreas(WorkAreas& areas, const std::string& dir,
                         IndexFactory* factory = nullptr) {
  expr::Interpreter::Get().Reset();
  expr::Interpreter::Get().set_data(&areas);
  areas.RegisterFunctions(expr::Interpreter::Get().registry());
  areas.set_default_dir(dir);
  areas.set_temp_dir(dir);
  areas.set_index_factory(factory);
}

}  // namespace vendarim::dbf::testing
