#pragma once
// Starting other programs. Programs are always started from an argument
// vector (argv[0] is the program), never through a shell, so no argument can
// be taken for shell syntax.
//
// Contract:
//  - ReplaceProcess returns only on failure (the running program is replaced
//    and keeps its process id, terminal and open standard handles).
//  - StartDetached starts the program in a session of its own with the
//    standard handles on /dev/null and does not wait for it; it fails only
//    when the program cannot be started (not found, not executable).
//  - RunAndWait runs the program with the caller's standard handles and
//    returns its exit code (128 + signal number when a signal ended it).
//  - A program name without a slash is searched in PATH.

#include <string>
#include <vector>

#include "base/status.h"

namespace vendarim::os {

Status ReplaceProcess(const std::vector<std::string>& argv);
Status StartDetached(const std::vector<std::string>& argv);
Result<int> RunAndWait(const std::vector<std::string>& argv);

// Hands a document path or URL to the desktop's opener (xdg-open) and
// returns without waiting for the program that shows it. A name that
// starts with '-' goes as "./name", so it always reaches the opener as a
// file and never as one of its options (xdg-open knows no "--" and reads
// "--help" anywhere among its arguments).
Status OpenDocument(const std::string& target);

}  // namespace vendarim::os
