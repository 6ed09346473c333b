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
// A start that refuses to run (an unusable settings file or password key,
// temporary folder or table server) says why in a box that waits for a key
// and ends with the status kRefusedStart.
//
// The password key: before anything is written into the data folder (no
// settings file, no backup, no index, no temporary folder), the passwords
// stored in its users table are read with the key in force. Passwords
// stored and no settings file, or a key that cannot have stored them, refuse
// the start and write nothing, so every later start refuses the same way
// until the right file is back; the box says where a copy is (every backup
// archive carries the settings file as its entry "VENDARIM.INI").
// The terminal must be installed before Main runs.

#include <string>
#include <string_view>
#include <vector>

#include "expr/registry.h"

namespace vendarim::shell {

// What the key in force makes of the stored passwords.
enum class PasswordKeyState {
  kFits,     // no password stored, or the key can have stored them
  kMissing,  // passwords stored, no settings file to hold their key
  kForeign,  // the file's key cannot have stored them
};

// `stored_file`: a settings file holds `key`; `passwords`: the stored
// values (blank ones left out); `check`: the check value of the key the
// folder's settings record holds ("" when it has none yet).
// With a check value the judgement is exact: the key fits when it is the
// key of that value, whatever the passwords. Without one (a folder of an
// earlier version, until a login proves its key) the passwords are the
// only witness: a password deciphers under its own key into bytes the
// password field takes (32 to 255), and a key is taken as foreign only when
// no stored password does, so no password a clerk can type locks the
// office out (a foreign key then passes about one time in four per
// password; a login with a matching password records the check value).
PasswordKeyState JudgePasswordKey(bool stored_file, std::string_view key,
                                  const std::vector<std::string>& passwords,
                                  std::string_view check = {});

// The lines of the box of a start refused for its key; `settings_path` is
// where the settings file is looked for.
std::vector<std::string> PasswordKeyRefusal(PasswordKeyState state,
                                            const std::string& settings_path);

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
