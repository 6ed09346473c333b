#pragma once
// The daily backup rule: which archive belongs to today, whether it has
// been made, how old it is, and whether the disk has room for a new one.
// Pure functions of their inputs; the clock and the disk are read by the
// caller.
//
// An archive is made "today" by the date it carries in its note (the zip
// comment the backup writes, by the clock of the station that made it),
// never by its file's date: the file server's clock may be a day apart
// from the stations', and a station must still make one archive a day.
// An archive without a note (made before the notes were written, or by
// another tool) goes by its file's date.

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "base/date.h"

namespace vendarim::maintenance {

// Free space below this asks the user before a backup (20 megabytes).
inline constexpr std::uint64_t kMinFreeBytes = 20ull * 1024 * 1024;

// "BACKUP13.ZIP" on the 13th; the remote variant "BACKUP13R.ZIP".
std::string ArchiveName(base::Date today, bool remote);

// The note of an archive made at `made`: "VENDARIM BACKUP 2026-05-04
// 09:30:00".
std::string MadeNote(const base::DateTime& made);
// The date and "hh:mm:ss" a note gives; false for any other comment.
bool ReadMadeNote(const std::string& comment, base::Date* date, std::string* time);

struct DailyState {
  base::Date today;
  bool exists = false;   // today's archive name is in the backup folder
  base::Date file_date;  // when it was made: its note's date, else its file date
  std::uint64_t free_bytes = 0;
};

struct DailyDecision {
  bool made_today = false;  // nothing to do in the automatic run
  long days_since = -1;     // age of the archive in days, -1 when none
  bool low_space = false;   // below kMinFreeBytes: the user decides
};

DailyDecision DecideDaily(const DailyState& state);

// "Segunda" ... of the log: Sunday first, without accents.
const char* WeekdayName(base::Date day);

}  // namespace vendarim::maintenance
