#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::functions {

// One limit: at most `limit` events of `key` within `window_seconds`.
struct rate_limit {
  std::string key;
  int limit;
  std::int64_t window_seconds;
};

// Counts over the rate_events table with the caller's clock, inside the caller's write
// transaction so that concurrent requests see each other's events.
class rate_gate {
 public:
  // True when every limit still has room at `now`; nothing is recorded.
  static core::result<bool> has_room(store::connection& c, const std::vector<rate_limit>& limits,
                                     std::int64_t now);
  // Records one event for each key at `now` and drops that key's events older than a day.
  static core::status record(store::connection& c, const std::vector<rate_limit>& limits,
                             std::int64_t now);
  // has_room, then record when there is room.
  static core::result<bool> take(store::connection& c, const std::vector<rate_limit>& limits,
                                 std::int64_t now);
};

}  // namespace veltrano::functions
