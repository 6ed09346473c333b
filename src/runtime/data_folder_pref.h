#pragma once
// The data folder a user's installation chose, remembered for the user's
// next start when VENDARIM is not set.
//
// Where: "$XDG_CONFIG_HOME/vendarim/pasta" (default XDG_CONFIG_HOME:
// "$HOME/.config"). One line, UTF-8: the folder's absolute path, its case
// kept. Written beside ("pasta.tmp"), flushed and renamed over, so a kill
// leaves the old line or the new one. Mode 0600: it is the user's own.
//
// Read: a missing file, an empty line, or a folder that no longer exists
// give "" (the start then uses the current folder, as without the file).
// Not thread-safe; the main thread alone calls it.

#include <string>

#include "base/status.h"

namespace vendarim::runtime {

std::string DataFolderPrefPath();

// The remembered folder (code page 850), "" when none usable.
std::string ReadDataFolderPref();

// Remembers `folder` (code page 850; made absolute against the current
// folder when relative, "" meaning the current folder).
Status WriteDataFolderPref(const std::string& folder);

}  // namespace vendarim::runtime
