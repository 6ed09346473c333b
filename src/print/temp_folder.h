#pragma once
// The print system's temporary folder: XTEMP, the run's one temporary
// folder that the start-up sets and its clean-up sweeps. Only a run that
// never went through the start-up (XTEMP empty) takes DORVATMP, TMPDIR or
// /tmp/, creates it when missing and keeps it in XTEMP for the rest of the
// run, ending with "/". Files go in it through os::JoinPath or, when the
// folder came from the start-up, by appending the name (XTEMP ends with "/").

#include <string>

namespace vendarim::print {

std::string TempFolder();

}  // namespace vendarim::print
