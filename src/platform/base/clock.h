#pragma once
// The one clock of the program. Every read of the date or time (DATE(),
// TIME(), SECONDS(), the hour of the greeting, the day of the backup) goes
// through it, so tests can fix the time.
//
// By default it reads the system's local time. SetFixed() freezes it at a
// given date and second; Advance() then moves it (crossing midnight moves
// the date). UseSystem() returns to the system clock.
//
// Thread-safe: the state is guarded by a mutex.

#include <cstdint>
#include <string>

#include "base/date.h"

namespace vendarim::base {

// A local date and the seconds since its midnight.
struct DateTime {
  Date date;
  double seconds = 0;
};

class Clock {
 public:
  // Date and time read together (no midnight between the two reads).
  static DateTime Now();
  static Date Today();
  // Seconds since midnight, with hundredths (0 .. 86399.99).
  static double Seconds();
  // "hh:mm:ss".
  static std::string Time();
  static int Hour();

  // Test controls.
  static void SetFixed(Date today, double seconds_since_midnight);
  static void Advance(double seconds);  // fixed clock only; no-op otherwise
  static void UseSystem();
  static bool IsFixed();
};

// Local date and time of a Unix time (file modification times); from the
// system's time zone, whatever the Clock is set to.
DateTime LocalDateTime(std::int64_t unix_seconds, long nanoseconds = 0);

// Formats seconds since midnight as "hh:mm:ss" (hundredths dropped).
std::string FormatTime(double seconds_since_midnight);

}  // namespace vendarim::base
