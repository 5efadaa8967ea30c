#include "limits/memory_rates.h"

#include <algorithm>

namespace veltrano::limits {
namespace {

constexpr std::int64_t ms_per_minute = 60'000;

// Drops the events at or before `cutoff` from the front of a key's list.
void drop_through(std::vector<std::int64_t>& events, std::int64_t cutoff) {
  events.erase(events.begin(), std::upper_bound(events.begin(), events.end(), cutoff));
}

}  // namespace

bool memory_rates::take(const std::vector<rate_rule>& rules, std::int64_t now_ms) {
  return take_or_wait(rules, now_ms) == 0;
}

std::int64_t memory_rates::take_or_wait(const std::vector<rate_rule>& rules, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  if (now_ms - pruned_at_ >= ms_per_minute || now_ms < pruned_at_ || events_.size() >= max_keys)
    prune(now_ms);
  std::int64_t wait_ms = 0;
  for (const auto& r : rules) {
    auto it = events_.find(r.key);
    if (it == events_.end()) continue;
    const std::int64_t window_ms = r.limit.window_seconds * 1000;
    const auto& at = it->second;
    const auto within = at.end() - std::upper_bound(at.begin(), at.end(), now_ms - window_ms);
    if (within < r.limit.count) continue;
    // Room comes back when the count-th newest event leaves the window.
    const std::int64_t leaves =
        r.limit.count > 0 ? at[at.size() - r.limit.count] + window_ms : now_ms + window_ms;
    wait_ms = std::max(wait_ms, leaves - now_ms);
  }
  if (wait_ms > 0) return wait_ms;
  for (const auto& r : rules) {
    // A key keeps what its longest window counts, so one at its limit all day holds minutes.
    std::int64_t window_seconds = 0;
    for (const auto& other : rules)
      if (other.key == r.key) window_seconds = std::max(window_seconds, other.limit.window_seconds);
    auto& at = events_[r.key];
    drop_through(at, now_ms - window_seconds * 1000);
    // A clock stepped back still keeps the list in order.
    at.insert(std::upper_bound(at.begin(), at.end(), now_ms), now_ms);
  }
  return 0;
}

core::status memory_rates::admit(const std::vector<rate_rule>& rules, std::int64_t now_ms,
                                 std::string_view message) {
  if (!take(rules, now_ms)) return core::error{429, "rate_limited", std::string(message)};
  return core::ok_v;
}

std::size_t memory_rates::keys() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

void memory_rates::prune(std::int64_t now_ms) {
  pruned_at_ = now_ms;
  for (auto it = events_.begin(); it != events_.end();) {
    drop_through(it->second, now_ms - event_kept_ms);
    it = it->second.empty() ? events_.erase(it) : std::next(it);
  }
  // Still full of live keys (a flood of distinct addresses): forget those seen least recently
  // rather than grow without bound.
  if (events_.size() < max_keys) return;
  std::vector<std::pair<std::int64_t, const std::string*>> order;
  order.reserve(events_.size());
  for (const auto& [key, at] : events_) order.emplace_back(at.back(), &key);
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(order.size() / 2),
                   order.end());
  std::vector<std::string> gone;
  for (std::size_t i = 0; i < order.size() / 2; ++i) gone.push_back(*order[i].second);
  for (const auto& key : gone) events_.erase(key);
}

}  // namespace veltrano::limits
