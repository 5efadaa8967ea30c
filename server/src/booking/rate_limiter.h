#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "booking/public_limits.h"
#include "core/result.h"
#include "store/connection.h"

namespace veltrano::booking {

// One counted limit: `limit.count` events of `key` within `limit.window_seconds`.
struct rate_rule {
  std::string key;
  rate limit;
};

// Per-key event counts over the rate_events table. It runs inside the caller's write
// transaction, so concurrent callers see each other's events, and an event of a call that
// fails is rolled back with it.
class rate_limiter {
 public:
  // When every rule has room: records one event per rule (dropping that key's events older than
  // a day) and answers true. Otherwise records nothing and answers false.
  static core::result<bool> take(store::connection& c, const std::vector<rate_rule>& rules,
                                 std::int64_t now_ms);
  // take(), with a refusal of status 429 (code "rate_limited") carrying `message` when full.
  static core::status admit(store::connection& c, const std::vector<rate_rule>& rules,
                            std::int64_t now_ms, std::string_view message);
};

}  // namespace veltrano::booking
