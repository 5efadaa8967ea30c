#include "security/failure_throttle.h"

#include <string>

#include "auth/time_text.h"

namespace veltrano::security {
namespace {

core::error refused() {
  return core::error{429, "rate_limited",
                     "Too many failed attempts. Please try again in 15 minutes."};
}

}  // namespace

core::status failure_throttle::check(store::connection& c, std::string_view clinic_id,
                                     std::string_view kind, std::int64_t now) {
  // The newest failures: refused while the last max_failures of them fell within one window
  // and the newest is less than block_seconds old. Refused checks record nothing, so the
  // block ends block_seconds after the failure that caused it.
  auto r = c.query(
      "SELECT CAST(strftime('%s', \"at\") AS INTEGER) FROM \"password_failures\" "
      "WHERE \"clinic_id\" = ? AND \"kind\" = ? ORDER BY \"at\" DESC LIMIT ?",
      {std::string(clinic_id), std::string(kind), std::int64_t{max_failures}});
  if (!r) return std::move(r).err();
  if (r->data.size() < static_cast<std::size_t>(max_failures)) return core::ok_v;
  auto seconds = [](const store::value& v) {
    const auto* n = std::get_if<std::int64_t>(&v);
    return n ? *n : std::int64_t{0};
  };
  std::int64_t newest = seconds(r->data.front()[0]);
  std::int64_t oldest = seconds(r->data.back()[0]);
  if (newest - oldest <= window_seconds && now - newest < block_seconds) return refused();
  return core::ok_v;
}

core::status failure_throttle::record_failure(store::connection& c, std::string_view clinic_id,
                                              std::string_view kind, std::int64_t now) {
  auto r = c.execute(
      "INSERT INTO \"password_failures\" (\"clinic_id\", \"kind\", \"at\") VALUES (?, ?, ?)",
      {std::string(clinic_id), std::string(kind), auth::timestamp_text(now)});
  if (!r) return std::move(r).err();
  // Failures older than a day can no longer block anything.
  auto prune = c.execute(
      "DELETE FROM \"password_failures\" WHERE \"clinic_id\" = ? AND \"kind\" = ? AND \"at\" < ?",
      {std::string(clinic_id), std::string(kind), auth::timestamp_text(now - 24 * 3600)});
  if (!prune) return std::move(prune).err();
  return core::ok_v;
}

core::status failure_throttle::clear(store::connection& c, std::string_view clinic_id,
                                     std::string_view kind) {
  auto r = c.execute("DELETE FROM \"password_failures\" WHERE \"clinic_id\" = ? AND \"kind\" = ?",
                     {std::string(clinic_id), std::string(kind)});
  if (!r) return std::move(r).err();
  return core::ok_v;
}

}  // namespace veltrano::security
