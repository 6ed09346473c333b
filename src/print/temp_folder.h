#pragma once
// The print system's temporary folder: XTEMP, the run's one temporary
// folder that the start-up sets and its clean-up sweeps. Only a run that
// never went through the start-up (XTEMP empty) takes DORVATMP, TMPDIR or
// /tmp/, creates it when missing and keeps it in XTEMP for the rest of the
// run, ending with "/". Files go in it through os::JoinPath or, when the
// folder came from the start-up, by appending the name (XTEMP ends with "/").

#include <string>

#include "base/status.h"

namespace vendarim::print {

std::string TempFolder();

// Creates a file that did not exist, named `folder` + `prefix` + eight
// random letters + `suffix` (folder joined with a separator when it has
// none), mode 0600, and gives its path: the name is the caller's until it
// deletes the file, even beside other workstations' files.
Result<std::string> CreateFreshFile(const std::string& folder,
                                    const std::string& prefix,
                                    const std::string& suffix);

}  // namespace vendarim::print
