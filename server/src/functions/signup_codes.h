#pragma once

#include "functions/function_answer.h"
#include "functions/service.h"

namespace veltrano::functions {

// Sign-up codes: six digits per e-mail address and phone, valid for 10 minutes, stored only
// as a digest; no sign-in needed.
class signup_codes {
 public:
  static constexpr std::int64_t lifetime_seconds = 600;
  static constexpr int max_attempts = 5;

  // "send-signup-otp" {email, phone, firstName}: stores a fresh code and mails it; limited
  // per address and per client. {sent: true}.
  static function_answer send(service& svc, const call& c);
  // "verify-signup-otp" {email, phone, code}: {verified: true} when the code is that of the
  // newest live code for the address and phone (which it spends); a wrong code counts an
  // attempt, and the fifth spends the code.
  static function_answer verify(service& svc, const call& c);
};

}  // namespace veltrano::functions
