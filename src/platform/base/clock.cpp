/*
 * Keeps one process-wide clock state behind a mutex, and every reader goes through Read(). Read()
 * returns the frozen date and seconds once SetFixed() has run, and the system's local time
 * otherwise. SetFixed() and Advance() move any seconds outside one day onto the date, so the
 * stored seconds stay from 0 up to, but not including, 86400. LocalDateTime() and FormatTime() are
 * pure helpers: one turns a Unix time into a local date plus seconds, the other turns seconds into
 * hh:mm:ss.
 */
#include "base/clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace vendarim::base {
namespace {

constexpr double kSecondsPerDay = 86400.0;

struct State {
  std::mutex mu;
  bool fixed = false;
  Date today;
  double seconds = 0;  // since midnight of `today`
};

// A function-local static is built on first use, so a reader running during static initialisation
// still finds a constructed mutex.
State& GetState() {
  static State state;
  return state;
}

DateTime SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return LocalDateTime(ts.tv_sec, ts.tv_nsec);
}

DateTime Read() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.fixed) return {s.today, s.seconds};
  return SystemNow();
}

}  // namespace

DateTime Clock::Now() { return Read(); }

Date Clock::Today() { return Read().date; }

double Clock::Seconds() {
  // Round to hundredths so repeated Advance() steps do not show binary
  // fractions.
  return std::round(Read().seconds * 100.0) / 100.0;
}

std::string Clock::Time() { return FormatTime(Read().seconds); }

// Truncates toward zero: 45000 seconds is hour 12.
int Clock::Hour() { return static_cast<int>(Read().seconds / 3600.0); }

void Clock::SetFixed(Date today, double seconds_since_midnight) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mu);
  s.fixed = true;
  // Normalise seconds outside one day onto the date.
  double days = std::floor(seconds_since_midnight / kSecondsPerDay);
  // floor keeps negative input on the right day: -60 seconds gives days = -1, the previous date,
  // and 86340 seconds.
  s.today = today + static_cast<long>(days);
  s.seconds = seconds_since_midnight - days * kSecondsPerDay;
}

void Clock::Advance(double seconds) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.fixed) return;
  double total = s.seconds + seconds;
  // Crossing midnight carries into the date: 86000 plus 800 is 86800, which is one day and 400
  // seconds.
  double days = std::floor(total / kSecondsPerDay);
  s.today = s.today + static_cast<long>(days);
  s.seconds = total - days * kSecondsPerDay;
}

// The frozen date and seconds stay stored but are ignored until SetFixed() runs again.
void Clock::UseSystem() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mu);
  s.fixed = false;
}

bool Clock::IsFixed() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.fixed;
}

DateTime LocalDateTime(std::int64_t unix_seconds, long nanoseconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  tm local{};
  localtime_r(&t, &local);
  DateTime now;
  now.date = Date::FromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // Hundredths, as SECONDS() reports them.
  const long hundredths = nanoseconds / 10000000L;
  now.seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                static_cast<double>(hundredths) / 100.0;
  return now;
}

std::string FormatTime(double seconds_since_midnight) {
  // The 1e-7 nudge lets a float sum such as 59.9999999 count as 60; 3725.5 formats as 01:02:05 and
  // 86400 wraps to 00:00:00.
  long total = static_cast<long>(std::floor(seconds_since_midnight + 1e-7));
  if (total < 0) total = 0;
  total %= 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", total / 3600,
                (total / 60) % 60, total % 60);
  return buf;
}

}  // namespace vendarim::base
