#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::booking {

// Milliseconds since the epoch; the procedures take their clock as a function so tests can fix it.
using clock = std::function<std::int64_t()>;
std::int64_t system_epoch_ms();

// The clinics' clock: India Standard Time, UTC+05:30 all year (no daylight saving).
inline constexpr std::int64_t clinic_utc_offset_minutes = 5 * 60 + 30;

// A calendar day counted as days since 1970-01-01.
// A strict YYYY-MM-DD that names a real day, else nullopt.
std::optional<std::int64_t> parse_day(std::string_view text);
std::string format_day(std::int64_t day);
// 0 for Sunday up to 6 for Saturday.
int weekday_of(std::int64_t day);

// One reading of the clock, in the forms the procedures compare against.
struct clinic_now {
  std::string utc_text;  // stored timestamp form, UTC "YYYY-MM-DDTHH:MM:SS.mmmZ"
  std::int64_t today;    // the clinic's local calendar day
  int minute_of_day;     // the clinic's local hours * 60 + minutes
};
clinic_now clinic_now_at(std::int64_t epoch_ms);
// The stored timestamp form of an instant.
std::string utc_timestamp_text(std::int64_t epoch_ms);

}  // namespace veltrano::booking
