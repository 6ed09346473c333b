#pragma once
// Names of files in the program's folders.
//
// DataFile names a file of the data folder XPATH: the folder, a separator
// and the name, or the name alone (relative to the current folder) when no
// data folder is set. DirSepToOs turns the separators of a path into the
// operating system's own (backslashes become slashes on Linux), so folder
// names written for other systems still work.

#include <string>
#include <string_view>

namespace vendarim::ui {

std::string DirSepToOs(std::string_view path);
std::string DataFile(std::string_view name);

}  // namespace vendarim::ui
