// The registration of every module of the system, in dependency order.

#include "shell/system_routines.h"

#include "companies/cademp.h"
#include "companies/ceis.h"
#include "companies/groups.h"
#include "companies/webservice.h"
#include "contracts/routines.h"
#include "mail/mailing_screens.h"
#include "mail/transp_screen.h"
#include "shell/login.h"
#include "shell/menu.h"
#include "shell/startup.h"
#include "maintenance/backup.h"
#include "maintenance/config.h"
#include "maintenance/restore.h"
#include "maintenance/update.h"
#include "print/engine.h"
#include "print/front_end.h"
#include "processes/altera.h"
#include "processes/cadastro.h"
#include "processes/cadlic.h"
#include "processes/conpriori.h"
#include "processes/consulta.h"
#include "processes/empresas.h"
#include "processes/pcmpps.h"
#include "processes/posicao.h"
#include "processes/responsa.h"
#include "reports/prnlic.h"
#include "reports/prnprio.h"
#include "reports/reports.h"
#include "schema/schema_routines.h"
#include "ui/navegar.h"
#include "ui/validar.h"
#include "users/users_screen.h"

namespace vendarim::shell {

// Each module's Register function adds its routines to the same registry, and every call runs
// unconditionally on each start. The system menu test builds its registry through this function
// alone and checks every routine named by the main menu and its sub-menus. A module left out here
// therefore makes its menu items fail that test.
void RegisterSystemRoutines(expr::Registry &registry) {
  // The main routines register first. The rest follow the order the file header calls dependency
  // order, so a new module's call belongs below the calls of the modules it builds on.
  vendarim::shell::RegisterMainRoutines(registry);
  vendarim::ui::RegisterValidation(registry);
  vendarim::ui::RegisterBrowser(registry);
  vendarim::schema::RegisterSchemaRoutines(registry);
  vendarim::users::RegisterUsersScreens(registry);
  vendarim::companies::RegisterGroups(registry);
  vendarim::processes::RegisterResponsa(registry);
  vendarim::processes::RegisterCadastro(registry);
  vendarim::processes::RegisterPosicao(registry);
  vendarim::processes::RegisterEmpresas(registry);
  vendarim::processes::RegisterConsulta(registry);
  vendarim::processes::RegisterAltera(registry);
  vendarim::processes::RegisterConpriori(registry);
  vendarim::processes::RegisterCadlic(registry);
  vendarim::processes::RegisterPcmpps(registry);
  vendarim::shell::RegisterLogin(registry);
  vendarim::shell::RegisterMenuRoutines(registry);
  // The print engine registers before its front end. The report, contract and mailing modules come
  // later in the list.
  vendarim::print::RegisterPrintEngine(registry);
  vendarim::print::RegisterPrintFrontEnd(registry);
  vendarim::companies::RegisterCompanyWebService(registry);
  vendarim::companies::RegisterCeis(registry);
  vendarim::companies::RegisterCademp(registry);
  vendarim::maintenance::RegisterBackupRoutines(registry);
  vendarim::maintenance::RegisterRestoreRoutines(registry);
  vendarim::maintenance::RegisterConfigRoutines(registry);
  vendarim::maintenance::RegisterUpdateRoutines(registry);
  vendarim::reports::RegisterReports(registry);
  vendarim::contracts::RegisterContracts(registry);
  vendarim::mail::RegisterMailing(registry);
  vendarim::mail::RegisterTransp(registry);
  vendarim::reports::RegisterPrnprio(registry);
  vendarim::reports::RegisterPrnlic(registry);
}

} // namespace vendarim::shell
