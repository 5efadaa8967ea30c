#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrano::outbound {

// The one-time-password provider: sends a code to a phone over WhatsApp and later confirms
// it. `identifier` is "91" followed by 10 digits. Safe to call from several threads.
class otp_provider {
 public:
  virtual ~otp_provider() = default;
  // Sends a fresh code (replacing any earlier one for the identifier) and answers the
  // request id that names it.
  virtual core::result<std::string> send(std::string_view identifier) = 0;
  // True when `code` is the live code of the identifier (and of `request_id` when given);
  // a confirmed code is spent. False for a wrong, spent or expired code.
  virtual bool verify(std::string_view identifier, std::string_view code,
                      std::optional<std::string_view> request_id) = 0;
};

}  // namespace veltrano::outbound
