#pragma once

#include <cstdint>
#include <string>

#include "auth/token_verifier.h"

namespace veltrano::auth {

// Makes HS256 access tokens with the claims sub, email, role "authenticated", iat and exp,
// and iat_ms and sid when the claims carry them.
class token_signer {
 public:
  explicit token_signer(std::string secret);
  std::string sign(const claims& c, std::int64_t issued_at) const;

 private:
  std::string secret_;
};

}  // namespace veltrano::auth
