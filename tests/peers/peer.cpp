/*
 * Starts Python peer scripts as children and learns the port each reports, and gives tests helpers
 * to run a program to its end, hold a temporary folder, and read, write or make file bytes.
 * Peer::Start forks through Child into a process group of its own, execs the script with stdout on
 * a pipe and stderr in a log file, reads until a "PORT n" line, then closes the pipe. Stop asks
 * with SIGTERM, waits up to a second, then kills and reaps through Child. RunProgram spawns any
 * program, gathers its stdout and stderr together and waits for its exit code.
 */
#include "peers/peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace vendarim::testpeers {
namespace {

constexpr char kPython[] = "/usr/bin/python3";

// The pointers point into the strings' own buffers, so words must outlive argv and stay unchanged;
// the trailing null ends the list for exec.
std::vector<char*> Argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

// The environment variable wins over the built-in default; with neither, the path is relative to
// the current folder.
std::string PeerScript(const std::string& name) {
  const char* root = std::getenv("VENDARIM_SOURCE_DIR");
#ifdef VENDARIM_SOURCE_DIR
  if (root == nullptr) root = VENDARIM_SOURCE_DIR;
#endif
  return std::string(root != nullptr ? root : ".") + "/tests/peers/" + name;
}

Peer::Peer(std::string script, std::vector<std::string> args)
    : script_(std::move(script)), args_(std::move(args)) {}

Peer::~Peer() { Stop(); }

bool Peer::Start() {
  int out[2];
  // O_CLOEXEC keeps both ends out of the exec'd script; dup2 onto descriptor 1 gives it a copy
  // without that flag, which becomes its stdout.
  if (pipe2(out, O_CLOEXEC) != 0) {
    error_ = "pipe: " + std::string(strerror(errno));
    return false;
  }
  std::vector<std::string> words = {kPython, "-u", PeerScript(script_)};
  words.insert(words.end(), args_.begin(), args_.end());
  std::vector<char*> argv = Argv(words);
  // Diagnostics go to a file: the pipe is closed once the port is read.
  const char* tmp = std::getenv("TMPDIR");
  log_path_ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
              "/vendarim-peer-XXXXXX";
  // mkstemp fills in the XXXXXX in place; on failure the path is cleared and the script keeps the
  // test's stderr.
  int log_fd = mkstemp(log_path_.data());
  if (log_fd < 0) log_path_.clear();
  // Its own process group, so Stop() also ends anything it started; it
  // dies with the test (peers/child.h).
  if (child_.Fork(/*own_group=*/true) == 0) {
    dup2(out[1], 1);
    if (log_fd >= 0) dup2(log_fd, 2);
    execve(kPython, argv.data(), environ);
    _exit(127);
  }
  close(out[1]);
  if (log_fd >= 0) close(log_fd);
  // Fork failed: pid stays -1, and no child was made.
  if (child_.pid() < 0) {
    close(out[0]);
    error_ = "fork " + script_ + ": " + strerror(errno);
    return false;
  }
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // The 200 ms poll lets the deadline be checked even while the script is silent; a read of 0
    // means it closed stdout or exited.
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[512];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
    size_t pos = seen.find("PORT ");
    // The port is parsed only once its line is complete: "PORT 4567\n" gives atoi of "4567\n",
    // 4567.
    if (pos != std::string::npos && seen.find('\n', pos) != std::string::npos) {
      port_ = std::atoi(seen.c_str() + pos + 5);
      break;
    }
  }
  // Later output is not read; the pipe is closed so a chatty script gets
  // EPIPE instead of blocking. The scripts print nothing after the port.
  close(out[0]);
  if (port_ <= 0) {
    // The log is read before Stop, which unlinks it.
    error_ = script_ + " did not report a port; it said: " + seen +
             ReadFileBytes(log_path_);
    Stop();
    return false;
  }
  return true;
}

void Peer::Stop() {
  if (!log_path_.empty()) {
    unlink(log_path_.c_str());
    log_path_.clear();
  }
  // A second to end on SIGTERM, then SIGKILL.
  if (child_.Signal(SIGTERM)) {
    // Fifty checks 20 ms apart give the script one second to exit.
    for (int i = 0; i < 50 && child_.Running(); ++i) usleep(20000);
  }
  child_.Kill();
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && *base ? base : "/tmp") +
                      "/vendarim-test-XXXXXX";
  // On failure path_ stays empty and the destructor removes nothing.
  if (mkdtemp(templ.data()) != nullptr) path_ = templ;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

int RunProgram(const std::vector<std::string>& argv_in, std::string* output) {
  if (argv_in.empty()) return -1;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> words = argv_in;
  std::vector<char*> argv = Argv(words);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, out[1], 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end is closed so read sees end of file once the child and its descendants
  // holding it are gone.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return -1;
  }
  std::string seen;
  char buf[4096];
  ssize_t n;
  // The output is drained before waitpid, so a child filling the pipe never blocks forever.
  while ((n = read(out[0], buf, sizeof buf)) > 0)
    seen.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output != nullptr) *output = seen;
  // A child ended by a signal gives -1, like a failed start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunPython(const std::string& script, const std::vector<std::string>& args,
              std::string* output) {
  std::vector<std::string> words = {kPython, PeerScript(script)};
  words.insert(words.end(), args.begin(), args.end());
  return RunProgram(words, output);
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  // The same seed always yields the same bytes: the low eight bits of each draw.
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vendarim::testpeers
