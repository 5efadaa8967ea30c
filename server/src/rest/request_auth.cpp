#include "rest/request_auth.h"

namespace veltrano::rest {

core::result<std::optional<auth::claims>> request_claims(const http::request& req,
                                                         const auth::token_verifier& tokens) {
  auto token = req.bearer_token();
  if (!token) return std::optional<auth::claims>();
  // Clients that are signed out send the anonymous key as their bearer token.
  if (auto key = req.headers.get("apikey"); key && *key == *token) {
    return std::optional<auth::claims>();
  }
  auto c = tokens.verify(*token);
  if (!c.ok()) return std::move(c).err();
  return std::optional<auth::claims>(std::move(c).value());
}

}  // namespace veltrano::rest
