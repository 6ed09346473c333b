// vendarim159: the system. Installs the terminal, registers the routines
// that evaluated text and other modules call by name, and runs the entry
// procedure, which never returns.

#include <clocale>
#include <cstdio>
#include <exception>

#include "companies/cademp.h"
#include "companies/ceis.h"
#include "companies/groups.h"
#include "companies/webservice.h"
#include "contracts/contracts1.h"
#include "contracts/contracts2.h"
#include "expr/interpreter.h"
#include "mail/mailing_screens.h"
#include "mail/transp_screen.h"
#include "main/login.h"
#include "main/menu.h"
#include "main/startup.h"
#include "print/engine.h"
#include "print/front_end.h"
#include "processes/altera.h"
#include "processes/cadastro.h"
#include "processes/consulta.h"
#include "processes/empresas.h"
#include "processes/cadlic.h"
#include "processes/conpriori.h"
#include "processes/pcmpps.h"
#include "processes/posicao.h"
#include "processes/responsa.h"
#include "maintenance/backup.h"
#include "maintenance/config.h"
#include "maintenance/restore.h"
#include "maintenance/update.h"
#include "reports/prnlic.h"
#include "reports/prnprio.h"
#include "reports/reports.h"
#include "schema/schema_routines.h"
#include "term/terminal.h"
#include "ui/error_dialog.h"
#include "ui/navegar.h"
#include "ui/validar.h"
#include "users/users_screen.h"

// A terminal failure ends the program with 1 before any routine is registered. Otherwise the
// registry is filled completely before Main runs, so every routine called by name exists from the
// first screen.
int main() {
  // The empty locale name takes every category from the environment; this is done first, so the
  // terminal and everything after it run under that locale.
  std::setlocale(LC_ALL, "");
  vendarim::Status st = vendarim::term::InstallCurses();
  if (!st.ok()) {
    // With no terminal there is no screen for a dialog, so the message goes to stderr after the
    // program's name.
    std::fprintf(stderr, "vendarim159: %s\n", st.message().c_str());
    return 1;
  }
  // Each module adds its routines to the single registry owned by the interpreter returned by
  // Interpreter::Get().
  auto& registry = vendarim::expr::Interpreter::Get().registry();
  vendarim::main::RegisterMainRoutines(registry);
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
  vendarim::main::RegisterLogin(registry);
  vendarim::main::RegisterMenuRoutines(registry);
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
  vendarim::contracts::RegisterContracts1(registry);
  vendarim::contracts::RegisterContracts2(registry);
  vendarim::mail::RegisterMailing(registry);
  vendarim::mail::RegisterTransp(registry);
  vendarim::reports::RegisterPrnprio(registry);
  vendarim::reports::RegisterPrnlic(registry);
  // Only std::exception is caught, and its what() text goes to the dialog. When the dialog
  // returns, main falls off its end, which returns 0.
  try {
    vendarim::main::Main();
  } catch (const std::exception& e) {
    // A bug: the error dialog, the error log, and the exit procedure.
    vendarim::ui::RuntimeErrorDialog(e.what());
  }
}
