#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrano::functions {

// The clinics' local time zone, one for the whole server (a setting): reports count instants
// by its local days and the scheduled sends fire at its local times. Set once at start-up,
// before any thread reads local time.
core::status use_clinic_zone(const std::string& zone_name);

// A calendar day counted as days since 1970-01-01, and back.
std::int64_t days_from_civil(int year, unsigned month, unsigned day);
void civil_from_days(std::int64_t days, int& year, unsigned& month, unsigned& day);
std::optional<std::int64_t> parse_day_text(std::string_view text);  // strict YYYY-MM-DD
std::string day_text(std::int64_t day);

// Milliseconds since the epoch of a stored instant "YYYY-MM-DDTHH:MM:SS[.mmm]Z".
std::optional<std::int64_t> parse_instant_ms(std::string_view text);

// The local calendar day and minute of the day of an instant.
std::int64_t local_day_of(std::int64_t epoch_ms);
int local_minute_of(std::int64_t epoch_ms);
// The instant of a local day's minute (the first such instant when a clock change repeats it).
std::int64_t local_instant_ms(std::int64_t day, int minute_of_day);

}  // namespace veltrano::functions
