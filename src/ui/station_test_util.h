#pragma once
// Other workstations for the multi-user screen tests: forked processes that
// run a piece of the program against the same data folder as the test.
//
//  - Station: forks and runs `body` in the child, whose result is the
//    child's exit code. The child starts with every table of the test
//    process closed (their open files, and so their locks, would be
//    shared) and with a temporary folder of its own (the random names of
//    temporary orders and work tables repeat in every fork). Wait() gives
//    the exit code (100 + signal when a signal ended it). The destructor
//    ends and reaps a child that was not waited for, so a failed assertion
//    leaves no process behind.
//  - Holder: another station that holds the hold of `key` on a table
//    (docs/locking.md, invariant 14) from the moment it is made; Go() lets
//    it run `write_then` (with the program's work areas, every table of the
//    test process closed, on the data folder; the hold still taken), let
//    go and end. The destructor does the same as
//    Station's.
//
// For test programs only (links GoogleTest); not thread-safe.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "ui/tables.h"

namespace vendarim::ui::testing {

class Station {
 public:
  Station(const std::string& data_dir, const std::function<int()>& body) {
    pid_ = fork();
    if (pid_ == 0) {
      (void)TheWorkAreas().CloseAll();
      std::string tmp = data_dir + "/station" + std::to_string(getpid());
      mkdir(tmp.c_str(), 0700);
      TheWorkAreas().set_temp_dir(tmp);
      expr::Interpreter::Get().names().Assign("XTEMP",
                                              expr::Value::Text(tmp + "/"));
      int code = body();
      (void)TheWorkAreas().CloseAll();
      std::error_code ignored;
      std::filesystem::remove_all(tmp, ignored);
      _exit(code);
    }
  }
  ~Station() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  int Wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    if (WIFSIGNALED(status)) return 100 + WTERMSIG(status);
    return WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
};

class Holder {
 public:
  // `write_then` gets the work areas, default folder `data_dir`.
  Holder(const std::string& data_dir, const std::string& table,
         const std::string& key,
         const std::function<bool(dbf::WorkAreas&)>& write_then) {
    int ready[2], go[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(go), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      // The program's work areas (index keys are evaluated against them),
      // with every table of the test process closed.
      dbf::WorkAreas& areas = TheWorkAreas();
      (void)areas.CloseAll();
      areas.set_default_dir(data_dir);
      auto t = dbf::Table::Open(data_dir + "/" + table);
      char held = t.ok() && (*t)->LockHold(key, false).ok() ? 'y' : 'n';
      (void)!::write(ready[1], &held, 1);
      char c = 0;
      if (read(go[0], &c, 1) != 1) _exit(0);  // the test ended first
      bool written = write_then(areas);
      (void)areas.CloseAll();
      (void)(*t)->UnlockHold(key);
      _exit(written ? 0 : 1);
    }
    close(ready[1]);
    close(go[0]);
    go_fd_ = go[1];
    char held = 0;
    EXPECT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y') << "the other station could not hold " << key;
    close(ready[0]);
  }
  ~Holder() {
    if (go_fd_ >= 0) close(go_fd_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // Lets the holder write and let go; returns once it has ended (its exit
  // code: 0 when `write` succeeded).
  int Go() {
    char c = 'x';
    (void)!::write(go_fd_, &c, 1);
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int go_fd_ = -1;
};

}  // namespace vendarim::ui::testing
