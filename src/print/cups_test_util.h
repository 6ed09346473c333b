#pragma once
// A CUPS scheduler of the test's own: cupsd in the foreground on a free
// 127.0.0.1 port, its configuration, spool and logs in a temporary folder,
// stand-in "parallel" and "usb" back ends (so queues can carry those device
// URIs), and CUPS_SERVER pointing at it while the object lives. The
// destructor stops the scheduler (its process group) and removes the
// folder.

#include <sys/types.h>

#include <string>

#include "peers/peer.h"

namespace vendarim::print::testing {

class CupsScheduler {
 public:
  CupsScheduler();
  ~CupsScheduler();
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  // Starts cupsd and waits until it answers; false with error() on failure.
  bool Start();
  // lpadmin -p name -E -v uri; false on failure.
  bool AddQueue(const std::string& name, const std::string& uri);
  bool SetDefault(const std::string& name);
  const std::string& error() const { return error_; }

 private:
  testpeers::TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace vendarim::print::testing
