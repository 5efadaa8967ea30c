/*
 * Pins the conversions between day text, integer day numbers and instants. Parsing gives an
 * optional count of days from 1970-01-01, which the formatting and weekday calls take back, and a
 * UTC instant in milliseconds is split into the clinic's day and minute.
 */
#include "booking/clinic_clock.h"

#include <gtest/gtest.h>

namespace veltrano::booking {
namespace {

TEST(ClinicClock, ParsesOnlyRealDays) {
  struct case_t {
    const char* text;
    bool ok;
  };
  for (const auto& c :
       {case_t{"2030-01-07", true}, case_t{"2028-02-29", true}, case_t{"2030-02-29", false},
        case_t{"2030-13-01", false}, case_t{"2030-04-31", false}, case_t{"2030-1-07", false},
        case_t{"2030-01-07T00:00", false}, case_t{"", false}}) {
    EXPECT_EQ(parse_day(c.text).has_value(), c.ok) << c.text;
  }
  EXPECT_EQ(*parse_day("1970-01-01"), 0);
  // 2028 is a leap year, so one past 29 February is 1 March: adding 1 to a day number is the next
  // calendar day.
  EXPECT_EQ(format_day(*parse_day("2028-02-29") + 1), "2028-03-01");
  EXPECT_EQ(weekday_of(*parse_day("2030-01-07")), 1);  // a Monday
  EXPECT_EQ(weekday_of(*parse_day("2030-01-06")), 0);
}

TEST(ClinicClock, TheClinicDayTurnsAtIndianMidnight) {
  // 18:29 UTC is 23:59 in India; a minute later the clinic's date has moved on.
  const std::int64_t before = (*parse_day("2030-01-07") * 1440 + 18 * 60 + 29) * 60000;
  const clinic_now a = clinic_now_at(before);
  EXPECT_EQ(format_day(a.today), "2030-01-07");
  EXPECT_EQ(a.minute_of_day, 23 * 60 + 59);
  EXPECT_EQ(a.utc_text, "2030-01-07T18:29:00.000Z");
  const clinic_now b = clinic_now_at(before + 60000);
  EXPECT_EQ(format_day(b.today), "2030-01-08");
  EXPECT_EQ(b.minute_of_day, 0);
}

}  // namespace
}  // namespace veltrano::booking
