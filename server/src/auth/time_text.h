#pragma once

#include <cstdint>
#include <string>

namespace veltrano::auth {

// Seconds since the epoch, now.
std::int64_t unix_now();
// The stored timestamp form, UTC "YYYY-MM-DDTHH:MM:SS.mmmZ", of `seconds` since the epoch;
// these sort and compare as text.
std::string timestamp_text(std::int64_t seconds);

}  // namespace veltrano::auth
