#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/result.h"
#include "limits/memory_rates.h"

namespace veltrano::auth {

// How often one client address may ask for what costs the server a password hash or a
// session: sign-ups, password sign-ins (right or wrong) and refreshes, each within its own
// window. A clinic's front desk behind one address stays far below them; a crowd of callers
// pays for its own excess with a refusal that costs the server nothing. In memory.
class address_limits {
 public:
  enum class kind { sign_up, sign_in, refresh };
  // Calls of each kind one address may make within its window.
  struct figures {
    int sign_ups_per_hour = 20;
    int sign_ins_per_10_minutes = 40;
    int refreshes_per_10_minutes = 120;
  };

  // `now_ms`: Unix milliseconds.
  address_limits(figures f, std::function<std::int64_t()> now_ms)
      : figures_(f), now_ms_(std::move(now_ms)) {}

  // Counts one call of `k` from `client`; past the limit, 429 with when to try again.
  core::status admit(kind k, std::string_view client);

 private:
  figures figures_;
  std::function<std::int64_t()> now_ms_;
  limits::memory_rates counts_;
};

}  // namespace veltrano::auth
