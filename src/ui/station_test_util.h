#pragma once
// Other workstations for the multi-user screen tests: forked processes that
// run a piece of the program against the same data folder as the test.
//
//  - Station: forks and runs `body` in the child, whose result is the
//    child's exit code. The child starts with none of the test process's
//    tables (abandoned, WorkAreas::AbandonAll: they share their open files,
//    and so their locks and holds, with the test process, which closing
//    them would release) and with a temporary folder of its own (the random names of
//    temporary orders and work tables repeat in every fork). Wait() gives
//    the exit code (100 + signal when a signal ended it).
//  - Holder: another station that holds something from the moment it is
//    made: `take` runs in the child and takes it (false when it could not,
//    which fails the test). Go() lets the child run `then`, still holding,
//    and end; without Go() it ends when the Holder goes. HoldingKey takes
//    the hold of a key on a table (docs/locking.md, invariant 14), with the
//    program's work areas (the test process's tables abandoned) on the
//    data folder for `then`; HoldingExclusively opens a table exclusively.
//  - SeenAtAWait: whether a text (kHoldsBox, the in-use box of a hold) was
//    on the headless screen at one of its waits for a key.
//  - SystemToday: the date of the system's clock, for stations that run
//    on it (the tests' fixed clock does not wait).
//  - Station and Holder end and reap a child that was not waited for when
//    they go (testpeers::Child), so a failed assertion leaves no process
//    behind.
//
// For test programs only (links GoogleTest); not thread-safe.

#include <gtest/gtest.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/date.h"
#include "peers/child.h"
#include "term/backend.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "ui/tables.h"

namespace vendarim::ui::testing {

// A child running `body` (its result is the exit code).
class Forked {
 public:
  explicit Forked(const std::function<int()>& body) {
    if (child_.Fork() == 0) _exit(body());
  }
  int Wait() { return child_.Wait(); }

 private:
  testpeers::Child child_;
};

class Station {
 public:
  Station(const std::string& data_dir, const std::function<int()>& body)
      : child_([&] {
          TheWorkAreas().AbandonAll();
          std::string tmp = data_dir + "/station" + std::to_string(getpid());
          mkdir(tmp.c_str(), 0700);
          TheWorkAreas().set_temp_dir(tmp);
          expr::Interpreter::Get().names().Assign(
              "XTEMP", expr::Value::Text(tmp + "/"));
          int code = body();
          (void)TheWorkAreas().CloseAll();
          std::error_code ignored;
          std::filesystem::remove_all(tmp, ignored);
          return code;
        }) {}
  int Wait() { return child_.Wait(); }

 private:
  Forked child_;
};

class Holder {
 public:
  Holder(const std::function<bool()>& take,
         const std::function<bool()>& then = [] { return true; }) {
    int ready[2], go[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(go), 0);
    child_ = std::make_unique<Forked>([&] {
      close(ready[0]);
      close(go[1]);
      char held = take() ? 'y' : 'n';
      (void)!write(ready[1], &held, 1);
      char c = 0;
      if (read(go[0], &c, 1) != 1) return 0;  // the test let it go
      return then() ? 0 : 1;
    });
    close(ready[1]);
    close(go[0]);
    go_fd_ = go[1];
    char held = 0;
    EXPECT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y') << "the other station could not take what it holds";
    close(ready[0]);
  }
  ~Holder() { close(go_fd_); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // Lets the holder run `then` and end; its exit code (0 when `then`
  // succeeded).
  int Go() {
    char c = 'x';
    (void)!write(go_fd_, &c, 1);
    return child_->Wait();
  }

 private:
  std::unique_ptr<Forked> child_;
  int go_fd_ = -1;
};

// `take` of a Holder: the hold of `key` on `data_dir`/`table`; the work
// areas are left with every table closed and `data_dir` as their folder.
inline std::function<bool()> HoldingKey(const std::string& data_dir,
                                        const std::string& table,
                                        const std::string& key) {
  auto held = std::make_shared<std::unique_ptr<dbf::Table>>();
  return [=] {
    dbf::WorkAreas& areas = TheWorkAreas();
    areas.AbandonAll();
    areas.set_default_dir(data_dir);
    auto t = dbf::Table::Open(data_dir + "/" + table);
    if (!t.ok() || !(*t)->LockHold(key, false).ok()) return false;
    *held = std::move(*t);
    return true;
  };
}

// `take` of a Holder: `path` opened exclusively.
inline std::function<bool()> HoldingExclusively(const std::string& path) {
  auto held = std::make_shared<std::unique_ptr<dbf::Table>>();
  return [=] {
    auto t = dbf::Table::Open(path, {.exclusive = true});
    if (!t.ok()) return false;
    *held = std::move(*t);
    return true;
  };
}

// The in-use box of a hold (ui::HoldKey) says this.
inline constexpr const char* kHoldsBox =
    "Outra estação está gravando estes dados agora.";

// Whether `text` was on the headless screen at one of its waits for a key
// while this lives.
class SeenAtAWait {
 public:
  SeenAtAWait(term::HeadlessBackend& backend, std::string text)
      : backend_(backend) {
    backend_.WatchWaits([this, text = std::move(text)](double) {
      seen_ = seen_ || backend_.DumpUtf8().find(text) != std::string::npos;
    });
  }
  ~SeenAtAWait() { backend_.WatchWaits(nullptr); }
  SeenAtAWait(const SeenAtAWait&) = delete;
  SeenAtAWait& operator=(const SeenAtAWait&) = delete;
  bool seen() const { return seen_; }

 private:
  term::HeadlessBackend& backend_;
  bool seen_ = false;
};

inline base::Date SystemToday() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  return base::Date::FromYmd(local.tm_year + 1900, local.tm_mon + 1,
                             local.tm_mday);
}

}  // namespace vendarim::ui::testing
