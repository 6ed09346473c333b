#pragma once
// LOGIN: the login passage between the start-up sequence and the main menu.
//
// On the 25x80 login window it asks for the user name (validated against
// the users table US, login-name order, with the look-up window) and the
// masked password, three tries in all. A user without a stored password
// chooses one at the first login (typed twice; stored enciphered under
// XSENHA, under the record lock). Then the user confirms the working year
// XANO (stored in the settings record UG when it changed, is not empty and
// the user's group has the consult or change right), the version gate
// refuses a program older than the data's VERSAODBF, and the greeting box
// welcomes the user by the hour of the program clock.
//
// Needs the work areas UG, GU and US open (US related to GU by GRUPO, as
// the start-up leaves them) and the public state (XSENHA, CVERSAO, XANO,
// LSOMBRA, CWAVERRO ...). Sets XOPERADOR, XNUSERCODE, XNOME and XANO.
//
// The start-up has made sure the key XSENHA reads the stored passwords
// before anything ran (shell/startup.h).
//
// RunLogin never ends the program itself; it says why it stopped. The
// registered routine LOGIN ends the program through the exit procedure for
// every outcome but kLoggedIn, and then runs the quiet update check
// CHECKVER(.T.) when that routine is registered.
//
// Multi-user: the first password and the working year are written under a
// record lock (LOCKREG waits while another workstation holds the record);
// the last write wins. Not thread-safe: the main thread alone calls it.

#include <string>
#include <string_view>

#include "base/status.h"
#include "expr/registry.h"

namespace vendarim::shell {

enum class LoginOutcome {
  kLoggedIn,
  kEscape,          // Esc in the user-name field: end without a message
  kDenied,          // "ACESSO NEGADO" was shown
  kVersionRefused,  // the version gate's box and error sound were shown
};

// The passage itself (see above).
LoginOutcome RunLogin();

// " Bom Dia." (6-11), "a Boa Tarde." (12-17), "a Boa Noite." (18-5).
std::string Greeting(int hour);
// The first name: the full name up to and including its first blank, ""
// when it has none.
std::string FirstName(std::string_view name);
// Whether program version `cversao` ("1.59") is older than the data's.
bool VersionRefused(std::string_view cversao, double versaodbf);

// Registers LOGIN.
void RegisterLogin(expr::Registry& registry);

}  // namespace vendarim::shell
