#pragma once
// Printers as the CUPS scheduler lists them.
//
// Contract:
//  - ListDestinations asks the scheduler named by the CUPS client settings
//    (CUPS_SERVER, client.conf; tests point CUPS_SERVER at a scheduler of
//    their own) for its queues. Success: every queue with its name, whether
//    it is the default, its port, its state and its printable area. Failure:
//    Unavailable when no scheduler answers. An empty list is a success.
//  - The port is derived from the queue's device URI the way the system's
//    printer tables name ports: parallel:/dev/lpN -> "LPT<N+1>:",
//    usb:... -> "USB001", file:... -> "FILE:", network back ends ->
//    "IP_" + host, anything else -> the upper-cased scheme + ":".
//  - The printable area comes from the queue's default media (size and
//    hardware margins). A queue that gives none gets A4 with no margins,
//    and `media_known` is false.
//  - No state is kept; every call asks the scheduler again. Safe to call from
//    several processes at once.

#include <string>
#include <vector>

#include "base/status.h"

namespace vendarim::page {

// Sizes in hundredths of a millimetre (the unit CUPS uses for media).
struct PrintableArea {
  int width = 21000;                             // paper width, portrait
  int length = 29700;                            // paper length, portrait
  int top = 0, bottom = 0, left = 0, right = 0;  // hardware margins
  std::string media = "iso_a4_210x297mm";
};

struct Destination {
  std::string name;
  bool is_default = false;
  std::string device_uri;
  std::string port;
  bool accepting = true;  // accepts new jobs
  bool paused = false;    // printer-state stopped
  bool media_known = false;
  PrintableArea area;
};

Result<std::vector<Destination>> ListDestinations();
// The destination of that name (compared without regard to ASCII case);
// NotFound when the scheduler lists none.
Result<Destination> FindDestination(const std::string& name);
// The port name a device URI stands for (see the contract above).
std::string PortFromDeviceUri(const std::string& uri);

}  // namespace vendarim::page
