/*
 * Test helpers for the table tests. MakeTempDir creates a unique folder and adds it to a
 * process-wide list; at exit, the creating process removes every folder on that list unless a test
 * failed. RunPython and RunPerl write a script to a temporary file, run the interpreter on it and
 * return its merged output. Pipe and WaitChild let a test coordinate with the processes it forks.
 */
#include "dbf/dbf_test_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vendarim::dbf::testing {

namespace {

// Folders made by this process; forked children end without touching them.
struct MadeFolders {
  // Records which process built this object, so that forked children, which inherit it, can tell
  // they are not the owner.
  pid_t owner = getpid();
  std::vector<std::string> paths;
  ~MadeFolders() {
    if (getpid() != owner) return;
    // A failed run keeps every folder on disk so it can be inspected afterwards.
    if (::testing::UnitTest::GetInstance()->Failed()) return;
    std::error_code ignored;
    for (const auto& p : paths) std::filesystem::remove_all(p, ignored);
  }
};

MadeFolders& Made() {
  static MadeFolders made;
  return made;
}

}  // namespace

std::string MakeTempDir(const std::string& tag) {
  const char* base = getenv("VENDARIM_BINARY_DIR");
  // Without the variable, folders go straight under /tmp.
  std::string root = base ? std::string(base) + "/test-tmp" : "/tmp";
  std::string mk = "mkdir -p '" + root + "'";
  if (system(mk.c_str()) != 0) throw std::runtime_error("mkdir failed");
  std::string templ = root + "/dbf-" + tag + "-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, so templ then holds the path it actually
  // created.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
  Made().paths.push_back(templ);
  return templ;
}

namespace {

std::string RunScript(const char* interpreter, const std::string& script) {
  char path[] = "/tmp/vnd-py-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "ERROR: mkstemp";
  if (write(fd, script.data(), script.size()) !=
      static_cast<ssize_t>(script.size())) {
    close(fd);
    return "ERROR: write";
  }
  close(fd);
  // Appending 2>&1 sends stderr into the pipe too, so a failing script's error text is captured in
  // out.
  std::string cmd = std::string(interpreter) + " " + path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  unlink(path);
  // A nonzero status from pclose marks failure, whatever the script printed.
  if (rc != 0) return "ERROR: " + out;
  return out;
}

}  // namespace

std::string RunPython(const std::string& script) {
  return RunScript("/usr/bin/python3", script);
}

std::string RunPerl(const std::string& script) {
  return RunScript("/usr/bin/perl", script);
}

Pipe::Pipe() { EXPECT_EQ(pipe(fd), 0); }

Pipe::~Pipe() {
  close(fd[0]);
  close(fd[1]);
}

void Pipe::Send(char c) { EXPECT_EQ(write(fd[1], &c, 1), 1); }

char Pipe::Receive() {
  char c = 0;
  return read(fd[0], &c, 1) == 1 ? c : 0;
}

int WaitChild(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by signal 9 gives 109, so it cannot be mistaken for a normal exit code below
  // 100.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace vendarim::dbf::testing
