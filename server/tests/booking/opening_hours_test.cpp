/*
 * Tests how opening hours held as JSON become bookable start times. The main test asks about each
 * minute of a day and compares the accepted starts by count, first and last, which exposes both
 * the grid and the edges of the working windows. The remaining tests look at single starts around
 * a break, the choice of weekday and the reading of clock text. Weekdays are numbered from Sunday
 * as 0.
 */
#include "booking/opening_hours.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace veltrano::booking {
namespace {

using nlohmann::json;

constexpr int monday = 1;

// The starts the booking page would offer on an empty day: every minute the server accepts.
std::vector<std::string> accepted_starts(const json& hours, int weekday, int duration) {
  std::vector<std::string> out;
  // Trying all 1440 minutes, not just the half hours, means a start accepted off the grid raises
  // the count and fails the case.
  for (int m = 0; m < 24 * 60; ++m) {
    if (!slot_in_hours(hours, weekday, m, duration)) continue;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", m / 60, m % 60);
    out.emplace_back(buf);
  }
  return out;
}

json monday_entry(json entry) {
  return json{{"Monday", std::move(entry)}};
}

// Starts are 30 minutes apart from each window's opening, and the visit must end by the window's
// close. The default day of 09:00 to 20:00 has 660 minutes, so a 30-minute visit has 22 starts,
// the last at 19:30.
TEST(OpeningHours, AcceptsExactlyTheSlotEngineStarts) {
  struct case_t {
    const char* what;
    json hours;
    int duration;
    std::size_t count;
    std::string first;
    std::string last;
  };
  // The break splits the day in two: 09:00 to 13:00 gives 8 starts and 14:00 to 20:00 gives 12, so
  // 20 in all.
  const json lunch = {{"open", "09:00"},
                      {"close", "20:00"},
                      {"hasBreak", true},
                      {"breakStart", "13:00"},
                      {"breakEnd", "14:00"}};
  // The step stays 30 minutes whatever the duration: 45-minute visits start from 09:00 to 19:00,
  // 21 starts, since 19:30 would end at 20:15. With a 09:15 opening the starts are 09:15, 09:45
  // and 10:15, since 10:45 would run past 11:00.
  const std::vector<case_t> cases = {
      {"no hours at all", nullptr, 30, 22, "09:00", "19:30"},
      {"hours without this day", json{{"Sunday", {{"closed", true}}}}, 30, 22, "09:00", "19:30"},
      {"a day entry that is not an object", monday_entry("open"), 30, 22, "09:00", "19:30"},
      {"empty open and close read as defaults", monday_entry({{"open", ""}, {"close", ""}}), 30, 22,
       "09:00", "19:30"},
      {"a lunch break", monday_entry(lunch), 30, 20, "09:00", "19:30"},
      {"a break that ends before it starts is ignored",
       monday_entry({{"open", "09:00"},
                     {"close", "20:00"},
                     {"hasBreak", true},
                     {"breakStart", "14:00"},
                     {"breakEnd", "13:00"}}),
       30, 22, "09:00", "19:30"},
      {"a break without hasBreak is ignored",
       monday_entry({{"breakStart", "13:00"}, {"breakEnd", "14:00"}}), 30, 22, "09:00", "19:30"},
      {"a break from opening time leaves the afternoon",
       monday_entry({{"open", "09:00"},
                     {"close", "12:00"},
                     {"hasBreak", true},
                     {"breakStart", "09:00"},
                     {"breakEnd", "10:00"}}),
       30, 4, "10:00", "11:30"},
      {"a quarter-past opening keeps its own grid",
       monday_entry({{"open", "09:15"}, {"close", "11:00"}}), 30, 3, "09:15", "10:15"},
      {"45 minutes end by closing", json::object(), 45, 21, "09:00", "19:00"},
      {"a closed day", monday_entry({{"closed", true}}), 30, 0, "", ""},
      {"open after close", monday_entry({{"open", "18:00"}, {"close", "09:00"}}), 30, 0, "", ""},
  };
  for (const auto& c : cases) {
    auto starts = accepted_starts(c.hours, monday, c.duration);
    EXPECT_EQ(starts.size(), c.count) << c.what;
    // front() and back() on an empty vector are undefined, and a wrong count has already been
    // reported above.
    if (starts.empty() || c.count == 0) continue;
    EXPECT_EQ(starts.front(), c.first) << c.what;
    EXPECT_EQ(starts.back(), c.last) << c.what;
  }
}

TEST(OpeningHours, LunchBreakStartsAreNeverAccepted) {
  const json hours = monday_entry({{"open", "09:00"},
                                   {"close", "20:00"},
                                   {"hasBreak", true},
                                   {"breakStart", "13:00"},
                                   {"breakEnd", "14:00"}});
  // 12:30 plus 30 minutes ends exactly at 13:00; touching the break is allowed.
  EXPECT_TRUE(slot_in_hours(hours, monday, 12 * 60 + 30, 30));
  EXPECT_FALSE(slot_in_hours(hours, monday, 12 * 60 + 30, 60));  // would run into the break
  EXPECT_FALSE(slot_in_hours(hours, monday, 13 * 60, 30));
  EXPECT_FALSE(slot_in_hours(hours, monday, 13 * 60 + 30, 30));
  EXPECT_TRUE(slot_in_hours(hours, monday, 14 * 60, 30));
  EXPECT_FALSE(slot_in_hours(hours, monday, 14 * 60 + 15, 30));  // off the afternoon's grid
}

TEST(OpeningHours, ReadsTheWeekdayAsked) {
  // Monday gives no close, so its window is expected to end at the default 20:00.
  const json hours = {{"Sunday", {{"closed", true}}}, {"Monday", {{"open", "10:00"}}}};
  EXPECT_TRUE(working_windows(hours, 0).empty());
  // The size is asserted first because the next lines index element 0.
  ASSERT_EQ(working_windows(hours, 1).size(), 1u);
  EXPECT_EQ(working_windows(hours, 1)[0].start, "10:00");
  EXPECT_EQ(working_windows(hours, 1)[0].end, "20:00");
}

TEST(OpeningHours, ClockMinutesReadsTheFirstFiveCharacters) {
  EXPECT_EQ(clock_minutes("10:00"), 600);
  EXPECT_EQ(clock_minutes("10:00:59"), 600);
  EXPECT_EQ(clock_minutes("9:30"), 570);
  // Unreadable text gives no value rather than 0, which would mean midnight.
  EXPECT_EQ(clock_minutes("1000"), std::nullopt);
  EXPECT_EQ(clock_minutes("ab:cd"), std::nullopt);
}

}  // namespace
}  // namespace veltrano::booking
