#include "maintenance/backup_rule.h"

#include <cstdio>

namespace vendarim::maintenance {

std::string ArchiveName(base::Date today, bool remote) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "BACKUP%02d%s.ZIP", today.day(),
                remote ? "R" : "");
  return buf;
}

DailyDecision DecideDaily(const DailyState& state) {
  DailyDecision d;
  if (state.exists) {
    d.made_today = state.file_date == state.today;
    d.days_since = state.today - state.file_date;
  }
  d.low_space = state.free_bytes < kMinFreeBytes;
  return d;
}

const char* WeekdayName(base::Date day) {
  static const char* const kNames[] = {"Domingo", "Segunda", "Terca", "Quarta",
                                       "Quinta",  "Sexta",   "Sabado"};
  int dow = day.dow();  // 1 = Sunday
  return dow >= 1 && dow <= 7 ? kNames[dow - 1] : "";
}

}  // namespace vendarim::maintenance
