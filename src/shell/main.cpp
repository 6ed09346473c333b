// vendarim159: the system. Installs the terminal, registers the routines
// that evaluated text and other modules call by name, and runs the entry
// procedure, which never returns.

#include <clocale>
#include <cstdio>
#include <exception>

#include "expr/interpreter.h"
#include "shell/startup.h"
#include "shell/system_routines.h"
#include "term/terminal.h"
#include "ui/error_dialog.h"

int main() {
  std::setlocale(LC_ALL, "");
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
