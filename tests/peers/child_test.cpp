// The guard of a forked child: it ends with the scope that forked it
// (as when a failed ASSERT returns early), it dies with the process that forked it,
// and a child that unwinds out of its branch ends there.

#include "peers/child.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace vendarim::testpeers {
namespace {

// True when the process has ended: gone, or a zombie waiting for whoever
// reaps orphans (waits up to 5 s).
bool Gone(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(stat);
    std::string line;
    if (!std::getline(in, line)) return true;
    size_t paren = line.rfind(')');
    if (paren != std::string::npos && line.compare(paren, 3, ") Z") == 0)
      return true;
    usleep(10000);
  }
  return false;
}

TEST(ChildTest, ABlockedChildIsKilledAndReapedWhenItsScopeEnds) {
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = -1;
  auto body = [&] {
    Child child;
    pid = child.Fork();
    if (pid == 0) {
      char c;
      (void)!read(release[0], &c, 1);  // never written: blocked for good
      _exit(0);
    }
    // Returns before releasing it, as a failed ASSERT here would.
  };
  body();
  ASSERT_GT(pid, 0);
  // Killed and reaped: no zombie is left either.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  close(release[0]);
  close(release[1]);
}

TEST(ChildTest, AChildTheTestReapedIsLeftAlone) {
  Child child;
  pid_t pid = child.Fork();
  if (pid == 0) _exit(7);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_FALSE(child.Running());
  EXPECT_FALSE(child.Signal(SIGKILL));
  EXPECT_EQ(child.Wait(), -1);
}

TEST(ChildTest, WaitGivesTheExitCodeOrTheSignal) {
  Child exits, killed;
  if (exits.Fork() == 0) _exit(3);
  if (killed.Fork() == 0) pause();
  EXPECT_EQ(exits.Wait(), 3);
  EXPECT_TRUE(killed.Signal(SIGTERM));
  EXPECT_EQ(killed.Wait(), 100 + SIGTERM);
}

TEST(ChildTest, AChildDiesWithTheProcessThatForkedIt) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  Child middle;
  if (middle.Fork() == 0) {
    close(report[0]);
    Child grandchild;
    pid_t pid = grandchild.Fork(/*own_group=*/true);
    if (pid == 0) pause();
    (void)!write(report[1], &pid, sizeof pid);
    pause();  // until killed below
  }
  close(report[1]);
  pid_t grandchild = -1;
  ASSERT_EQ(read(report[0], &grandchild, sizeof grandchild),
            static_cast<ssize_t>(sizeof grandchild));
  close(report[0]);
  ASSERT_TRUE(middle.Signal(SIGKILL));  // no destructor of its runs
  EXPECT_EQ(middle.Wait(), 100 + SIGKILL);
  EXPECT_TRUE(Gone(grandchild));
}

TEST(ChildTest, AChildThatLeavesItsBranchEndsThere) {
  int code = -1;
  {
    Child child;
    if (child.Fork() != 0) code = child.Wait();
    // The child falls out of its branch here and unwinds this scope.
  }
  EXPECT_EQ(code, Child::kLeftItsBranch);
}

}  // namespace
}  // namespace vendarim::testpeers
