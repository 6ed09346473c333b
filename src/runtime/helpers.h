#pragma once
// Small routines of the entry module.

#include <string>
#include <string_view>

namespace vendarim::runtime {

// TQ_DIRSEPTOOS: the path with its separators turned into the operating
// system's own (backslashes become slashes here; nothing else changes).
std::string TqDirSepToOs(std::string_view path);

// SNDPLAYSOUND: plays a .wav file to its end; false when it could not be
// played (the terminal bell rang instead). Flags are accepted and ignored:
// every caller plays synchronously.
bool SndPlaySound(const std::string& file, int flags = 0);

// The data folder named by the environment: VENDARIM, or, when SERVER is
// set, "//" + SERVER [+ ":" + port when it holds no colon] [+ "/"].
std::string DataFolderFromEnvironment(std::string_view vendarim,
                                      std::string_view server, int default_port);

}  // namespace vendarim::runtime
