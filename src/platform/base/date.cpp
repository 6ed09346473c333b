/*
 * Converts between calendar dates and Julian day numbers, and formats and parses the xBase text
 * forms. A Date stores only the day number; year, month and day are recomputed from it by YmdOf on
 * every call, and every parser goes through Date::FromYmd, which rejects days the month lacks
 * before converting. Ctod places two-digit years with an epoch taken from the Clock unless the
 * caller passes one.
 */
#include "base/date.h"

#include <cstdio>

#include "base/clock.h"

namespace vendarim::base {
namespace {

// Gregorian calendar <-> Julian day number (Fliegel and Van Flandern).
long JulianOf(int y, int m, int d) {
  // Months are counted from March, so February and its leap day fall at the end of the shifted
  // year; for 1 January 2000, a = 1, yy = 6799, mm = 10, and the sum comes to 2451545.
  long a = (14 - m) / 12;
  long yy = y + 4800L - a;
  long mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 -
         32045;
}

struct Ymd {
  int y = 0, m = 0, d = 0;
};

Ymd YmdOf(long julian) {
  // Day 0 and below give all zeros, which is how year(), month() and day() report 0 for the empty
  // date.
  if (julian <= 0) return {};
  long a = julian + 32044;
  long b = (4 * a + 3) / 146097;
  long c = a - 146097 * b / 4;
  long d = (4 * c + 3) / 1461;
  long e = c - 1461 * d / 4;
  long m = (5 * e + 2) / 153;
  Ymd out;
  out.d = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  // m runs 0..11 from March, so m / 10 is 1 only for January and February, which moves them into
  // the next calendar year.
  out.m = static_cast<int>(m + 3 - 12 * (m / 10));
  out.y = static_cast<int>(100 * b + d - 4800 + m / 10);
  return out;
}

std::string TwoDigits(int n) {
  char buf[4];
  // Only the last two digits are kept, so 2024 prints as "24".
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

Date Date::FromYmd(int year, int month, int day) {
  // Checking the day against DaysInMonth also rejects a bad month, because DaysInMonth returns 0
  // for it.
  if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) {
    return Date();
  }
  return FromJulian(JulianOf(year, month, day));
}

int Date::year() const { return YmdOf(julian_).y; }
int Date::month() const { return YmdOf(julian_).m; }
int Date::day() const { return YmdOf(julian_).d; }
int Date::dow() const {
  if (empty()) return 0;
  // Julian day 0 was a Monday.
  return static_cast<int>((julian_ + 1) % 7) + 1;
}

std::string Dtos(Date d) {
  // Blanks sort before digits, so empty dates come first in index key order, as they do as Dates.
  if (d.empty()) return std::string(8, ' ');
  Ymd v = YmdOf(d.julian());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", v.y % 10000, v.m, v.d);
  return buf;
}

Date Stod(std::string_view s) {
  if (s.size() != 8) return Date();
  int v[8];
  for (int i = 0; i < 8; ++i) {
    // A blank or any other non-digit fails here, so "        " and "2024-2-9" both give the empty
    // date.
    if (s[static_cast<std::size_t>(i)] < '0' || s[static_cast<std::size_t>(i)] > '9') return Date();
    v[i] = s[static_cast<std::size_t>(i)] - '0';
  }
  int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int m = v[4] * 10 + v[5];
  int d = v[6] * 10 + v[7];
  return Date::FromYmd(y, m, d);
}

std::string Dtoc(Date d) {
  if (d.empty()) return "  /  /  ";
  Ymd v = YmdOf(d.julian());
  return TwoDigits(v.d) + "/" + TwoDigits(v.m) + "/" + TwoDigits(v.y);
}

std::string DtocLong(Date d) {
  if (d.empty()) return "  /  /    ";
  Ymd v = YmdOf(d.julian());
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", v.y % 10000);
  return TwoDigits(v.d) + "/" + TwoDigits(v.m) + "/" + buf;
}

int CenturyEpoch() { return Clock::Today().year() - 50; }

Date Ctod(std::string_view text) { return Ctod(text, CenturyEpoch()); }

Date Ctod(std::string_view text, int epoch) {
  // Three groups of digits in day, month, year order; anything that is not
  // a digit separates them. Blank text (or "  /  /  ") is the empty date.
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int k = 0;
  bool in_number = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (!in_number) {
        if (k == 3) return Date();  // a fourth group
        in_number = true;
      }
      // A fifth digit in any group rejects the whole text.
      if (digits[k] >= 4) return Date();
      parts[k] = parts[k] * 10 + (c - '0');
      ++digits[k];
    } else if (in_number) {
      in_number = false;
      ++k;
    }
  }
  if (in_number) ++k;
  if (k != 3) return Date();
  int year = parts[2];
  // Only one- or two-digit years use the window: with epoch 1976, "24" gives 1900 + 24 = 1924,
  // below 1976, so 2024, while "76" stays 1976. Three- and four-digit years are taken as written.
  if (digits[2] <= 2) {
    year = epoch / 100 * 100 + year;
    if (year < epoch) year += 100;
  }
  return Date::FromYmd(year, parts[1], parts[0]);
}

const char* MonthName(int month) {
  static const char* const kNames[12] = {
      "Janeiro", "Fevereiro", "Mar\x87o", "Abril",   "Maio",     "Junho",
      "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  if (month < 1 || month > 12) return "";
  return kNames[month - 1];
}

const char* DayName(int dow) {
  static const char* const kNames[7] = {
      "Domingo",      "Segunda-feira", "Ter\x87" "a-feira", "Quarta-feira",
      "Quinta-feira", "Sexta-feira",   "S\xA0" "bado"};
  if (dow < 1 || dow > 7) return "";
  return kNames[dow - 1];
}

}  // namespace vendarim::base
