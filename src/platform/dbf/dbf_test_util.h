#pragma once
// Helpers shared by the table tests: a fresh folder per test and running
// Debian's Python readers and writers on tables.
#include <sys/types.h>

#include <string>

namespace vendarim::dbf::testing {

// A pipe for "ready" / "go" between a test and the processes it forks.
struct Pipe {
  int fd[2];
  Pipe();
  ~Pipe();
  void Send(char c = 'x');
  // The next byte, or 0 when the other end is closed.
  char Receive();
};

// Waits for a forked child: its exit code, or 100 + the signal that ended it.
int WaitChild(pid_t pid);

// A new empty folder under the build tree (or /tmp). The process that made
// it removes it when it ends, unless a test failed (kept for a post-mortem).
std::string MakeTempDir(const std::string& tag);

// Runs /usr/bin/python3 with `script` on stdin; returns its stdout, or
// "ERROR: ..." with stderr when it failed.
std::string RunPython(const std::string& script);
// The same with /usr/bin/perl (the Perl XBase module).
std::string RunPerl(const std::string& script);

}  // namespace vendarim::dbf::testing
