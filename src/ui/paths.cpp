/*
 * Converts a path's separators to the host system's kind, and builds data-file paths under the
 * folder held in the interpreter's XPATH variable.
 */
#include "ui/paths.h"

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "os/environment.h"
#include "os/files.h"

namespace vendarim::ui {

std::string DirSepToOs(std::string_view path) {
  // Decided once, on the first call, and kept for the process. For example, "C:\TEMP\" becomes
  // "C:/TEMP/" off Windows.
  static const bool windows =
      base::Upper(os::SystemName()).find("WINDOWS") != std::string::npos;
  std::string out(path);
  for (char& c : out) {
    if (windows && c == '/') c = '\\';
    if (!windows && c == '\\') c = '/';
  }
  return out;
}

std::string DataFile(std::string_view name) {
  std::string folder = expr::Interpreter::Get().names().Text("XPATH");
  return os::JoinPath(DirSepToOs(folder), name);
}

}  // namespace vendarim::ui
