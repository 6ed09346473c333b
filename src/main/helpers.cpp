/*
 * Path helpers: slashes and backslashes become the running system's separator, a data folder
 * becomes a server path with a default port when a server is named, and sound files and data files
 * go through that rewriting.
 */
#include "main/helpers.h"

#include "base/cp850.h"
#include "os/environment.h"
#include "os/files.h"
#include "term/sound.h"

namespace vendarim::main {

std::string TqDirSepToOs(std::string_view path) {
  std::string out(path);
  // The system counts as Windows when its upper-cased name contains WINDOWS anywhere; then every
  // slash becomes a backslash, otherwise every backslash becomes a slash.
  bool windows = base::Upper(os::SystemName()).find("WINDOWS") != std::string::npos;
  for (char& c : out) {
    if (windows && c == '/') c = '\\';
    if (!windows && c == '\\') c = '/';
  }
  return out;
}

bool SndPlaySound(const std::string& file, int /*flags*/) {
  return term::PlayWave(TqDirSepToOs(file));
}

std::string DataFolderFromEnvironment(std::string_view vendarim,
                                      std::string_view server, int default_port) {
  // With no server, the local folder comes back unchanged.
  if (server.empty()) return std::string(vendarim);
  std::string path = "//" + std::string(server);
  // A port is added only when the server has no colon: server host with port 21 gives //host:21/.
  if (server.find(':') == std::string_view::npos) path += ":" + std::to_string(default_port);
  if (path.back() != '/') path += "/";
  return path;
}

std::string DataFile(std::string_view data_folder, std::string_view name) {
  return os::JoinPath(TqDirSepToOs(data_folder), name);
}

}  // namespace vendarim::main
