/*
 * Tests Date validation, day of week and arithmetic, the DTOS, DTOC and CTOD text forms with their
 * century window, the Portuguese names, and the Clock. The Clock is process-wide state that
 * several tests fix to a known moment; the fixture puts it back on system time after each test so
 * a fixed time never reaches the next one.
 */
#include "base/date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/clock.h"
#include "base/cp850.h"

namespace vendarim::base {
namespace {

using namespace vendarim::literals;

class DateTest : public ::testing::Test {
 protected:
  void TearDown() override { Clock::UseSystem(); }
};

TEST_F(DateTest, DayNumbers) {
  EXPECT_EQ(Date::FromYmd(2000, 1, 1).julian(), 2451545);
  EXPECT_EQ(Date::FromYmd(2024, 2, 29).julian(), 2460370);
  struct Case {
    int y, m, d;
    bool valid;
  };
  // 1900 is not a leap year because it is a century not divisible by 400, while 2000 is; year 0 is
  // outside the valid range.
  const Case cases[] = {{2024, 2, 29, true}, {2023, 2, 29, false}, {1900, 2, 29, false},
                        {2000, 2, 29, true}, {2024, 4, 31, false}, {2024, 13, 1, false},
                        {2024, 0, 1, false}, {2024, 1, 0, false},  {0, 1, 1, false},
                        {1, 1, 1, true},     {9999, 12, 31, true}};
  for (const Case& c : cases) {
    Date d = Date::FromYmd(c.y, c.m, c.d);
    EXPECT_EQ(!d.empty(), c.valid) << c.y << "-" << c.m << "-" << c.d;
    if (c.valid) {
      EXPECT_EQ(d.year(), c.y);
      EXPECT_EQ(d.month(), c.m);
      EXPECT_EQ(d.day(), c.d);
    }
  }
}

TEST_F(DateTest, DayOfWeekAndArithmetic) {
  EXPECT_EQ(Date::FromYmd(2000, 1, 1).dow(), 7);    // Saturday
  EXPECT_EQ(Date::FromYmd(2026, 12, 13).dow(), 1);  // Sunday
  EXPECT_EQ(Date::FromYmd(2026, 12, 14).dow(), 2);
  EXPECT_EQ(Date().dow(), 0);
  Date d = Date::FromYmd(2024, 2, 28);
  EXPECT_EQ(d + 1, Date::FromYmd(2024, 2, 29));
  EXPECT_EQ(d + 2, Date::FromYmd(2024, 3, 1));
  // 2024 is a leap year, so the gap is 366 days.
  EXPECT_EQ(Date::FromYmd(2025, 1, 1) - Date::FromYmd(2024, 1, 1), 366);
  EXPECT_EQ(Date::FromYmd(2024, 1, 1) - 1, Date::FromYmd(2023, 12, 31));
  EXPECT_TRUE((Date() + 5).empty());
  EXPECT_LT(Date(), Date::FromYmd(1, 1, 1));  // empty sorts first
  EXPECT_LT(Date::FromYmd(2024, 1, 1), Date::FromYmd(2024, 1, 2));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
}

TEST_F(DateTest, DtosStod) {
  EXPECT_EQ(Dtos(Date::FromYmd(2024, 2, 29)), "20240229");
  // Year 5 is padded to four digits, so every DTOS key has eight characters.
  EXPECT_EQ(Dtos(Date::FromYmd(5, 3, 7)), "00050307");
  EXPECT_EQ(Dtos(Date()), "        ");
  EXPECT_EQ(Stod("20240229"), Date::FromYmd(2024, 2, 29));
  EXPECT_TRUE(Stod("        ").empty());
  EXPECT_TRUE(Stod("20230229").empty());
  EXPECT_TRUE(Stod("2024022").empty());
  // Eight characters but not all digits, so it is rejected.
  EXPECT_TRUE(Stod("2024-2-9").empty());
  // Text order of DTOS is date order.
  EXPECT_LT(Dtos(Date::FromYmd(2023, 12, 31)), Dtos(Date::FromYmd(2024, 1, 1)));
}

TEST_F(DateTest, DtocCtodCenturyWindow) {
  EXPECT_EQ(Dtoc(Date::FromYmd(2024, 2, 9)), "09/02/24");
  EXPECT_EQ(Dtoc(Date()), "  /  /  ");
  EXPECT_EQ(DtocLong(Date::FromYmd(2024, 2, 9)), "09/02/2024");
  // Epoch 1976: two-digit years 76..99 are 1976..1999, 00..75 are 2000..2075.
  struct Case {
    const char* text;
    int y, m, d;  // y == 0: empty
  };
  const Case cases[] = {
      {"01/01/76", 1976, 1, 1},   {"31/12/75", 2075, 12, 31},
      {"15/06/99", 1999, 6, 15},  {"15/06/00", 2000, 6, 15},
      {"29/02/24", 2024, 2, 29},  {"29/02/23", 0, 0, 0},
      {"31/04/24", 0, 0, 0},      {"  /  /  ", 0, 0, 0},
      {"", 0, 0, 0},              {"12/05", 0, 0, 0},
      {"01/13/24", 0, 0, 0},      {"01/01/1950", 1950, 1, 1},
      {"1/2/24", 2024, 2, 1},     {"01/01/24/5", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // All cases use a fixed epoch of 1976, so they do not depend on the real date; "1/2/24" shows
    // one-digit groups are accepted, while "12/05" and "01/01/24/5" show that exactly three groups
    // are required.
    Date d = Ctod(c.text, 1976);
    if (c.y == 0) {
      EXPECT_TRUE(d.empty()) << c.text;
    } else {
      EXPECT_EQ(d, Date::FromYmd(c.y, c.m, c.d)) << c.text;
    }
  }
  // The window follows the clock's year.
  Clock::SetFixed(Date::FromYmd(2026, 12, 14), 0);
  EXPECT_EQ(CenturyEpoch(), 1976);
  EXPECT_EQ(Ctod("01/01/76").year(), 1976);
  EXPECT_EQ(Ctod("01/01/75").year(), 2075);
  // Moving the clock to 2030 shifts the epoch to 1980 and the window to 1980..2079.
  Clock::SetFixed(Date::FromYmd(2030, 1, 1), 0);
  EXPECT_EQ(Ctod("01/01/79").year(), 2079);
  EXPECT_EQ(Ctod("01/01/80").year(), 1980);
  // DTOC and CTOD agree inside the window.
  for (Date d = Date::FromYmd(1980, 1, 1); d < Date::FromYmd(2079, 12, 31); d += 97) {
    EXPECT_EQ(Ctod(Dtoc(d)), d) << Dtos(d);
  }
}

TEST_F(DateTest, Names) {
  EXPECT_STREQ(MonthName(1), "Janeiro");
  EXPECT_EQ(std::string(MonthName(3)), "Março"_cp);
  EXPECT_STREQ(MonthName(12), "Dezembro");
  EXPECT_STREQ(MonthName(13), "");
  EXPECT_STREQ(DayName(1), "Domingo");
  EXPECT_EQ(std::string(DayName(3)), "Terça-feira"_cp);
  EXPECT_EQ(std::string(DayName(7)), "Sábado"_cp);
  EXPECT_STREQ(DayName(0), "");
}

TEST_F(DateTest, Clock) {
  // 23:59:58.75 is 86398.75 seconds after midnight; Time() drops the fraction.
  Clock::SetFixed(Date::FromYmd(2024, 12, 31), 23 * 3600 + 59 * 60 + 58.75);
  EXPECT_TRUE(Clock::IsFixed());
  EXPECT_EQ(Clock::Today(), Date::FromYmd(2024, 12, 31));
  EXPECT_EQ(Clock::Time(), "23:59:58");
  EXPECT_DOUBLE_EQ(Clock::Seconds(), 86398.75);
  EXPECT_EQ(Clock::Hour(), 23);
  Clock::Advance(1.5);  // crosses midnight
  EXPECT_EQ(Clock::Today(), Date::FromYmd(2025, 1, 1));
  EXPECT_EQ(Clock::Time(), "00:00:00");
  // 86398.75 + 1.5 = 86400.25, so the date rolls over and 0.25 seconds remain.
  EXPECT_DOUBLE_EQ(Clock::Seconds(), 0.25);
  for (int i = 0; i < 10; ++i) Clock::Advance(0.01);
  // EXPECT_DOUBLE_EQ allows a few units of rounding, which ten additions of 0.01 need.
  EXPECT_DOUBLE_EQ(Clock::Seconds(), 0.35);
  Clock::UseSystem();
  EXPECT_FALSE(Clock::IsFixed());
  EXPECT_FALSE(Clock::Today().empty());
  EXPECT_GE(Clock::Seconds(), 0);
  EXPECT_LT(Clock::Seconds(), 86400);
  // FormatTime truncates: 3661.99 seconds is 1 hour, 1 minute and 1.99 seconds.
  EXPECT_EQ(FormatTime(3661.99), "01:01:01");
}

TEST_F(DateTest, ClockNowAndFileTimes) {
  Clock::SetFixed(Date::FromYmd(2024, 5, 6), 45296.5);
  DateTime now = Clock::Now();
  EXPECT_EQ(now.date, Date::FromYmd(2024, 5, 6));
  EXPECT_DOUBLE_EQ(now.seconds, 45296.5);
  EXPECT_EQ(FormatTime(now.seconds), "12:34:56");
  // File times are converted in the system's zone; UTC keeps the figures
  // predictable here.
  setenv("TZ", "UTC", 1);
  tzset();
  // The second argument is nanoseconds, so 990000000 adds 0.99 to the seconds of the day.
  DateTime t = LocalDateTime(1709251199, 990000000);  // 2024-02-29 23:59:59.99
  EXPECT_EQ(t.date, Date::FromYmd(2024, 2, 29));
  EXPECT_DOUBLE_EQ(t.seconds, 86399.99);
  // Epoch second 0 is 1 January 1970 in UTC.
  EXPECT_EQ(LocalDateTime(0).date, Date::FromYmd(1970, 1, 1));
}

}  // namespace
}  // namespace vendarim::base
