#pragma once

#include <cstdint>
#include <string>

namespace veltrano::rules {

// The server's clock as stored timestamps read: UTC "YYYY-MM-DDTHH:MM:SS.mmmZ", shifted by
// `offset_ms`. Lexical order of these texts is time order.
std::string utc_timestamp(std::int64_t offset_ms = 0);

// Today's date (YYYY-MM-DD) on the clinics' clock: India Standard Time, UTC+05:30 all year;
// `offset_ms` moves the clock first.
std::string clinic_local_date(std::int64_t offset_ms = 0);

}  // namespace veltrano::rules
