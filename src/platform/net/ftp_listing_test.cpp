/*
 * Checks ParseFtpListing against fixed expectations for single Unix and Windows lines, and checks
 * that it skips lines that are not entries. Also checks ShiftedStamp with a three-hour shift
 * across day, month, leap-day and year boundaries. The listing tests pass a fixed today, so the
 * year inferred for Unix lines that show a time does not depend on the clock.
 */
#include "net/ftp_listing.h"

#include <gtest/gtest.h>

using vendarim::base::Date;

namespace vendarim::net {
namespace {

// One listing line and the single entry it must yield; time is "" for lines that show a year
// instead of a time.
struct ListingCase {
  const char* line;
  const char* name;
  int64_t size;
  bool is_dir;
  Date date;
  const char* time;
};

TEST(FtpListingTest, ParsesUnixAndWindowsLines) {
  // The year of each timed Unix line is inferred from this date, so the "Dec 24" and "Mar 16"
  // cases depend on it.
  const Date today = Date::FromYmd(2026, 3, 15);
  const ListingCase cases[] = {
      // Recent entry: a time, the year inferred as this year.
      {"-rw-r--r--   1 owner group   123456 Mar 10 01:30 BACKUP10R.ZIP",
       "BACKUP10R.ZIP", 123456, false, Date::FromYmd(2026, 3, 10), "01:30"},
      // A time that would be in the future belongs to last year.
      {"-rw-r--r--   1 owner group       10 Dec 24 18:05 natal.txt",
       "natal.txt", 10, false, Date::FromYmd(2025, 12, 24), "18:05"},
      // Tomorrow still counts as this year (server a bit ahead).
      {"-rw-r--r--   1 owner group       10 Mar 16 00:10 ahead.txt",
       "ahead.txt", 10, false, Date::FromYmd(2026, 3, 16), "00:10"},
      // Old entry: a year and no time.
      {"-rw-r--r--   1 owner group  5242880 Jan  5  2023 manual.pdf",
       "manual.pdf", 5242880, false, Date::FromYmd(2023, 1, 5), ""},
      {"drwxr-xr-x   2 owner group     4096 Mar  1 09:00 clientes", "clientes",
       4096, true, Date::FromYmd(2026, 3, 1), "09:00"},
      // No group column, name with blanks, CR LF line end.
      {"-rw-r--r--   1 ftp         7 Feb 28 23:59 my file.zip\r", "my file.zip",
       7, false, Date::FromYmd(2026, 2, 28), "23:59"},
      {"lrwxrwxrwx   1 owner group        8 Mar  2 10:00 latest -> v160.zip",
       "latest", 8, false, Date::FromYmd(2026, 3, 2), "10:00"},
      // Windows servers.
      {"03-10-23  01:30PM               123456 vendarim.zip", "vendarim.zip",
       123456, false, Date::FromYmd(2023, 3, 10), "13:30"},
      {"12-01-2024  12:05AM       <DIR>          erros", "erros", 0, true,
       Date::FromYmd(2024, 12, 1), "00:05"},
  };
  // Each line is parsed on its own, without a trailing newline, and must give exactly one entry.
  // SCOPED_TRACE adds the line to any failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto entries = ParseFtpListing(c.line, today);
    // ASSERT_EQ returns from the whole test on a miss, so any later cases go unchecked.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, c.name);
    EXPECT_EQ(entries[0].size, c.size);
    EXPECT_EQ(entries[0].is_dir, c.is_dir);
    EXPECT_EQ(entries[0].date, c.date);
    EXPECT_EQ(entries[0].time, c.time);
  }
}

// "total 8", the blank line and the garbage line match neither layout. "." and ".." are kept
// because the parser does not filter names.
TEST(FtpListingTest, SkipsLinesThatAreNotEntries) {
  auto entries = ParseFtpListing(
      "total 8\r\n\r\n"
      "drwxr-xr-x   2 o g 4096 Mar  1 09:00 .\r\n"
      "drwxr-xr-x   2 o g 4096 Mar  1 09:00 ..\r\n"
      "garbage line\r\n"
      "-rw-r--r--   1 o g 1 Mar  1 09:00 a\r\n",
      Date::FromYmd(2026, 3, 15));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, ".");
  EXPECT_EQ(entries[1].name, "..");
  EXPECT_EQ(entries[2].name, "a");
}

// Every case moves back 10800 seconds, which is three hours. An empty time counts as midnight, so
// that case lands at 21:00 the day before.
TEST(FtpListingTest, ShiftBackThreeHours) {
  struct Case {
    Date date;
    const char* time;
    Date want_date;
    int want_seconds;
  } cases[] = {
      {Date::FromYmd(2026, 3, 10), "01:30", Date::FromYmd(2026, 3, 9),
       22 * 3600 + 30 * 60},
      {Date::FromYmd(2026, 3, 10), "", Date::FromYmd(2026, 3, 9),
       21 * 3600},  // a year, no time
      {Date::FromYmd(2026, 3, 10), "03:00", Date::FromYmd(2026, 3, 10), 0},
      {Date::FromYmd(2026, 3, 10), "15:45", Date::FromYmd(2026, 3, 10),
       12 * 3600 + 45 * 60},
      {Date::FromYmd(2026, 3, 1), "00:00", Date::FromYmd(2026, 2, 28),
       21 * 3600},
      {Date::FromYmd(2024, 3, 1), "02:00", Date::FromYmd(2024, 2, 29),
       23 * 3600},
      {Date::FromYmd(2026, 1, 1), "01:00", Date::FromYmd(2025, 12, 31),
       22 * 3600},
  };
  for (const auto& c : cases) {
    FtpEntry e;
    e.date = c.date;
    e.time = c.time;
    // The case 2024-03-01 02:00 must land on 2024-02-29 at 23:00, so the day before has to come
    // from date arithmetic that knows leap years.
    FtpStamp s = ShiftedStamp(e, 10800);
    EXPECT_EQ(s.date, c.want_date) << c.time;
    EXPECT_EQ(s.seconds, c.want_seconds) << c.time;
  }
}

}  // namespace
}  // namespace vendarim::net
