#include "limits/rate_limiter.h"

#include <atomic>
#include <limits>

#include "store/instant_text.h"

namespace veltrano::limits {
namespace {

constexpr std::int64_t ms_per_hour = 3'600'000;

// When every key's old events were last dropped, by the callers' clock: at most once an hour,
// as the table holds no index on the time alone.
std::atomic<std::int64_t> all_pruned_at{std::numeric_limits<std::int64_t>::min()};

// Whether this call drops every key's events older than a day, not just its own keys'.
bool prune_all_due(std::int64_t now_ms) {
  std::int64_t last = all_pruned_at.load();
  const bool due = now_ms < last || last == std::numeric_limits<std::int64_t>::min() ||
                   now_ms - last >= ms_per_hour;
  return due && all_pruned_at.compare_exchange_strong(last, now_ms);
}

}  // namespace

core::result<bool> rate_limiter::has_room(store::connection& c, const std::vector<rate_rule>& rules,
                                          std::int64_t now_ms) {
  for (const auto& r : rules) {
    auto n = c.query("SELECT count(*) FROM \"rate_events\" WHERE \"key\" = ? AND \"at\" > ?",
                     {r.key, store::instant_text(now_ms - r.limit.window_seconds * 1000)});
    if (!n) return std::move(n).err();
    if (std::get<std::int64_t>(n->data.at(0).at(0)) >= r.limit.count) return false;
  }
  return true;
}

core::status rate_limiter::record(store::connection& c, const std::vector<rate_rule>& rules,
                                  std::int64_t now_ms) {
  const std::string now = store::instant_text(now_ms);
  const std::string day_ago = store::instant_text(now_ms - event_kept_ms);
  // Keys seen once (an address, a phone) would otherwise stay for good.
  if (prune_all_due(now_ms)) {
    auto prune = c.execute("DELETE FROM \"rate_events\" WHERE \"at\" < ?", {day_ago});
    if (!prune) return std::move(prune).err();
  }
  for (const auto& r : rules) {
    auto prune =
        c.execute("DELETE FROM \"rate_events\" WHERE \"key\" = ? AND \"at\" < ?", {r.key, day_ago});
    if (!prune) return std::move(prune).err();
    auto add =
        c.execute("INSERT INTO \"rate_events\" (\"key\", \"at\") VALUES (?, ?)", {r.key, now});
    if (!add) return std::move(add).err();
  }
  return core::ok_v;
}

core::result<bool> rate_limiter::take(store::connection& c, const std::vector<rate_rule>& rules,
                                      std::int64_t now_ms) {
  auto room = has_room(c, rules, now_ms);
  if (!room || !*room) return room;
  if (auto s = record(c, rules, now_ms); !s) return std::move(s).err();
  return true;
}

core::status rate_limiter::admit(store::connection& c, const std::vector<rate_rule>& rules,
                                 std::int64_t now_ms, std::string_view message) {
  auto room = take(c, rules, now_ms);
  if (!room) return std::move(room).err();
  if (!*room) return core::error{429, "rate_limited", std::string(message)};
  return core::ok_v;
}

}  // namespace veltrano::limits
