#pragma once
// The routines of the reports module the system calls by name: LIC, the
// progress reports (RLTPOS, RLTPOSS, RLTSCONC) and PRNSIT.

#include "expr/registry.h"

namespace vendarim::reports {

void RegisterReports(expr::Registry& registry);

}  // namespace vendarim::reports
