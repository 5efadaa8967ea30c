#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "auth/time_text.h"
#include "outbound/otp_provider.h"

namespace veltrano::security {

// What the security procedures share: the one-time-password provider that confirms phone
// codes, the server secret that master passwords and e-mailed codes are digested under (the
// same key the functions module digests verification codes with), and the clock.
class service {
 public:
  service(outbound::otp_provider& otp, std::string digest_key,
          std::function<std::int64_t()> now = auth::unix_now);

  outbound::otp_provider& otp() { return otp_; }
  // Lower-case hex HMAC-SHA-256 of `text` under the digest key.
  std::string digest(std::string_view text) const;
  std::int64_t now() const { return now_(); }

 private:
  outbound::otp_provider& otp_;
  std::string digest_key_;
  std::function<std::int64_t()> now_;
};

}  // namespace veltrano::security
