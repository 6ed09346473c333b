/*
 * Registers every named routine of the reports module with the interpreter's registry: LIC, the
 * progress reports, PRNSIT and the year reports.
 */
#include "reports/reports.h"

#include "reports/lic.h"
#include "reports/prnsit.h"
#include "reports/progress_reports.h"
#include "reports/year_reports.h"

namespace vendarim::reports {

void RegisterReports(expr::Registry& registry) {
  RegisterLic(registry);
  RegisterProgressReports(registry);
  RegisterPrnsit(registry);
  RegisterYearReports(registry);
}

}  // namespace vendarim::reports
