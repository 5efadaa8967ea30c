#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::auth {

// The SQL behind sign-in, over the server-internal tables users, refresh_tokens and
// recovery_tokens. Every value is bound; timestamps are the stored UTC text form.

struct user_record {
  std::string id;
  std::string email;
  std::string password_hash;
  std::string user_metadata;  // JSON text
  std::string created_at;
};

core::result<std::optional<user_record>> find_user_by_email(store::connection& c,
                                                            std::string_view email);
core::result<std::optional<user_record>> find_user_by_id(store::connection& c, std::string_view id);
// A taken address answers the store's unique-violation error (23505).
core::status insert_user(store::connection& c, const user_record& u, std::string_view now);
core::status update_password_hash(store::connection& c, std::string_view user_id,
                                  std::string_view hash, std::string_view now);

// Both token tables share one shape: token_hash, user_id, expires_at, used_at.
enum class token_kind { refresh, recovery };

// `session` names the sign-in a refresh token renews (recovery tokens have none).
core::status insert_token(store::connection& c, token_kind kind, std::string_view token_hash,
                          std::string_view user_id, std::string_view expires_at,
                          std::string_view session = {});

struct consumed_token {
  enum class state { missing, already_used, expired, ok };
  state outcome = state::missing;
  std::string user_id;  // set unless missing
  std::string session;  // the refresh token's session; empty for tokens made before sessions
};
// Marks the token used when it exists, is unused and has not expired at `now`.
core::result<consumed_token> consume_token(store::connection& c, token_kind kind,
                                           std::string_view token_hash, std::string_view now);
// Marks every unused token of the user in that table as used.
core::status revoke_tokens(store::connection& c, token_kind kind, std::string_view user_id,
                           std::string_view now);

// When an account's sessions were last ended, and the one session that was kept (empty: none).
struct session_cutoff {
  std::int64_t after_ms = 0;  // access tokens issued up to this are refused
  std::string kept_session;
  bool operator==(const session_cutoff&) const = default;
};
// Ends every session of the user but `keep` (empty: all of them): their refresh tokens are
// removed and their access tokens issued up to `now_ms` are refused.
core::status end_sessions(store::connection& c, std::string_view user_id, std::string_view keep,
                          std::int64_t now_ms);
// The cutoffs made at or after `since_ms`, by user id.
core::result<std::vector<std::pair<std::string, session_cutoff>>> cutoffs_since(
    store::connection& c, std::int64_t since_ms);

}  // namespace veltrano::auth
