#include "print/temp_folder.h"

#include "expr/interpreter.h"
#include "os/environment.h"
#include "os/files.h"

namespace vendarim::print {

std::string TempFolder() {
  expr::Names& names = expr::Interpreter::Get().names();
  std::string folder = names.Text("XTEMP");
  if (!folder.empty()) return folder;
  for (const char* var : {"DORVATMP", "TMPDIR"}) {
    folder = os::GetEnv(var);
    if (!folder.empty()) break;
  }
  if (folder.empty()) folder = "/tmp";
  if (folder.back() != '/') folder += '/';
  (void)os::MakeDirectories(folder, 0700);
  names.SetPublic("XTEMP", expr::Value::Text(folder));
  return folder;
}

}  // namespace vendarim::print
