/*
 * Turns the text of an FTP LIST reply into FtpEntry records, and moves a listed date and time back
 * by a number of seconds. ParseFtpListing cuts the text into lines and tries the Unix pattern
 * first, then the Windows one. It converts the captured groups through MonthNumber and TwoDigits,
 * and drops a line that matches neither pattern or yields no date. ShiftedStamp reads back the
 * date and "hh:mm" fields that the parser fills.
 */
#include "net/ftp_listing.h"

#include <cstdlib>
#include <cstring>

#include "net/regex.h"

namespace vendarim::net {
namespace {

// Compares the first three letters, ignoring case, so "Mar" and "MARCH" both give 3; an unknown
// name gives 0, which the caller treats as no entry.
int MonthNumber(const std::string& name) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr",
                                        "may", "jun", "jul", "aug",
                                        "sep", "oct", "nov", "dec"};
  for (int i = 0; i < 12; ++i) {
    if (strncasecmp(name.c_str(), kMonths[i], 3) == 0) return i + 1;
  }
  return 0;
}

// Pads to two digits so times stay "hh:mm": 9 gives "09".
std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// Compiled once, on first use. Groups: 1 type letter, 2 size, 3 month, 4 day, 5 and 6 hour and
// minute or else 7 year, 8 the rest of the line as the name, blanks included. The optional field
// lets the group column be absent.
const Regex& UnixLine() {
  static const Regex r =
      Regex::Compile(
          R"(^([-dlcbpsD])[-rwxsStTlL]{9}\S*\s+\d+\s+\S+(?:\s+\S+)?\s+(\d+)\s+)"
          R"(([A-Za-z]{3})\s+(\d{1,2})\s+(?:(\d{1,2}):(\d{2})|(\d{4}))\s(.+)$)")
          .value();
  return r;
}

// Groups: 1 month, 2 day, 3 year of two or four digits, 4 and 5 hour and minute, 6 optional AM/PM,
// 7 "<DIR>" or the size, 8 the name.
const Regex& DosLine() {
  static const Regex r =
      Regex::Compile(
          R"(^(\d{2})-(\d{2})-(\d{4}|\d{2})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?)"
          R"(\s+(<DIR>|\d+)\s+(.+)$)")
          .value();
  return r;
}

}  // namespace

std::vector<FtpEntry> ParseFtpListing(std::string_view text, base::Date today) {
  std::vector<FtpEntry> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t eol = text.find('\n', start);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(start, eol - start);
    // The next line starts past the newline; when the last line has none, start passes the end and
    // the loop stops.
    start = eol + 1;
    // Strips the CR of a CR LF ending so that it does not become part of the name.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
      line.remove_suffix(1);
    }
    if (line.empty()) continue;

    if (auto m = UnixLine().Match(line)) {
      const auto& g = *m;
      int month = MonthNumber(g[3]);
      if (month == 0) continue;
      FtpEntry e;
      e.is_dir = g[1] == "d" || g[1] == "D";
      e.size = std::strtoll(g[2].c_str(), nullptr, 10);
      const int day = std::atoi(g[4].c_str());
      if (!g[7].empty()) {
        e.date = base::Date::FromYmd(std::atoi(g[7].c_str()), month, day);
      } else {
        e.time = TwoDigits(std::atoi(g[5].c_str())) + ":" + g[6];
        // "ls" shows a time for files of the last six months: the year is
        // this one unless that puts the date in the future.
        e.date = base::Date::FromYmd(today.year(), month, day);
        // With today 2026-03-15, "Dec 24" gives 2026-12-24, which is later than 2026-03-16, so the
        // year becomes 2025; "Mar 16" equals today + 1 and stays in 2026. An empty date, such as
        // Feb 29 in a non-leap year, also tries last year.
        if (e.date.empty() || e.date > today + 1) {
          e.date = base::Date::FromYmd(today.year() - 1, month, day);
        }
      }
      // A day that is impossible in every year tried drops the line.
      if (e.date.empty()) continue;
      e.name = g[8];
      // Only symbolic links lose their " -> target" part; other names keep any arrow they contain.
      if (g[1] == "l") {
        size_t arrow = e.name.find(" -> ");
        if (arrow != std::string::npos) e.name.resize(arrow);
      }
      out.push_back(std::move(e));
      continue;
    }
    if (auto m = DosLine().Match(line)) {
      const auto& g = *m;
      FtpEntry e;
      int year = std::atoi(g[3].c_str());
      // The date order is month, day, year. A two-digit year below 70 falls in the 2000s: "23"
      // gives 2023 and "95" gives 1995.
      if (g[3].size() == 2) year += year < 70 ? 2000 : 1900;
      e.date = base::Date::FromYmd(year, std::atoi(g[1].c_str()),
                                   std::atoi(g[2].c_str()));
      if (e.date.empty()) continue;
      int hour = std::atoi(g[4].c_str());
      if (!g[6].empty()) {
        bool pm = g[6][0] == 'P' || g[6][0] == 'p';
        // Twelve-hour clock: 12AM becomes 0, 12PM stays 12 and 01PM becomes 13. Without AM/PM the
        // hour is used as written.
        hour %= 12;
        if (pm) hour += 12;
      }
      e.time = TwoDigits(hour) + ":" + g[5];
      e.is_dir = g[7] == "<DIR>";
      e.size = e.is_dir ? 0 : std::strtoll(g[7].c_str(), nullptr, 10);
      e.name = g[8];
      out.push_back(std::move(e));
    }
  }
  return out;
}

FtpStamp ShiftedStamp(const FtpEntry& entry, int seconds) {
  int since_midnight = 0;
  if (entry.time.size() == 5) {
    since_midnight = std::atoi(entry.time.substr(0, 2).c_str()) * 3600 +
                     std::atoi(entry.time.substr(3, 2).c_str()) * 60;
  }
  // Seconds relative to the entry's midnight, then whole days back.
  int64_t rel = since_midnight - static_cast<int64_t>(seconds);
  // Floor division, so a negative rel moves to an earlier day: "01:30" shifted by 10800 gives rel
  // -5400, days -1 and seconds 81000 (22:30).
  int64_t days = rel >= 0 ? rel / 86400 : -((-rel + 86399) / 86400);
  FtpStamp s;
  s.date = entry.date + static_cast<long>(days);
  s.seconds = static_cast<int>(rel - days * 86400);
  return s;
}

}  // namespace vendarim::net
