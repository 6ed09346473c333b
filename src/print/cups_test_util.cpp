/*
 * Sets up a CUPS scheduler that belongs to the test. Start lays out a temporary tree and writes
 * cupsd.conf and cups-files.conf, pointing every path into that tree. It installs do-nothing
 * parallel and usb back ends, forks cupsd in its own process group and polls lpstat until the
 * scheduler answers. AddQueue and SetDefault then run lpadmin against it and keep lpadmin's output
 * in error_ when it fails. The destructor signals the whole group and points the client library
 * away from it.
 */
#include "print/cups_test_util.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vendarim::print::testing {
namespace {

// Binding port 0 on loopback lets the kernel pick an unused port, which getsockname reads back
// before the socket is closed; the result is 0 when bind or getsockname fails.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace

CupsScheduler::CupsScheduler() = default;

CupsScheduler::~CupsScheduler() {
  if (pid_ > 0) {
    // A negative pid sends SIGTERM to the whole process group set up by setpgid, so children of
    // cupsd are reached too; waitpid then reaps the leader.
    kill(-pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // Clears CUPS_SERVER and resets the library's server choice, so later code in the same process
  // stops addressing the stopped scheduler.
  unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}

bool CupsScheduler::Start() {
  const std::string root = dir_.path();
  for (const char* sub : {"conf", "log", "spool", "cache", "state", "bin",
                          "bin/backend", "bin/filter"}) {
    mkdir((root + "/" + sub).c_str(), 0700);
  }
  port_ = FreePort();
  testpeers::WriteFileBytes(
      root + "/conf/cupsd.conf",
      "Listen 127.0.0.1:" + std::to_string(port_) +
          "\nLogLevel warn\nDefaultAuthType None\n"
          "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
          "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
          "<Policy default>\n<Limit All>\nOrder "
          "deny,allow\n</Limit>\n</Policy>\n");
  testpeers::WriteFileBytes(
      root + "/conf/cups-files.conf",
      "ServerRoot " + root + "/conf\nRequestRoot " + root +
          "/spool\nCacheDir " + root + "/cache\nStateDir " + root +
          "/state\nServerBin " + root +
          "/bin\nDataDir /usr/share/cups\nFileDevice Yes\nErrorLog " + root +
          "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " +
          root + "/log/page_log\n");
  // Each back end is a script that exits 0, so lpadmin accepts parallel: and usb: device URIs and
  // jobs end without touching any port.
  for (const char* backend : {"parallel", "usb"}) {
    std::string path = root + "/bin/backend/" + backend;
    testpeers::WriteFileBytes(path, "#!/bin/sh\nexit 0\n");
    chmod(path.c_str(), 0755);
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The child makes itself a group leader and the parent repeats the call after fork, so the
    // group exists whichever side runs first.
    setpgid(0, 0);
    // The scheduler ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The scheduler's standard streams go to /dev/null; its complaints land in log/error_log,
    // which Start reads if cupsd ends early.
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string c = root + "/conf/cupsd.conf";
    std::string s = root + "/conf/cups-files.conf";
    // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and waitpid can notice
    // when it ends.
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", c.c_str(), "-s", s.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit leaves the parent's buffered streams and atexit handlers
    // alone.
    _exit(127);
  }
  if (pid_ < 0) {
    error_ = "fork failed";
    return false;
  }
  setpgid(pid_, pid_);
  std::string server = "127.0.0.1:" + std::to_string(port_);
  setenv("CUPS_SERVER", server.c_str(), 1);
  // The client library keeps the server it found first; tell it again.
  cupsSetServer(server.c_str());
  // Asks until the scheduler answers (each try waits for the scheduler's
  // own reply, no fixed sleep); gives up when cupsd has ended.
  for (int tries = 0; tries < 600; ++tries) {
    std::string out;
    if (testpeers::RunProgram({"lpstat", "-r"}, &out) == 0 &&
        out.find("is running") != std::string::npos) {
      return true;
    }
    int status = 0;
    // WNOHANG checks without blocking whether cupsd has already exited; if it has, pid_ is cleared
    // so the destructor does not signal a reaped process.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ =
          "cupsd ended: " + testpeers::ReadFileBytes(root + "/log/error_log");
      return false;
    }
    // With 600 tries, the sleeps alone add up to 30 seconds, plus the time each lpstat run takes.
    usleep(50 * 1000);
  }
  error_ = "cupsd does not answer";
  return false;
}

bool CupsScheduler::AddQueue(const std::string& name, const std::string& uri) {
  std::string out;
  // -E after -p enables the new queue and lets it accept jobs.
  bool ok = testpeers::RunProgram({"lpadmin", "-p", name, "-E", "-v", uri},
                                  &out) == 0;
  if (!ok) error_ = out;
  return ok;
}

bool CupsScheduler::SetDefault(const std::string& name) {
  std::string out;
  bool ok = testpeers::RunProgram({"lpadmin", "-d", name}, &out) == 0;
  if (!ok) error_ = out;
  return ok;
}

}  // namespace vendarim::print::testing
