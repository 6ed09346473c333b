/*
 * Runs a private cupsd for tests. Start builds a server root in a temporary folder with
 * configuration files, a PPD and a pass-through filter. It then forks cupsd in the foreground on a
 * free loopback port and polls until the port accepts connections. Admin, AddQueue, Pause and
 * Reject then drive that scheduler through the command-line tools aimed at its port, and
 * WaitCompleted polls one job over IPP until it ends. All of these rely on the port that Start
 * sets. Stop, which the destructor also runs, sends SIGTERM and waits for the scheduler.
 */
#include "page/cups_test_util.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace vendarim::page::testing {
namespace {

// Declares a grayscale queue with A4 as the default page and A5 as the other choice; both
// cupsFilter lines route PDF and raw jobs at cost 0 to the filter named pass in ServerBin/filter.
constexpr const char* kPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TESTQ.PPD"
*Manufacturer: "Test"
*Product: "(Test)"
*ModelName: "Test Queue"
*ShortNickName: "Test Queue"
*NickName: "Test Queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 pass"
*cupsFilter: "application/vnd.cups-raw 0 pass"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea A5/A5: "18 36 402 559"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
)PPD";

// Writes the text and then sets the mode explicitly, so the result does not depend on the umask.
void WriteText(const std::string& path, const std::string& text,
               mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

// Binding to port 0 lets the kernel pick an unused loopback port, which getsockname reads back;
// the socket is closed before cupsd binds the same number.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// True when something listens on the loopback port; this is how Start tells that cupsd is ready.
bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

}  // namespace

CupsScheduler::~CupsScheduler() { Stop(); }

bool CupsScheduler::Start() {
  const std::string& d = dir_.path();
  // Gives the folder mode 0755, so every user can read and enter it.
  chmod(d.c_str(), 0755);
  for (const char* sub :
       {"spool", "tmp", "cache", "state", "log", "bin", "bin/filter"})
    mkdir((dir_ / sub).c_str(), 0755);
  // tmp is made world-writable with the sticky bit.
  chmod((dir_ / "tmp").c_str(), 01777);
  // ServerBin points into this folder, so the system's daemon helpers and backends are linked in
  // beside the test's own filter.
  symlink("/usr/lib/cups/daemon", (dir_ / "bin/daemon").c_str());
  symlink("/usr/lib/cups/backend", (dir_ / "bin/backend").c_str());
  // Copies the job file named in the sixth argument, or standard input when there is none, to
  // standard output.
  WriteText(dir_ / "bin/filter/pass",
            "#!/bin/sh\n# Pass-through: the job's data unchanged.\n"
            "if [ -n \"$6\" ]; then exec cat -- \"$6\"; else exec cat; fi\n",
            0755);
  WriteText(dir_ / "queue.ppd", kPpd);
  port_ = FreePort();
  // Listens only on loopback at the chosen port and lets every request through without
  // authentication.
  WriteText(
      dir_ / "cupsd.conf",
      "Listen 127.0.0.1:" + std::to_string(port_) +
          "\nLogLevel info\nBrowsing No\nWebInterface No\n"
          "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow "
          "all\n"
          "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
          "    Allow all\n  </Limit>\n</Policy>\n");
  // Every path the scheduler writes lies inside the folder, and FileDevice Yes allows the file:
  // device URIs that AddQueue uses.
  WriteText(dir_ / "cups-files.conf",
            "ServerRoot " + d + "\nRequestRoot " + d + "/spool\nTempDir " + d +
                "/tmp\nCacheDir " + d + "/cache\nStateDir " + d +
                "/state\nErrorLog " + d + "/log/error_log\nAccessLog " + d +
                "/log/access_log\nPageLog " + d + "/log/page_log\nPrintcap " +
                d +
                "/printcap\nFileDevice Yes\n"
                "DataDir /usr/share/cups\nServerBin " +
                d + "/bin\n");
  // Its own process group, so the jobs it runs end with it.
  if (cupsd_.Fork(/*own_group=*/true) == 0) {
    // -f keeps cupsd in the foreground, so this child is the scheduler itself and can be signalled
    // and waited for.
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir_ / "cupsd.conf").c_str(),
          "-s", (dir_ / "cups-files.conf").c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit keeps the child from running the test process's own
    // cleanup.
    _exit(127);
  }
  // Polls every 100 ms for up to 300 tries, about 30 seconds.
  for (int i = 0; i < 300; ++i) {
    if (Accepts(port_)) {
      const std::string server = "127.0.0.1:" + std::to_string(port_);
      // CUPS_SERVER reaches programs started later, and cupsSetServer points this process's own
      // CUPS library calls at the scheduler.
      setenv("CUPS_SERVER", server.c_str(), 1);
      cupsSetServer(server.c_str());
      return true;
    }
    // A scheduler that has already exited will never listen, so its error log is reported instead
    // of waiting further.
    if (!cupsd_.Running()) {
      error_ =
          "cupsd ended: " + testpeers::ReadFileBytes(dir_ / "log/error_log");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  error_ = "cupsd did not listen";
  return false;
}

void CupsScheduler::Stop() {
  // Waits for the scheduler only when Signal reports that the signal was sent.
  if (cupsd_.Signal(SIGTERM)) cupsd_.Wait();
}

bool CupsScheduler::Admin(const std::vector<std::string>& args) {
  // lpadmin -h aims the command at this scheduler's host and port instead of the default server.
  std::vector<std::string> argv = {"lpadmin", "-h",
                                   "127.0.0.1:" + std::to_string(port_)};
  argv.insert(argv.end(), args.begin(), args.end());
  return testpeers::RunProgram(argv) == 0;
}

bool CupsScheduler::AddQueue(const std::string& name,
                             const std::string& media_default) {
  // -E enables the queue and makes it accept jobs; the device is a file: URI naming DeviceFile, so
  // a queue named q writes folder()/q.out.
  std::vector<std::string> args = {"-p",
                                   name,
                                   "-E",
                                   "-v",
                                   "file://" + DeviceFile(name),
                                   "-P",
                                   dir_ / "queue.ppd"};
  if (!media_default.empty()) {
    args.push_back("-o");
    // PageSize names a choice in the PPD, so only A4 or A5 apply.
    args.push_back("PageSize=" + media_default);
  }
  return Admin(args);
}

bool CupsScheduler::SetDefault(const std::string& name) {
  return Admin({"-d", name});
}

bool CupsScheduler::Pause(const std::string& name) {
  return testpeers::RunProgram({"cupsdisable", "-h",
                                "127.0.0.1:" + std::to_string(port_), name}) ==
         0;
}

bool CupsScheduler::Reject(const std::string& name) {
  return testpeers::RunProgram({"cupsreject", "-h",
                                "127.0.0.1:" + std::to_string(port_), name}) ==
         0;
}

bool CupsScheduler::WaitCompleted(
    int job_id, std::map<std::string, std::string>* attributes) {
  // Up to 600 polls 100 ms apart, about a minute.
  for (int i = 0; i < 600; ++i) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://127.0.0.1:" + std::to_string(port_) +
                            "/jobs/" + std::to_string(job_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME,
                 "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest frees the request, which is why a new one is built on each poll.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int state = 0;
    if (response) {
      // The map is refilled from each answer, so it always holds the attributes of the last reply.
      attributes->clear();
      for (ipp_attribute_t* a = ippFirstAttribute(response); a;
           a = ippNextAttribute(response)) {
        // Attributes without a name, such as group separators, are skipped.
        if (!ippGetName(a)) continue;
        char value[1024];
        // Values longer than the buffer are cut to 1023 characters.
        ippAttributeString(a, value, sizeof value);
        (*attributes)[ippGetName(a)] = value;
      }
      ipp_attribute_t* st =
          ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
      // state stays 0 when there is no response or no job-state, which just leads to another poll.
      if (st) state = ippGetInteger(st, 0);
      ippDelete(response);
    }
    if (state == IPP_JSTATE_COMPLETED) return true;
    // An aborted or canceled job will never complete, so waiting ends at once.
    if (state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace vendarim::page::testing
