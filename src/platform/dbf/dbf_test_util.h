#pragma once
// Helpers shared by the table tests: a fresh folder per test and running
// Debian's Python readers and writers on tables.
#include <string>

namespace vendarim::dbf::testing {

// A new empty folder under the build tree (or /tmp), removed by the caller
// never: test folders are small and kept for post-mortems.
std::string MakeTempDir(const std::string& tag);

// Runs /usr/bin/python3 with `script` on stdin; returns its stdout, or
// "ERROR: ..." with stderr when it failed.
std::string RunPython(const std::string& script);
// The same with /usr/bin/perl (the Perl XBase module).
std::string RunPerl(const std::string& script);

}  // namespace vendarim::dbf::testing
