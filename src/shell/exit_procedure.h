#pragma once
// SAIR$: the exit procedure that runs once at every end of the program.
//
// On a 25x80 screen cleared in the default colour it uploads an "error.log"
// left in the current folder by a run-time error (this run's or an earlier
// one's) to the update server's "erros" folder under
// CNPJ_YYYYMMDD_SECONDS.log and deletes it when the upload succeeded (it is
// kept, and offered again at the next end, when it failed), commits and
// closes every table, says goodbye with the support contacts and waits up
// to one second for a key.
//
// RunExitProcedure does all that and returns (tests); Sair also restores the
// terminal, leaves the farewell on it and ends the process with code 0.

#include <string>

namespace vendarim::shell {

// The remote name of the error log uploaded now.
std::string ErrorLogRemoteName(const std::string& cnpj);

void RunExitProcedure();
[[noreturn]] void Sair();

}  // namespace vendarim::shell
