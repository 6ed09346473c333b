// Runs the real launcher in a scratch folder with stand-ins for the system
// and for xdg-open that record how they were started.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peers/child.h"

namespace {

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vnd-launcher-XXXXXX";
    dir_ = mkdtemp(tmpl);
    mkdir((dir_ + "/bin").c_str(), 0700);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void WriteScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0700);
  }

  // Runs the launcher in dir_ with dir_/bin first in PATH; returns its exit
  // code and its process id through `pid`.
  int Run(const std::vector<std::string>& args, pid_t* pid_out = nullptr) {
    vendarim::testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(99);
      std::string path = dir_ + "/bin:/usr/bin:/bin";
      setenv("PATH", path.c_str(), 1);
      std::vector<char*> argv;
      std::string prog = VENDARIM_LAUNCHER;
      argv.push_back(prog.data());
      std::vector<std::string> copy = args;
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(prog.c_str(), argv.data());
      _exit(98);
    }
    if (pid_out) *pid_out = pid;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string ReadWhenPresent(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(path);
      std::stringstream s;
      s << in.rdbuf();
      if (in && s.str().find("END") != std::string::npos) return s.str();
      usleep(50000);
    }
    return {};
  }

  std::string dir_;
};

TEST_F(LauncherTest, WithoutArgumentsBecomesTheSystemInTheSameProcess) {
  WriteScript(dir_ + "/vendarim159",
              "echo \"$$ $#\" > started; echo END >> started; exit 5\n");
  pid_t pid = 0;
  int rc = Run({}, &pid);
  // exec keeps the process: the system's own exit code comes back and the
  // process id is the launcher's.
  EXPECT_EQ(rc, 5);
  EXPECT_EQ(ReadWhenPresent(dir_ + "/started"), std::to_string(pid) + " 0\nEND\n");
}

TEST_F(LauncherTest, SystemIsNotSearchedInPath) {
  WriteScript(dir_ + "/bin/vendarim159", "echo END > \"$PWD/started\"\n");
  EXPECT_EQ(Run({}), 0);
  EXPECT_NE(access((dir_ + "/started").c_str(), F_OK), 0);
}

TEST_F(LauncherTest, ArgumentGoesToXdgOpenVerbatimAndOnlyTheFirst) {
  WriteScript(dir_ + "/bin/xdg-open",
              "for a in \"$@\"; do echo \"[$a]\"; done > \"$PWD/opened\"\n"
              "echo END >> \"$PWD/opened\"\n");
  std::string tricky = "MANUAL 1.PDF;rm -rf $(x) `y` | z";
  EXPECT_EQ(Run({tricky, "second"}), 0);
  EXPECT_EQ(ReadWhenPresent(dir_ + "/opened"), "[" + tricky + "]\nEND\n");
}

// A document name that looks like an option reaches the opener as a file:
// the opener gets exactly one argument, never one it would take for an
// option of its own.
TEST_F(LauncherTest, ANameLikeAnOptionReachesTheOpenerAsAFile) {
  WriteScript(dir_ + "/bin/xdg-open",
              "for a in \"$@\"; do echo \"[$a]\"; done > \"$PWD/opened\"\n"
              "echo END >> \"$PWD/opened\"\n");
  struct Case {
    std::string name;
    std::string opened;
  } cases[] = {
      {"-x", "./-x"},
      {"--help", "./--help"},
      {"--manual", "./--manual"},
      {"-", "./-"},
      {"RELATORIO.PDF", "RELATORIO.PDF"},
      {"/tmp/-x.pdf", "/tmp/-x.pdf"},
      {"http://127.0.0.1/manual.pdf", "http://127.0.0.1/manual.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir_ + "/opened").c_str());
    EXPECT_EQ(Run({c.name}), 0);
    EXPECT_EQ(ReadWhenPresent(dir_ + "/opened"), "[" + c.opened + "]\nEND\n");
  }
}

TEST_F(LauncherTest, FailuresAreSilentWithExitCodeZero) {
  // No system program in the folder, and no xdg-open anywhere on PATH.
  EXPECT_EQ(Run({}), 0);
  vendarim::testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(99);
    setenv("PATH", dir_.c_str(), 1);
    execl(VENDARIM_LAUNCHER, VENDARIM_LAUNCHER, "doc.pdf", nullptr);
    _exit(98);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
