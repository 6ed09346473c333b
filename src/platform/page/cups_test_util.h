#pragma once
// A CUPS scheduler of a test's own: cupsd -f on 127.0.0.1 with its
// configuration, spool, state and logs in a temporary folder, and queues
// whose device is a file in that folder (FileDevice Yes).
//
// This machine carries the scheduler (cups-daemon) but not the CUPS filter
// package, and the scheduler writes nothing to a file: device unless a
// filter runs. The queues therefore get a small PPD whose filters for PDF
// and raw data are one pass-through script in the test's own ServerBin:
// the bytes a job sends are the bytes that land in the device file.
//
// Start() points CUPS_SERVER of this process (and its children) at the
// scheduler. Stop() (also the destructor) ends it and removes the folder.

#include <sys/types.h>

#include <map>
#include <string>

#include "peers/child.h"
#include "peers/peer.h"

namespace vendarim::page::testing {

class CupsScheduler {
 public:
  CupsScheduler() = default;
  ~CupsScheduler();
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  // False with error() when the scheduler does not come up.
  bool Start();
  void Stop();
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  const std::string& folder() const { return dir_.path(); }

  // Adds an enabled, accepting queue writing to folder()/<name>.out; with
  // `media_default` (e.g. "A5") the queue's default page size.
  bool AddQueue(const std::string& name, const std::string& media_default = "");
  bool SetDefault(const std::string& name);
  bool Pause(const std::string& name);
  bool Reject(const std::string& name);
  std::string DeviceFile(const std::string& name) const {
    return dir_ / (name + ".out");
  }
  // Waits until the job is completed (false when it ends otherwise or does
  // not finish within a minute) and returns its attributes as text.
  bool WaitCompleted(int job_id,
                     std::map<std::string, std::string>* attributes);

 private:
  bool Admin(const std::vector<std::string>& args);
  testpeers::TempDir dir_;
  testpeers::Child cupsd_;
  int port_ = 0;
  std::string error_;
};

}  // namespace vendarim::page::testing
