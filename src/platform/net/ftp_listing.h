#pragma once
// Parsing of FTP "LIST" replies into entries. The reply format is not
// standardised; servers send either the Unix "ls -l" layout
//   drwxr-xr-x   2 owner group     4096 Mar 10 01:30 name
//   -rw-r--r--   1 owner group   123456 Mar 10  2023 name with blanks
// or the Windows (IIS/DOS) layout
//   03-10-23  01:30AM       <DIR>          name
//   03-10-2023  01:30PM           123456 name
// Lines in neither layout ("total 12", blank lines) and lines with an
// impossible date are skipped.
//
// A Unix line shows either a time or a year: with a time, the year is the
// one that puts the date no later than one day after `today` (the server's
// "recent" files are at most six months old); with a year, the time is
// empty. Times are the server's local times, unshifted.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"

namespace vendarim::net {

struct FtpEntry {
  std::string name;
  int64_t size = 0;
  bool is_dir = false;
  base::Date date;
  std::string time;  // "hh:mm" (24 hours), empty when the listing gave a year
};

std::vector<FtpEntry> ParseFtpListing(std::string_view text, base::Date today);

// A listed date and time moved back by `seconds` (the update server lists
// times 3 hours ahead of ours). An entry without a time counts as 00:00.
// Going back past midnight gives the previous day.
struct FtpStamp {
  base::Date date;
  int seconds = 0;  // since midnight, 0..86399
};
FtpStamp ShiftedStamp(const FtpEntry& entry, int seconds);

}  // namespace vendarim::net
