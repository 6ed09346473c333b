#include "os/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace vendarim::os {
namespace {

std::vector<char*> ArgPointers(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

Status ReplaceProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) return InvalidArgument("no program to run");
  auto args = ArgPointers(argv);
  execvp(args[0], args.data());
  return ErrnoStatus("exec " + argv[0], errno);
}

Status StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return InvalidArgument("no program to run");
  auto args = ArgPointers(argv);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The opened program must not write over a full-screen terminal nor read
  // its keys, and must survive the end of the session that started it.
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                     fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return ErrnoStatus("start " + argv[0], rc);
  // posix_spawnp may report a missing program only through the child's exit
  // status (glibc reports it directly; others exit with 127). Reap a child
  // that ended at once so that it does not linger as a zombie.
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid && WIFEXITED(status) &&
      WEXITSTATUS(status) == 127) {
    return NotFound("start " + argv[0] + ": program not found");
  }
  return Status::Ok();
}

Result<int> RunAndWait(const std::vector<std::string>& argv) {
  if (argv.empty()) return InvalidArgument("no program to run");
  auto args = ArgPointers(argv);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return ErrnoStatus("start " + argv[0], rc);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return ErrnoStatus("wait " + argv[0], errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

Status OpenDocument(const std::string& target) {
  if (!target.empty() && target[0] == '-') {
    return StartDetached({"xdg-open", "./" + target});
  }
  return StartDetached({"xdg-open", target});
}

}  // namespace vendarim::os
