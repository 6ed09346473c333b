#pragma once
// A process forked by a test, tied to the test's lifetime: whatever way the
// test ends (a failed ASSERT returns from its body), the child is killed and
// reaped, and it dies with the test program when that is killed.
//
//   vendarim::testpeers::Child child;
//   pid_t pid = child.Fork();
//   if (pid == 0) { ...; _exit(0); }
//   ASSERT_EQ(ready.Receive(), 'x');   // returns; ~Child kills and reaps
//   EXPECT_EQ(WaitChild(pid), 0);      // a test may reap it by pid itself
//
// Invariants:
//  1. The child dies when the thread that forked it ends (PR_SET_PDEATHSIG
//     with SIGKILL, set first thing in the child); a parent that died
//     before that is seen by the getppid() check and the child ends.
//  2. The destructor, in the process that forked, kills the child with
//     SIGKILL (its whole process group when it has one of its own) and
//     reaps it, unless it has been reaped already (by Wait, Kill or the
//     test's own waitpid). The child is named by a pidfd taken at the fork,
//     so a pid number reused after the test reaped it is never signalled.
//  3. A Child destroyed in any other process (a forked child that left its
//     branch, say by a failed ASSERT, and is unwinding the test's scope)
//     ends that process at once with _exit(kLeftItsBranch), so it never goes
//     on to run the parent's remaining tests.
// Fork() is for a single-threaded caller, or a child that only calls
// async-signal-safe functions before exec.

#include <sys/types.h>

#include <functional>

namespace vendarim::testpeers {

class Child {
 public:
  // Exit code of a forked child that unwound out of its branch.
  static constexpr int kLeftItsBranch = 125;

  Child() = default;
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // fork(): 0 in the child, the child's pid in the parent, -1 on failure.
  // With own_group the child leads a process group of its own (for a
  // server that starts helpers: all of them are killed together).
  pid_t Fork(bool own_group = false);

  pid_t pid() const { return pid_; }
  // False once the child has been reaped (or was never forked).
  bool Running();
  // Sends sig to the child (to its group when it has its own); false when
  // it has been reaped already.
  bool Signal(int sig);
  // Waits for the child and reaps it: its exit code, or 100 + the signal
  // that ended it; -1 when it was reaped already.
  int Wait();
  // Kills (SIGKILL) and reaps the child now; what the destructor does.
  void Kill();

 private:
  // Reaps the child when it has ended (without blocking); true while it is
  // still ours to signal.
  bool Unreaped(int* status = nullptr);
  void Forget();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  pid_t owner_ = -1;
  bool own_group_ = false;
};

// Runs `body` in a forked child that cannot pass over permissions, and
// gives its exit code (body's result): root (who writes any folder) first
// drops to nobody (uid and gid 65534, no supplementary groups); any other
// user runs it as itself. kCouldNotDrop when root could not drop. What
// the child makes belongs to nobody: give it folders it may write (0777,
// under folders it may enter) and let the test, as root, clean them up.
inline constexpr int kCouldNotDrop = 124;
int RunUnprivileged(const std::function<int()>& body);

}  // namespace vendarim::testpeers
