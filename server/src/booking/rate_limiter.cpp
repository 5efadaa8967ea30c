/*
 * Counts the events of each key in a sliding window and refuses a call once a rule is full. take()
 * checks all rules before it writes, so a refusal leaves no event behind; admit() turns that
 * refusal into a 429 error.
 */
#include "booking/rate_limiter.h"

#include "booking/clinic_clock.h"

namespace veltrano::booking {

core::result<bool> rate_limiter::take(store::connection& c, const std::vector<rate_rule>& rules,
                                      std::int64_t now_ms) {
  for (const auto& r : rules) {
    auto n = c.query("SELECT count(*) FROM \"rate_events\" WHERE \"key\" = ? AND \"at\" > ?",
                     {r.key, utc_timestamp_text(now_ms - r.limit.window_seconds * 1000)});
    if (!n) return std::move(n).err();
    // With a count of 5, five stored events refuse the sixth call.
    if (std::get<std::int64_t>(n->data.at(0).at(0)) >= r.limit.count) return false;
  }
  const std::string now = utc_timestamp_text(now_ms);
  // Events older than a day are deleted below, so a rule's window must not exceed 86400 seconds or
  // it would count too few.
  const std::string day_ago = utc_timestamp_text(now_ms - 86400000);
  for (const auto& r : rules) {
    auto prune =
        c.execute("DELETE FROM \"rate_events\" WHERE \"key\" = ? AND \"at\" < ?", {r.key, day_ago});
    if (!prune) return std::move(prune).err();
    auto add =
        c.execute("INSERT INTO \"rate_events\" (\"key\", \"at\") VALUES (?, ?)", {r.key, now});
    if (!add) return std::move(add).err();
  }
  return true;
}

core::status rate_limiter::admit(store::connection& c, const std::vector<rate_rule>& rules,
                                 std::int64_t now_ms, std::string_view message) {
  auto room = take(c, rules, now_ms);
  if (!room) return std::move(room).err();
  if (!*room) return core::error{429, "rate_limited", std::string(message)};
  return core::ok_v;
}

}  // namespace veltrano::booking
