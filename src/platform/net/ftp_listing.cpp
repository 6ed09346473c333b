#include "net/ftp_listing.h"

#include <cstdlib>
#include <cstring>

#include "net/regex.h"

namespace vendarim::net {
namespace {

// Day number of a civil date (days since 1970-01-01), and back; proleptic
// Gregorian, valid for any year the listings show.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

FtpDate CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return {y, m, d};
}

int MonthNumber(const std::string& name) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr",
                                        "may", "jun", "jul", "aug",
                                        "sep", "oct", "nov", "dec"};
  for (int i = 0; i < 12; ++i) {
    if (strncasecmp(name.c_str(), kMonths[i], 3) == 0) return i + 1;
  }
  return 0;
}

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

const Regex& UnixLine() {
  static const Regex r =
      Regex::Compile(
          R"(^([-dlcbpsD])[-rwxsStTlL]{9}\S*\s+\d+\s+\S+(?:\s+\S+)?\s+(\d+)\s+)"
          R"(([A-Za-z]{3})\s+(\d{1,2})\s+(?:(\d{1,2}):(\d{2})|(\d{4}))\s(.+)$)")
          .value();
  return r;
}

const Regex& DosLine() {
  static const Regex r =
      Regex::Compile(
          R"(^(\d{2})-(\d{2})-(\d{4}|\d{2})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?)"
          R"(\s+(<DIR>|\d+)\s+(.+)$)")
          .value();
  return r;
}

}  // namespace

std::vector<FtpEntry> ParseFtpListing(std::string_view text,
                                      const FtpDate& today) {
  std::vector<FtpEntry> out;
  const int64_t today_days = DaysFromCivil(today.year, today.month, today.day);
  size_t start = 0;
  while (start < text.size()) {
    size_t eol = text.find('\n', start);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(start, eol - start);
    start = eol + 1;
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
      e.date.month = month;
      e.date.day = std::atoi(g[4].c_str());
      if (!g[7].empty()) {
        e.date.year = std::atoi(g[7].c_str());
      } else {
        e.time = TwoDigits(std::atoi(g[5].c_str())) + ":" + g[6];
        // "ls" shows a time for files of the last six months: the year is
        // this one unless that puts the date in the future.
        e.date.year = today.year;
        if (DaysFromCivil(e.date.year, month, e.date.day) > today_days + 1) {
          --e.date.year;
        }
      }
      e.name = g[8];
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
      e.date.month = std::atoi(g[1].c_str());
      e.date.day = std::atoi(g[2].c_str());
      int year = std::atoi(g[3].c_str());
      if (g[3].size() == 2) year += year < 70 ? 2000 : 1900;
      e.date.year = year;
      int hour = std::atoi(g[4].c_str());
      if (!g[6].empty()) {
        bool pm = g[6][0] == 'P' || g[6][0] == 'p';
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
  int64_t total =
      DaysFromCivil(entry.date.year, entry.date.month, entry.date.day) * 86400 +
      since_midnight - seconds;
  int64_t days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  FtpStamp s;
  s.date = CivilFromDays(days);
  s.seconds = static_cast<int>(total - days * 86400);
  return s;
}

}  // namespace vendarim::net
