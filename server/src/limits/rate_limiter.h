#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::limits {

// How long an event is kept, in the table and in memory alike: a day.
inline constexpr std::int64_t event_kept_ms = 86'400'000;

// At most `count` events within `window_seconds`.
struct rate {
  int count;
  std::int64_t window_seconds;
};

// One counted limit on the events of `key`. Several rules may share a key (a minute and an
// hour limit on one address); each recorded rule adds one event to its key.
struct rate_rule {
  std::string key;
  rate limit;
};

// Per-key event counts over the rate_events table, with the caller's clock (milliseconds since
// the epoch). It runs inside the caller's write transaction, so concurrent callers see each
// other's events, and the events of a call that fails are rolled back with it.
class rate_limiter {
 public:
  // True when every rule still has room at `now_ms`; nothing is recorded.
  static core::result<bool> has_room(store::connection& c, const std::vector<rate_rule>& rules,
                                     std::int64_t now_ms);
  // Records one event per rule at `now_ms` and drops that key's events older than a day, and
  // about once an hour every key's.
  static core::status record(store::connection& c, const std::vector<rate_rule>& rules,
                             std::int64_t now_ms);
  // has_room, then record when there is room.
  static core::result<bool> take(store::connection& c, const std::vector<rate_rule>& rules,
                                 std::int64_t now_ms);
  // take(), with a refusal of status 429 (code "rate_limited") carrying `message` when full.
  static core::status admit(store::connection& c, const std::vector<rate_rule>& rules,
                            std::int64_t now_ms, std::string_view message);
};

}  // namespace veltrano::limits
