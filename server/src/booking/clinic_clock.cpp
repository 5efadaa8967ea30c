/*
 * Converts between instants, calendar days and the clinic's local time without using the host's
 * time zone. Days are plain integers counted from 1970-01-01, so callers can compare them and add
 * to them directly. clinic_now_at shifts an instant by the fixed offset and splits it into day and
 * minute, while the stored text stays in UTC. Division rounds down throughout the day arithmetic,
 * so instants before 1970 land on the right day.
 */
#include "booking/clinic_clock.h"

#include <chrono>
#include <cstdio>

#include "store/instant_text.h"

namespace veltrano::booking {

namespace {

constexpr std::int64_t ms_per_day = 86400000;

// C++ division truncates towards zero, so -1 / 86400000 gives 0. This gives -1, the day before the
// epoch.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day at its end, so January and February
  // belong to the year before. For 1970-01-01 that gives year 1969, day-of-year 306 and a result
  // of 0.
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of days_from_civil, with the same March-based year; the return line adds the year
// back for January and February.
civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool leap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : lengths[m - 1];
}

// Has no overflow check; parse_day passes at most four characters.
std::optional<unsigned> digits(std::string_view s) {
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

}  // namespace

std::int64_t system_epoch_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::int64_t> parse_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto y = digits(text.substr(0, 4));
  auto m = digits(text.substr(5, 2));
  auto d = digits(text.substr(8, 2));
  // The month is checked before days_in_month uses it as an array index. 2023-02-29 fails here
  // because February has 28 days that year.
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > days_in_month(*y, *m)) {
    return std::nullopt;
  }
  return days_from_civil(*y, *m, *d);
}

std::string format_day(std::int64_t day) {
  const civil c = civil_from_days(day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month,
                c.day);
  return buf;
}

int weekday_of(std::int64_t day) {
  // Day 0 was a Thursday, hence the 4. Adding 7 keeps the remainder positive for earlier days: day
  // -1 gives 10 % 7 = 3, Wednesday.
  return static_cast<int>(((day % 7) + 7 + 4) % 7);
}

std::string utc_timestamp_text(std::int64_t epoch_ms) {
  return store::instant_text(epoch_ms);
}

clinic_now clinic_now_at(std::int64_t epoch_ms) {
  // 18:30 UTC is already midnight at the clinic: 66600000 + 19800000 = 86400000, which is day 1,
  // minute 0.
  const std::int64_t local_ms = epoch_ms + clinic_utc_offset_minutes * 60000;
  const std::int64_t day = floor_div(local_ms, ms_per_day);
  const std::int64_t in_day = local_ms - day * ms_per_day;
  return {utc_timestamp_text(epoch_ms), day, static_cast<int>(in_day / 60000)};
}

}  // namespace veltrano::booking
