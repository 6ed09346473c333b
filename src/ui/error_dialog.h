#pragma once
// What a run-time error of the program (a bug: a failed evaluation, an
// unexpected failure of a routine) ends in: a line appended to the error
// log (ErrorLogPath), with the date, the time, the version and the routine
// that was running, then the error dialog, then the program's exit
// procedure (which uploads the log at that end or the next).
//
// The exit procedure is set by the entry procedure (SetExitProcedure); it is
// expected not to return. Without one, the program exits with code 1.

#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace vendarim::ui {

using ExitProcedure = std::function<void()>;
void SetExitProcedure(ExitProcedure procedure);
// Runs the exit procedure; never returns.
[[noreturn]] void EndProgram();

// Where this station keeps its error log: "error.log" in the current folder
// (the program folder) when this user may write there; otherwise, when the
// operator keeps the program folder to himself, "error.log" in the data
// folder (the work areas' default folder), which every station writes. The
// exit procedure uploads the log from the same place.
std::string ErrorLogPath();

// Appends the error to `log_path` (default ErrorLogPath()). Returns false
// when the log cannot be written.
bool AppendErrorLog(std::string_view message, const std::string& log_path = "");

// Logs the error, shows the error dialog and ends the program.
[[noreturn]] void RuntimeErrorDialog(std::string_view message);

// A failure the program cannot go on from (the table engine refusing what
// must work): the error dialog with its text. Nothing when `st` is Ok.
void EndOnFailure(const Status& st);

}  // namespace vendarim::ui
