#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrano::auth {

// What a valid access token says about its bearer.
struct claims {
  std::string user_id;
  std::string email;
  std::int64_t exp = 0;
};

// Checks access tokens: HS256 only. A token that is malformed (not three base64url parts,
// bad JSON, missing claims), signed with another algorithm or `none`, wrongly signed or
// expired fails with 401, code "PGRST301", message "JWT expired" or "Invalid token".
// verify() remembers, per thread, the claims of tokens it accepted until they expire, so a
// token is decoded and its signature checked once per thread rather than once per request.
class token_verifier {
 public:
  explicit token_verifier(std::string secret);
  core::result<claims> verify(std::string_view jwt) const;
  // As verify(), with `now` (seconds since the epoch) as the current time; nothing is cached.
  core::result<claims> verify_at(std::string_view jwt, std::int64_t now) const;

 private:
  std::string secret_;
  std::uint64_t id_;  // tells apart the cached claims of verifiers with different secrets
};

}  // namespace veltrano::auth
