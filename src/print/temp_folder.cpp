/*
 * Finds the print system's temporary folder and creates files in it that no other writer holds.
 * TempFolder returns XTEMP when set; otherwise it picks DORVATMP, TMPDIR or /tmp once and stores
 * that in XTEMP, so later calls agree. CreateFreshFile tries random names with an exclusive
 * create.
 */
#include "print/temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "expr/interpreter.h"
#include "os/environment.h"
#include "os/files.h"
#include "os/random.h"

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
  // The trailing "/" lets callers append a file name directly.
  if (folder.back() != '/') folder += '/';
  (void)os::MakeDirectories(folder, 0700);
  names.SetPublic("XTEMP", expr::Value::Text(folder));
  return folder;
}

Result<std::string> CreateFreshFile(const std::string& folder,
                                    const std::string& prefix,
                                    const std::string& suffix) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    VND_ASSIGN_OR_RETURN(std::string letters, os::RandomUpperLetters(8));
    const std::string path = os::JoinPath(folder, prefix + letters + suffix);
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    // Only a taken name retries; any other error ends the search at once.
    if (errno != EEXIST) return ErrnoStatus("create " + path, errno);
  }
  return AlreadyExists("no free temporary name in " + folder);
}

}  // namespace vendarim::print
