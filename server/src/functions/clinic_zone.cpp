/*
 * Converts between calendar text, day numbers counted from 1970-01-01, epoch milliseconds and the
 * clinics' local time. The local functions read the zone that use_clinic_zone sets for the whole
 * process, so it has to run before them, and before other threads read the environment.
 */
#include "functions/clinic_zone.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace veltrano::functions {

core::status use_clinic_zone(const std::string& zone_name) {
  // glibc reads an unknown zone as UTC without a word, so the name must name a zone file.
  const bool plain =
      !zone_name.empty() && zone_name.find("..") == std::string::npos && zone_name.front() != '/';
  // With an error code passed in, a failed lookup reads as an unknown zone instead of throwing.
  std::error_code ec;
  if (!plain || !std::filesystem::is_regular_file("/usr/share/zoneinfo/" + zone_name, ec))
    return core::bad_request("unknown time zone " + zone_name);
  ::setenv("TZ", zone_name.c_str(), 1);
  ::tzset();
  return core::ok_v;
}

// Howard Hinnant's civil-date algorithms.
std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last: 1970-01-01 falls in year 1969, era
  // 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down; yoe then
  // stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int& year, unsigned& month, unsigned& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365; for doe 135080 it is (135080 - 92 + 3 - 0) /
  // 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

namespace {

// Checks the bounds itself, so callers may ask for positions past the end of the text.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  out = 0;
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> parse_day_text(std::string_view t) {
  int y = 0, m = 0, d = 0;
  if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !digits(t, 0, 4, y) || !digits(t, 5, 2, m) ||
      !digits(t, 8, 2, d) || m < 1 || m > 12 || d < 1)
    return std::nullopt;
  const std::int64_t day = days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  int y2 = 0;
  unsigned m2 = 0, d2 = 0;
  civil_from_days(day, y2, m2, d2);
  // A day past the month's end rolls over: 2023-02-30 comes back as March 2, and 2 differs from
  // 30.
  if (static_cast<int>(d2) != d) return std::nullopt;
  return day;
}

std::string day_text(std::int64_t day) {
  int y = 0;
  unsigned m = 0, d = 0;
  civil_from_days(day, y, m, d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
  return buf;
}

std::optional<std::int64_t> parse_instant_ms(std::string_view t) {
  auto day = parse_day_text(t.substr(0, 10));
  int h = 0, mi = 0, s = 0, ms = 0;
  if (!day || t.size() < 20 || t[10] != 'T' || !digits(t, 11, 2, h) || !digits(t, 14, 2, mi) ||
      !digits(t, 17, 2, s))
    return std::nullopt;
  // The shortest text with a full fraction, such as 2024-01-02T03:04:05.678Z, has 24 characters; a
  // shorter one leaves ms at 0.
  if (t.size() >= 24 && t[19] == '.') digits(t, 20, 3, ms);
  return ((*day * 24 + h) * 60 + mi) * 60000LL + s * 1000LL + ms;
}

namespace {

std::tm local_parts(std::int64_t epoch_ms) {
  std::int64_t secs = epoch_ms / 1000;
  // Rounds down before 1970: -1 ms must fall in second -1, not in second 0.
  if (epoch_ms % 1000 < 0) --secs;
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::int64_t local_day_of(std::int64_t epoch_ms) {
  const std::tm tm = local_parts(epoch_ms);
  return days_from_civil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                         static_cast<unsigned>(tm.tm_mday));
}

int local_minute_of(std::int64_t epoch_ms) {
  const std::tm tm = local_parts(epoch_ms);
  return tm.tm_hour * 60 + tm.tm_min;
}

std::int64_t local_instant_ms(std::int64_t day, int minute_of_day) {
  // Guess with the zone's offset at the day's UTC midnight, then correct once by the offset
  // found at the guess; this settles except inside a clock change.
  const std::int64_t wall = (day * 1440 + minute_of_day) * 60000LL;
  auto offset_at = [](std::int64_t ms) {
    const std::tm tm = local_parts(ms);
    return static_cast<std::int64_t>(tm.tm_gmtoff) * 1000;
  };
  // For 10:00 on day 0 in Asia/Kolkata, wall is 36,000,000 and the offset 19,800,000, giving
  // 16,200,000, which is 04:30 UTC.
  std::int64_t guess = wall - offset_at(wall);
  guess = wall - offset_at(guess);
  return guess;
}

}  // namespace veltrano::functions
