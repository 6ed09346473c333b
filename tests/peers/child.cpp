#include "peers/child.h"

#include <errno.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace vendarim::testpeers {
namespace {

// waitid on the child, by pidfd when there is one (a reaped pid's number
// may belong to somebody else by now), restarted after signals.
int WaitId(pid_t pid, int pidfd, siginfo_t* info, int options) {
  int rc;
  do {
    *info = {};
    rc = pidfd >= 0 ? waitid(P_PIDFD, pidfd, info, options)
                    : waitid(P_PID, pid, info, options);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// By system call: the C library's wrappers are not in every version.
int PidfdOpen(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}
int PidfdSendSignal(int pidfd, int sig) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

int Code(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? info.si_status : 100 + info.si_status;
}

}  // namespace

Child::~Child() {
  if (owner_ > 0 && getpid() != owner_) _exit(kLeftItsBranch);
  Kill();
}

Child::Child(Child&& other) noexcept { *this = std::move(other); }

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    owner_ = std::exchange(other.owner_, -1);
    own_group_ = other.own_group_;
  }
  return *this;
}

pid_t Child::Fork(bool own_group) {
  Kill();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);  // the test is gone already
    if (own_group) setpgid(0, 0);
    owner_ = parent;
    pid_ = 0;
    pidfd_ = -1;
    return 0;
  }
  // Both sides set the group, so a signal sent right away finds it.
  if (own_group) setpgid(pid, pid);
  owner_ = parent;
  own_group_ = own_group;
  pid_ = pid;
  pidfd_ = PidfdOpen(pid);
  return pid;
}

bool Child::Unreaped(int* status) {
  if (pid_ <= 0 || owner_ != getpid()) return false;
  siginfo_t info;
  if (WaitId(pid_, pidfd_, &info, WEXITED | WNOHANG) != 0) {
    Forget();  // reaped by the test's own waitpid
    return false;
  }
  if (info.si_pid == 0) return true;
  if (status != nullptr) *status = Code(info);
  Forget();
  return false;
}

bool Child::Running() { return Unreaped(); }

bool Child::Signal(int sig) {
  if (!Unreaped()) return false;
  if (own_group_ && kill(-pid_, sig) == 0) return true;
  return (pidfd_ >= 0 ? PidfdSendSignal(pidfd_, sig)
                      : kill(pid_, sig)) == 0;
}

int Child::Wait() {
  int code = -1;
  if (!Unreaped(&code)) return code;
  siginfo_t info;
  if (WaitId(pid_, pidfd_, &info, WEXITED) == 0) code = Code(info);
  Forget();
  return code;
}

void Child::Kill() {
  if (!Signal(SIGKILL)) {
    Forget();
    return;
  }
  Wait();
}

void Child::Forget() {
  if (pidfd_ >= 0 && owner_ == getpid()) close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
}

int RunUnprivileged(const std::function<int()>& body) {
  Child child;
  const pid_t pid = child.Fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
          setuid(kNobody) != 0 || setuid(0) == 0) {
        _exit(kCouldNotDrop);
      }
    }
    _exit(body());
  }
  return child.Wait();
}

}  // namespace vendarim::testpeers
