/*
 * Ends the program on a run-time error. AppendErrorLog writes one line to the file chosen by
 * ErrorLogPath, converted to CP1252, with the date, time, version, operator and routine.
 * RuntimeErrorDialog logs the message, shows a Quit-only alert and calls EndProgram. EndProgram
 * runs the procedure stored in a function-local static slot, then exits with code 1. The slot is
 * empty until SetExitProcedure fills it.
 */
#include "ui/error_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "tui/alert.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::ui {
namespace {

// A function-local static, so the slot exists on first use whatever the static initialisation
// order. An empty std::function means there is no exit procedure.
ExitProcedure& Slot() {
  static ExitProcedure procedure;
  return procedure;
}

}  // namespace

void SetExitProcedure(ExitProcedure procedure) { Slot() = std::move(procedure); }

void EndProgram() {
  // std::exit(1) follows even when the procedure returns, so control never leaves EndProgram.
  if (Slot()) Slot()();
  std::exit(1);
}

std::string ErrorLogPath() {
  constexpr char kName[] = "error.log";
  // The current folder is used when it is writable; otherwise the name is joined to the work
  // areas' default folder.
  if (os::CanWriteFolder(".")) return kName;
  return os::JoinPath(TheWorkAreas().default_dir(), kName);
}

bool AppendErrorLog(std::string_view message, const std::string& log_path) {
  // An empty log_path, which is the default argument, means the station's ErrorLogPath.
  const std::string path = log_path.empty() ? ErrorLogPath() : log_path;
  std::FILE* f = std::fopen(path.c_str(), "a");
  // A log that cannot be opened gives false, and no other place is tried.
  if (f == nullptr) return false;
  auto& names = expr::Interpreter::Get().names();
  std::string line = base::DtocLong(base::Clock::Today()) + " " + base::Clock::Time() +
                     " Vendarim " + names.Text("CVERSAO") + " usuario " +
                     names.Text("XOPERADOR") + " rotina " + RoutineScope::Current() +
                     ": " + std::string(message) + "\n";
  // The log is read by the support team outside the program.
  std::string text = base::Cp850ToCp1252(line);
  // A short write and a failed close both count as failure, and the file is closed either way.
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

void RuntimeErrorDialog(std::string_view message) {
  // The log result is ignored, so the dialog and the exit happen even when the log cannot be
  // written. The alert shows at most the first 240 characters, while the log gets the whole
  // message.
  AppendErrorLog(message);
  // A bug offers nothing to retry and no default to go on with: Quit only.
  tui::Alert("Erro: " + std::string(message.substr(0, std::min<size_t>(message.size(), 240))),
             {"Quit"});
  EndProgram();
}

void EndOnFailure(const Status& st) {
  // A failed Status becomes the dialog text through ToString and ends the program; an Ok one just
  // returns.
  if (!st.ok()) RuntimeErrorDialog(st.ToString());
}

}  // namespace vendarim::ui
