/*
 * Reads the system clock in milliseconds, shifts it by the offset asked for and turns it into
 * text, either a full UTC instant or a zero-padded date.
 */
#include "rules/server_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "store/instant_text.h"

namespace veltrano::rules {

namespace {

constexpr std::int64_t clinic_utc_offset_ms = (5 * 60 + 30) * 60 * 1000;

std::tm utc_parts(std::int64_t offset_ms, std::int64_t& ms) {
  using namespace std::chrono;
  ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offset_ms;
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return tm;
}

}  // namespace

std::string utc_timestamp(std::int64_t offset_ms) {
  using namespace std::chrono;
  return store::instant_text(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offset_ms);
}

std::string clinic_local_date(std::int64_t offset_ms) {
  std::int64_t ms = 0;
  // The shift comes before the split into fields, so gmtime_r yields clinic wall time: 20:00 UTC
  // on 1 May becomes 01:30 on 2 May.
  const std::tm tm = utc_parts(clinic_utc_offset_ms + offset_ms, ms);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

}  // namespace veltrano::rules
