/*
 * Builds the archive name and the note a backup writes, reads that note back into a date and
 * "hh:mm:ss" time, turns a DailyState into the daily run's decision, and names a weekday for the
 * log.
 */
#include "maintenance/backup_rule.h"

#include <cstdio>

namespace vendarim::maintenance {

std::string ArchiveName(base::Date today, bool remote) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "BACKUP%02d%s.ZIP", today.day(),
                remote ? "R" : "");
  return buf;
}

namespace {
constexpr char kNoteStart[] = "VENDARIM BACKUP ";
}  // namespace

std::string MadeNote(const base::DateTime& made) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d %s", kNoteStart, made.date.year(),
                made.date.month(), made.date.day(), base::FormatTime(made.seconds).c_str());
  return buf;
}

bool ReadMadeNote(const std::string& comment, base::Date* date, std::string* time) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The trailing %c makes a note with any text after the seconds convert 7 fields, so it is
  // refused like one missing its time.
  if (comment.rfind(kNoteStart, 0) != 0 ||
      std::sscanf(comment.c_str() + sizeof kNoteStart - 1, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo,
                  &d, &h, &mi, &s, &tail) != 6 ||
      mo < 1 || mo > 12 || d < 1 || d > base::DaysInMonth(y, mo) || h > 23 || mi > 59 ||
      s > 59 || h < 0 || mi < 0 || s < 0) {
    return false;
  }
  *date = base::Date::FromYmd(y, mo, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
  *time = buf;
  return true;
}

DailyDecision DecideDaily(const DailyState& state) {
  DailyDecision d;
  if (state.exists) {
    d.made_today = state.file_date == state.today;
    // Left at -1 without an archive; 13 Mar 2026 minus 13 Feb 2026 gives 28.
    d.days_since = state.today - state.file_date;
  }
  d.low_space = state.free_bytes < kMinFreeBytes;
  return d;
}

const char* WeekdayName(base::Date day) {
  static const char* const kNames[] = {"Domingo", "Segunda", "Terca", "Quarta",
                                       "Quinta",  "Sexta",   "Sabado"};
  int dow = day.dow();  // 1 = Sunday
  // A day number outside 1..7 gives an empty name instead of indexing past kNames.
  return dow >= 1 && dow <= 7 ? kNames[dow - 1] : "";
}

}  // namespace vendarim::maintenance
