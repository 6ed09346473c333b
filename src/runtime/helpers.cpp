/*
 * Small helpers for the entry module. They convert path separators through ui::DirSepToOs, play
 * sounds through term::PlayWave, and choose the data folder from environment values.
 */
#include "runtime/helpers.h"

#include "base/cp850.h"
#include "os/environment.h"
#include "os/files.h"
#include "term/sound.h"
#include "ui/paths.h"

namespace vendarim::runtime {

std::string TqDirSepToOs(std::string_view path) { return ui::DirSepToOs(path); }

bool SndPlaySound(const std::string& file, int /*flags*/) {
  return term::PlayWave(TqDirSepToOs(file));
}

std::string DataFolderFromEnvironment(std::string_view vendarim,
                                      std::string_view server, int default_port) {
  if (server.empty()) return std::string(vendarim);
  std::string path = "//" + std::string(server);
  // With server "srv" and port 2812 this gives "//srv:2812/"; a server that already names a port
  // keeps its own.
  if (server.find(':') == std::string_view::npos) path += ":" + std::to_string(default_port);
  if (path.back() != '/') path += "/";
  return path;
}


}  // namespace vendarim::runtime
