#pragma once
// Dates as day numbers, and their xBase text forms.
//
// A Date holds a Julian day number (2451545 is 1 January 2000); 0 is the
// empty date, which compares less than every real date. Years 1..9999 of the
// proleptic Gregorian calendar are valid; anything else is empty.
//
// Text forms:
//   DTOS  "yyyymmdd", the empty date is 8 blanks (index keys).
//   DTOC  "dd/mm/yy", the empty date is "  /  /  ".
//   CTOD  "dd/mm/yy" or "dd/mm/yyyy"; a two-digit year is placed in the
//         century window that starts at the epoch year (the current year of
//         the Clock minus 50): yy >= epoch % 100 -> the epoch's century,
//         else the next century. An impossible date, or blank text, is
//         empty.
// Names are Portuguese, in code page 850 bytes ("Março", "Sábado").
//
// All functions are pure and thread-safe except where they read the Clock
// (Ctod without an epoch).

#include <compare>
#include <string>
#include <string_view>

namespace vendarim::base {

class Date {
 public:
  constexpr Date() = default;  // empty

  // The date of a Julian day number (0 or less is empty).
  static constexpr Date FromJulian(long julian) {
    Date d;
    d.julian_ = julian > 0 ? julian : 0;
    return d;
  }
  // Empty when the day does not exist (31/02, month 13, year 0 ...).
  static Date FromYmd(int year, int month, int day);

  constexpr bool empty() const { return julian_ == 0; }
  constexpr long julian() const { return julian_; }

  // 0 for the empty date.
  int year() const;
  int month() const;
  int day() const;
  // 1 = Sunday .. 7 = Saturday; 0 for the empty date.
  int dow() const;

  // Day arithmetic. Adding to the empty date leaves it empty; the
  // difference involving an empty date counts it as day 0 (as xBase does).
  Date operator+(long days) const {
    return empty() ? Date() : FromJulian(julian_ + days);
  }
  Date operator-(long days) const { return *this + (-days); }
  long operator-(Date other) const { return julian_ - other.julian_; }
  Date& operator+=(long days) { return *this = *this + days; }
  Date& operator-=(long days) { return *this = *this - days; }

  friend constexpr bool operator==(Date a, Date b) = default;
  friend constexpr auto operator<=>(Date a, Date b) {
    return a.julian_ <=> b.julian_;
  }

 private:
  long julian_ = 0;
};

// Days in a month (0 when month is not 1..12).
int DaysInMonth(int year, int month);
bool IsLeapYear(int year);

std::string Dtos(Date d);             // "yyyymmdd" / 8 blanks
Date Stod(std::string_view yyyymmdd);  // empty when blank or impossible
std::string Dtoc(Date d);             // "dd/mm/yy" / "  /  /  "
std::string DtocLong(Date d);         // "dd/mm/yyyy" / "  /  /    "
Date Ctod(std::string_view text);     // epoch from the Clock
Date Ctod(std::string_view text, int epoch);

// The first year of the century window for the Clock's current year.
int CenturyEpoch();

// "Janeiro".."Dezembro" (CP850 bytes), "" outside 1..12.
const char* MonthName(int month);
// "Domingo".."Sábado" for dow 1..7 (CP850 bytes), "" otherwise.
const char* DayName(int dow);

}  // namespace vendarim::base
