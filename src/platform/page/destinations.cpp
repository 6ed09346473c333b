/*
 * Reads the print queues the CUPS scheduler lists and turns each one into a Destination. A
 * Destination holds the queue's name, its default flag and its device URI, plus a port name
 * derived from that URI, its accept and pause state, and its default media's size and margins.
 * ListDestinations fetches every queue in one call and skips instances. For each remaining queue
 * it makes a second scheduler request for media. FindDestination runs the whole listing again and
 * picks the first name that matches without regard to case.
 */
#include "page/destinations.h"

#include <cups/cups.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace vendarim::page {
namespace {

// A missing option reads as the empty string, so callers compare against fixed values without a
// null check.
std::string Option(const cups_dest_t& d, const char* name) {
  const char* v = cupsGetOption(name, d.num_options, d.options);
  return v ? v : "";
}

void ReadMedia(cups_dest_t* dest, Destination& out) {
  http_t* http = nullptr;
  // Without dest info no media is read, and the Destination keeps its default A4 area with
  // media_known false.
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (!info) return;
  cups_size_t size;
  // Only a size with positive width and length is taken; a zero-sized default also leaves the A4
  // defaults in place.
  if (cupsGetDestMediaDefault(http, dest, info, 0, &size) && size.width > 0 &&
      size.length > 0) {
    out.area.width = size.width;
    out.area.length = size.length;
    out.area.top = size.top;
    out.area.bottom = size.bottom;
    out.area.left = size.left;
    out.area.right = size.right;
    out.area.media = size.media;
    out.media_known = true;
  }
  cupsFreeDestInfo(info);
}

}  // namespace

std::string PortFromDeviceUri(const std::string& uri) {
  size_t colon = uri.find(':');
  // A URI with no colon, or one that starts with a colon, has no scheme and yields an empty port.
  if (colon == std::string::npos || colon == 0) return "";
  std::string scheme = uri.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(c));
  std::string rest = uri.substr(colon + 1);
  if (scheme == "parallel") {
    size_t lp = rest.find("/dev/lp");
    if (lp != std::string::npos) {
      std::string digits;
      // Devices after /dev/lp are counted from zero: parallel:/dev/lp0 gives LPT1: and /dev/lp2
      // gives LPT3:. With no digits the port falls back to LPT1:.
      for (size_t i = lp + 7; i < rest.size() && std::isdigit(rest[i]); ++i)
        digits += rest[i];
      if (!digits.empty())
        return "LPT" + std::to_string(std::atoi(digits.c_str()) + 1) + ":";
    }
    return "LPT1:";
  }
  if (scheme == "usb") return "USB001";
  if (scheme == "file") return "FILE:";
  if (scheme == "socket" || scheme == "ipp" || scheme == "ipps" ||
      scheme == "lpd" || scheme == "http" || scheme == "https" ||
      scheme == "smb") {
    std::string host = rest;
    while (!host.empty() && host.front() == '/') host.erase(0, 1);
    size_t at = host.rfind('@', host.find('/'));
    if (at != std::string::npos) host.erase(0, at + 1);  // never a credential
    size_t end = host.find_first_of(":/?");
    if (end != std::string::npos) host.resize(end);
    return "IP_" + host;
  }
  // Any other scheme is upper-cased, so serial:/dev/ttyS0 becomes SERIAL:.
  for (char& c : scheme) c = static_cast<char>(std::toupper(c));
  return scheme + ":";
}

Result<std::vector<Destination>> ListDestinations() {
  cups_dest_t* dests = nullptr;
  int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // An empty list with an error status other than not-found means no scheduler answered. Not-found
  // with no queues is an empty, successful list.
  if (n == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    return Unavailable(std::string("printing service: ") +
                       cupsLastErrorString());
  }
  std::vector<Destination> out;
  for (int i = 0; i < n; ++i) {
    cups_dest_t& d = dests[i];
    if (d.instance) continue;  // instances are option sets of one queue
    Destination dest;
    dest.name = d.name;
    dest.is_default = d.is_default != 0;
    dest.device_uri = Option(d, "device-uri");
    dest.port = PortFromDeviceUri(dest.device_uri);
    // A queue that does not report this option counts as accepting. printer-state 5 is the IPP
    // stopped state.
    dest.accepting = Option(d, "printer-is-accepting-jobs") != "false";
    dest.paused = Option(d, "printer-state") == "5";
    ReadMedia(&d, dest);
    out.push_back(std::move(dest));
  }
  cupsFreeDests(n, dests);
  return out;
}

Result<Destination> FindDestination(const std::string& name) {
  VND_ASSIGN_OR_RETURN(auto all, ListDestinations());
  for (auto& d : all) {
    if (strcasecmp(d.name.c_str(), name.c_str()) == 0) return d;
  }
  return NotFound("no printer named " + name);
}

}  // namespace vendarim::page
