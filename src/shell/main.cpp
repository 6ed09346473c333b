// vendarim159: the system. Installs the terminal, registers the routines
// that evaluated text and other modules call by name, and runs the entry
// procedure, which never returns.
//
// Its one command-line use is the operator's, without a screen:
// `vendarim159 --instala-atualizacao DATA_FOLDER`, run in the program folder,
// installs the update that a clerk's station left verified in the data
// folder (maintenance/update.h, invariant 5). Any other argument is ignored.

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>

#include "expr/interpreter.h"
#include "maintenance/update.h"
#include "runtime/public_state.h"
#include "shell/startup.h"
#include "shell/system_routines.h"
#include "term/terminal.h"
#include "ui/error_dialog.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc == 3 && std::strcmp(argv[1], vendarim::maintenance::kInstallOption) == 0) {
    return vendarim::maintenance::InstallPendingUpdate(
        argv[2], std::string(vendarim::runtime::kVersion), stdout);
  }
  vendarim::Status st = vendarim::term::InstallCurses();
  if (!st.ok()) {
    std::fprintf(stderr, "vendarim159: %s\n", st.message().c_str());
    return 1;
  }
  vendarim::shell::RegisterSystemRoutines(vendarim::expr::Interpreter::Get().registry());
  try {
    vendarim::shell::Main();
  } catch (const std::exception& e) {
    // A bug: the error dialog, the error log, and the exit procedure.
    vendarim::ui::RuntimeErrorDialog(e.what());
  }
}
