#pragma once
// SAIR$: the exit procedure that runs once at every end of the program.
//
// On a 25x80 screen cleared in the default colour it uploads an "error.log"
// left by a run-time error (this run's or an earlier one's) where this
// station keeps it (ui::ErrorLogPath: the program folder, or the data folder
// when the program folder is the operator's alone) to the update server's "erros" folder under
// CNPJ_YYYYMMDD_SECONDS.log and deletes it when the upload succeeded (it is
// kept, and offered again at the next end, when it failed), commits and
// closes every table, says goodbye with the support contacts and waits up
// to one second for a key.
//
// RunExitProcedure does all that and returns (tests); Sair also restores the
// terminal, leaves the farewell on it and ends the process with `status`
// (0, or kRefusedStart for a start that refused to run).

#include <string>

namespace vendarim::shell {

// The remote name of the error log uploaded now.
std::string ErrorLogRemoteName(const std::string& cnpj);

// The exit status of a start that refused to run (an unusable settings
// file or password key, temporary folder or table server).
inline constexpr int kRefusedStart = 1;

void RunExitProcedure();
[[noreturn]] void Sair(int status = 0);

}  // namespace vendarim::shell
