#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::security {

// Per-clinic throttle of password and code checks over password_failures, one count per kind
// ("master", "set_master", "recovery_phone", "recovery_email"): after `max_failures` within
// `window_seconds`, checks of that kind are refused for `block_seconds` from the last one.
class failure_throttle {
 public:
  static constexpr int max_failures = 5;
  static constexpr std::int64_t window_seconds = 15 * 60;
  static constexpr std::int64_t block_seconds = 15 * 60;

  // 429 "rate_limited" while the clinic's checks of this kind are refused.
  static core::status check(store::connection& c, std::string_view clinic_id, std::string_view kind,
                            std::int64_t now);
  static core::status record_failure(store::connection& c, std::string_view clinic_id,
                                     std::string_view kind, std::int64_t now);
  // Forgets the clinic's failures of this kind (after a success).
  static core::status clear(store::connection& c, std::string_view clinic_id,
                            std::string_view kind);
};

}  // namespace veltrano::security
