/*
 * Builds a JWT: the fixed header and the JSON payload are each base64url encoded and joined by a
 * dot, then the HMAC-SHA256 of exactly that text is appended.
 */
#include "auth/token_signer.h"

#include <nlohmann/json.hpp>

#include "auth/base64url.h"
#include "auth/crypto.h"

namespace veltrano::auth {

token_signer::token_signer(std::string secret) : secret_(std::move(secret)) {}

std::string token_signer::sign(const claims& c, std::int64_t issued_at) const {
  static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  nlohmann::json payload = {{"sub", c.user_id},
                            {"email", c.email},
                            {"role", "authenticated"},
                            {"iat", issued_at},
                            {"exp", c.exp}};
  // 0 means unset: the claim is left out, and the verifier falls back to iat.
  if (c.issued_ms != 0) payload["iat_ms"] = c.issued_ms;
  if (!c.session.empty()) payload["sid"] = c.session;
  std::string input = header + "." + base64url_encode(payload.dump());
  return input + "." + base64url_encode(hmac_sha256(secret_, input));
}

}  // namespace veltrano::auth
