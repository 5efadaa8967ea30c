/*
 * Splits a millisecond count into seconds and a remainder, then prints both as UTC text.
 */
#include "store/instant_text.h"

#include <cstdio>
#include <ctime>

namespace veltrano::store {

std::string instant_text(std::int64_t epoch_ms) {
  std::int64_t seconds = epoch_ms / 1000;
  std::int64_t ms = epoch_ms % 1000;
  // Division truncates toward zero: -1 gives 0 s and -1 ms, which borrowing a second turns into -1
  // s and 999 ms, 1969-12-31T23:59:59.999Z.
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

}  // namespace veltrano::store
