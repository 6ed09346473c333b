#pragma once
// MAIN: the entry procedure of vendarim159 and its start-up sequence.
//
// It creates the shared run-time state, sets the national and display
// settings, titles the terminal, finds the data folder (VENDARIM, or a table
// server from SERVER, which this system cannot reach: it says so and ends)
// and the temporary folder (TEMPQV, else /tmp/vendarim-<login>/ created with
// mode 0700), reads or creates the installation settings file, and runs the
// start-up work in its fixed order while it writes a log on a 43-row screen:
// installation check, clean-up of the temporary files, daily backup, schema
// check, vocabulary lists, access tables, key bindings; then the frame and
// the login passage and main menu.
//
// Routines of other modules are called through the routine registry by
// their system names (INSTALACAO, BACKUP, CRIADBF, LOGIN, MENUPRINC, CEIS,
// MU_PER, HELP); a step whose routine is not registered is passed over.
//
// Every end goes through the exit procedure SAIR$ (main/exit_procedure.h).
// The terminal must be installed before Main runs.

#include <string>

#include "expr/registry.h"

namespace vendarim::shell {

[[noreturn]] void Main();

// The start-up's clean-up of the temporary folder `temp` (XTEMP): the work
// files earlier runs left, TEMP*.DBF, TEMP*.CDX, TELA*.DBF and TEL*.STM;
// files that cannot be deleted stay. A `temp` without a final separator
// runs on into the names: the patterns then apply next to that folder.
void CleanTemporaryFiles(const std::string& temp);

// Registers DESKTOP, SAIR$, TQ_DIRSEPTOOS, SNDPLAYSOUND and TAVIRO, and
// the window kit and record helpers of the screen kit.
void RegisterMainRoutines(expr::Registry& registry);

}  // namespace vendarim::shell
