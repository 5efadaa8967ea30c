#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "limits/rate_limiter.h"

namespace veltrano::limits {

// Per-key event counts in memory, for limits on calls that only read: they take no write
// transaction and leave no row behind. Every key's events older than a day go as time passes,
// whichever keys are still asked about, so an address seen once is forgotten. Thread-safe.
class memory_rates {
 public:
  // True, recording one event per rule at `now_ms` (milliseconds since the epoch), when every
  // rule still has room; false records nothing.
  bool take(const std::vector<rate_rule>& rules, std::int64_t now_ms);
  // take(), answering 0 when taken, else the milliseconds until every rule has room again.
  std::int64_t take_or_wait(const std::vector<rate_rule>& rules, std::int64_t now_ms);
  // take(), with a refusal of status 429 (code "rate_limited") carrying `message` when full.
  core::status admit(const std::vector<rate_rule>& rules, std::int64_t now_ms,
                     std::string_view message);
  // How many keys hold events.
  std::size_t keys() const;

 private:
  static constexpr std::size_t max_keys = 100000;

  void prune(std::int64_t now_ms);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::vector<std::int64_t>> events_;  // per key, oldest first
  std::int64_t pruned_at_ = 0;
};

}  // namespace veltrano::limits
