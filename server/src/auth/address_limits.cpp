/*
 * Turns one call from a client address into a pass or a 429 refusal. The kind picks a key prefix,
 * a window and a limit, and one in-memory counter is asked under prefix plus address. The prefixes
 * keep the kinds apart, so refreshes don't use up an address's sign-ins.
 */
#include "auth/address_limits.h"

#include <string>

namespace veltrano::auth {
namespace {

struct kind_rule {
  const char* key;
  std::int64_t window_seconds;
  const char* what;
};

kind_rule rule_of(address_limits::kind k) {
  switch (k) {
    case address_limits::kind::sign_up:
      return {"sign_up:", 3600, "Too many accounts made from this network."};
    case address_limits::kind::sign_in:
      return {"sign_in:", 600, "Too many sign-ins from this network."};
    case address_limits::kind::refresh:
      return {"refresh:", 600, "Too many session refreshes from this network."};
  }
  return {"", 0, ""};
}

}  // namespace

core::status address_limits::admit(kind k, std::string_view client) {
  const kind_rule r = rule_of(k);
  const int count = k == kind::sign_up   ? figures_.sign_ups_per_hour
                    : k == kind::sign_in ? figures_.sign_ins_per_10_minutes
                                         : figures_.refreshes_per_10_minutes;
  const std::int64_t wait_ms =
      counts_.take_or_wait({{r.key + std::string(client), {count, r.window_seconds}}}, now_ms_());
  if (wait_ms == 0) return core::ok_v;
  // Both divisions round up, so the caller isn't told to return too early: 61,500 ms gives 62
  // seconds and then 2 minutes, and 1 ms gives 1 second and 1 minute.
  const auto seconds = (wait_ms + 999) / 1000;
  const auto minutes = (seconds + 59) / 60;
  core::error refused{429, "over_request_rate_limit",
                      std::string(r.what) + " Try again in " + std::to_string(minutes) +
                          (minutes == 1 ? " minute." : " minutes.")};
  refused.retry_after_s = static_cast<int>(seconds);
  return refused;
}

}  // namespace veltrano::auth
