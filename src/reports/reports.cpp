#include "reports/reports.h"

#include "reports/lic.h"
#include "reports/prnsit.h"
#include "reports/progress_reports.h"

namespace vendarim::reports {

void RegisterReports(expr::Registry& registry) {
  RegisterLic(registry);
  RegisterProgressReports(registry);
  RegisterPrnsit(registry);
}

}  // namespace vendarim::reports
