#pragma once
// The program's one set of work areas (tables open under their aliases),
// installed as the evaluator's data context on first use so that field
// names in evaluated text reach the current table.
//
// Not thread-safe; the main thread alone calls it.

#include "dbf/work_areas.h"

namespace vendarim::ui {

dbf::WorkAreas& TheWorkAreas();

}  // namespace vendarim::ui
