/*
 * Limits events by counting stored rows in a sliding window. has_room checks a list of limits
 * without writing, record adds an event per list entry, and take joins the two; a key listed twice
 * is therefore recorded twice.
 */
#include "functions/rate_gate.h"

#include "auth/time_text.h"

namespace veltrano::functions {

core::result<bool> rate_gate::has_room(store::connection& c, const std::vector<rate_limit>& limits,
                                       std::int64_t now) {
  for (const auto& l : limits) {
    auto r = c.query("SELECT count(*) FROM \"rate_events\" WHERE \"key\" = ? AND \"at\" > ?",
                     {l.key, auth::timestamp_text(now - l.window_seconds)});
    if (!r) return std::move(r).err();
    // With a limit of 1 in 60 seconds, an event at second 100 blocks second 159 but no longer
    // second 160.
    if (std::get<std::int64_t>(r->data.at(0).at(0)) >= l.limit) return false;
  }
  return true;
}

core::status rate_gate::record(store::connection& c, const std::vector<rate_limit>& limits,
                               std::int64_t now) {
  for (const auto& l : limits) {
    auto ins = c.execute("INSERT INTO \"rate_events\" (\"key\", \"at\") VALUES (?, ?)",
                         {l.key, auth::timestamp_text(now)});
    if (!ins) return std::move(ins).err();
    // The key's rows older than a day are dropped, so a window longer than that would count too
    // few.
    auto prune = c.execute("DELETE FROM \"rate_events\" WHERE \"key\" = ? AND \"at\" < ?",
                           {l.key, auth::timestamp_text(now - 24 * 3600)});
    if (!prune) return std::move(prune).err();
  }
  return core::ok_v;
}

core::result<bool> rate_gate::take(store::connection& c, const std::vector<rate_limit>& limits,
                                   std::int64_t now) {
  auto room = has_room(c, limits, now);
  if (!room || !*room) return room;
  if (auto s = record(c, limits, now); !s) return std::move(s).err();
  return true;
}

}  // namespace veltrano::functions
