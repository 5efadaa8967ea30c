#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrano::auth {

class session_cutoffs;
struct session_cutoff;

// What a valid access token says about its bearer.
struct claims {
  std::string user_id;
  std::string email;
  std::int64_t exp = 0;
  std::int64_t issued_ms = 0;  // iat_ms, else iat in milliseconds
  std::string session = {};    // sid: the sign-in the token belongs to; empty in older tokens
};

// Checks access tokens: HS256 only. A token that is malformed (not three base64url parts,
// bad JSON, missing claims), signed with another algorithm or `none`, wrongly signed or
// expired fails with 401, code "PGRST301", message "JWT expired" or "Invalid token".
// verify() remembers, per thread, the claims of tokens it accepted until they expire, so a
// token is decoded and its signature checked once per thread rather than once per request.
// With `cutoffs`, verify() also refuses tokens of sessions their owner ended (401, "PGRST301",
// "This session has ended. Sign in again."), and takes the current time from their clock.
class token_verifier {
 public:
  explicit token_verifier(std::string secret, session_cutoffs* cutoffs = nullptr);
  core::result<claims> verify(std::string_view jwt) const;
  // As verify(), with `now` (seconds since the epoch) as the current time; nothing is cached
  // and no session cutoff is read.
  core::result<claims> verify_at(std::string_view jwt, std::int64_t now) const;
  // For writers that ended a user's sessions, once their change has committed: the check
  // refuses the ended tokens from now on.
  void sessions_ended(std::string_view user_id, const session_cutoff& cutoff) const;
  // Unix milliseconds on the clock of the cutoffs, else the system's.
  std::int64_t now_ms() const;
  // For holders of claims checked earlier, such as a change subscription: moves whenever an
  // end becomes known that refuses more than before (reading the stored ends again once their
  // period has passed), so the claims need checking again only when it moved; 0 without cutoffs.
  std::uint64_t cutoffs_generation() const;
  // The refusal verify() gives a token of these claims when their session has ended, else ok.
  core::status check_session(const claims& c) const;

 private:
  std::string secret_;
  std::uint64_t id_;  // tells apart the cached claims of verifiers with different secrets
  session_cutoffs* cutoffs_;
};

}  // namespace veltrano::auth
