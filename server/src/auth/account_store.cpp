/*
 * Reads and changes accounts and their refresh and recovery tokens through SQL on a connection the
 * caller passes in. Both token kinds share the same functions, and a table of statements per kind
 * supplies the SQL. A token is stored under its hash, spent once by marking it used, and revoked
 * by the same mark. Ending sessions instead deletes refresh tokens and stamps a cutoff time on the
 * account, which cutoffs_since later reads back in bulk. No function here begins or commits a
 * transaction, so steps that must hold together rely on the caller's.
 */
#include "auth/account_store.h"

#include <variant>

namespace veltrano::auth {
namespace {

// NULL and non-text values come back as an empty string, so callers cannot tell them from stored
// empty text.
std::string text_of(const store::value& v) {
  if (auto s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// Passes a query error on and turns no rows into an empty optional, so "not found" is not an
// error. The fields are taken by position and must follow the order in user_columns.
core::result<std::optional<user_record>> one_user(core::result<store::rows> r) {
  if (!r) return std::move(r).err();
  if (r->data.empty()) return std::optional<user_record>();
  const auto& row = r->data.front();
  return std::optional<user_record>(user_record{text_of(row[0]), text_of(row[1]), text_of(row[2]),
                                                text_of(row[3]), text_of(row[4])});
}

// Table names come from this switch only, never from input.
struct token_sql {
  const char* insert;
  // Both kinds return four columns in the same order; recovery tokens have no session and select
  // NULL there, so consume_token can read either.
  const char* select;
  // The used_at IS NULL condition lets one caller alone spend a token: a second update changes 0
  // rows.
  const char* mark_used;
  const char* revoke;
};

// The statements are static, so the returned reference stays valid.
const token_sql& sql_for(token_kind kind) {
  static const token_sql refresh{
      "INSERT INTO refresh_tokens (token_hash, user_id, expires_at, session_id) "
      "VALUES (?1, ?2, ?3, ?4)",
      "SELECT user_id, expires_at, used_at, session_id FROM refresh_tokens WHERE token_hash = ?1",
      "UPDATE refresh_tokens SET used_at = ?2 WHERE token_hash = ?1 AND used_at IS NULL",
      "UPDATE refresh_tokens SET used_at = ?2 WHERE user_id = ?1 AND used_at IS NULL"};
  static const token_sql recovery{
      "INSERT INTO recovery_tokens (token_hash, user_id, expires_at) VALUES (?1, ?2, ?3)",
      "SELECT user_id, expires_at, used_at, NULL FROM recovery_tokens WHERE token_hash = ?1",
      "UPDATE recovery_tokens SET used_at = ?2 WHERE token_hash = ?1 AND used_at IS NULL",
      "UPDATE recovery_tokens SET used_at = ?2 WHERE user_id = ?1 AND used_at IS NULL"};
  return kind == token_kind::refresh ? refresh : recovery;
}

// Ends in a space so that a WHERE clause can be appended.
constexpr const char* user_columns =
    "SELECT id, email, password_hash, user_metadata, created_at FROM users ";

}  // namespace

// The address is neither trimmed nor lower-cased here.
core::result<std::optional<user_record>> find_user_by_email(store::connection& c,
                                                            std::string_view email) {
  return one_user(c.query(std::string(user_columns) + "WHERE email = ?1", {std::string(email)}));
}

core::result<std::optional<user_record>> find_user_by_id(store::connection& c,
                                                         std::string_view id) {
  return one_user(c.query(std::string(user_columns) + "WHERE id = ?1", {std::string(id)}));
}

// Both timestamps come from now; the record's own created_at is not used.
core::status insert_user(store::connection& c, const user_record& u, std::string_view now) {
  auto r = c.execute(
      "INSERT INTO users (id, email, password_hash, user_metadata, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
      {u.id, u.email, u.password_hash, u.user_metadata, std::string(now)});
  if (!r) return std::move(r).err();
  return core::ok_v;
}

core::status update_password_hash(store::connection& c, std::string_view user_id,
                                  std::string_view hash, std::string_view now) {
  auto r = c.execute("UPDATE users SET password_hash = ?2, updated_at = ?3 WHERE id = ?1",
                     {std::string(user_id), std::string(hash), std::string(now)});
  if (!r) return std::move(r).err();
  // No row changed means that no account has this id.
  if (*r != 1) return core::unauthorized("User not found.");
  return core::ok_v;
}

core::status insert_token(store::connection& c, token_kind kind, std::string_view token_hash,
                          std::string_view user_id, std::string_view expires_at,
                          std::string_view session) {
  std::vector<store::value> params{std::string(token_hash), std::string(user_id),
                                   std::string(expires_at)};
  // The refresh insert has four placeholders and the recovery insert three, so the session is
  // bound for refresh alone. An empty session is stored as NULL.
  if (kind == token_kind::refresh)
    params.emplace_back(session.empty() ? store::value{} : store::value{std::string(session)});
  auto r = c.execute(sql_for(kind).insert, params);
  if (!r) return std::move(r).err();
  return core::ok_v;
}

// Looks the token up, then checks used before expired, so a spent token that has since expired
// still reports already_used. User and session are filled in for each token found, whatever the
// outcome.
core::result<consumed_token> consume_token(store::connection& c, token_kind kind,
                                           std::string_view token_hash, std::string_view now) {
  const token_sql& sql = sql_for(kind);
  auto r = c.query(sql.select, {std::string(token_hash)});
  if (!r) return std::move(r).err();
  consumed_token out;
  if (r->data.empty()) return out;
  const auto& row = r->data.front();
  out.user_id = text_of(row[0]);
  out.session = text_of(row[3]);
  if (!std::holds_alternative<std::monostate>(row[2])) {
    out.outcome = consumed_token::state::already_used;
    return out;
  }
  // Compares text, so both times must be in one format whose alphabetical order is time order. A
  // token whose expiry equals now is already expired.
  if (text_of(row[1]) <= now) {
    out.outcome = consumed_token::state::expired;
    return out;
  }
  auto changed = c.execute(sql.mark_used, {std::string(token_hash), std::string(now)});
  if (!changed) return std::move(changed).err();
  // 0 rows means the token was spent between the select and this update.
  out.outcome = *changed == 1 ? consumed_token::state::ok : consumed_token::state::already_used;
  return out;
}

// Marks the user's unused tokens and leaves earlier used_at times as they were. Having none to
// revoke is not an error.
core::status revoke_tokens(store::connection& c, token_kind kind, std::string_view user_id,
                           std::string_view now) {
  auto r = c.execute(sql_for(kind).revoke, {std::string(user_id), std::string(now)});
  if (!r) return std::move(r).err();
  return core::ok_v;
}

// Ends the user's sessions except keep; an empty keep ends them all. The delete stops refreshing,
// and the stamp records the cutoff for access tokens already handed out.
core::status end_sessions(store::connection& c, std::string_view user_id, std::string_view keep,
                          std::int64_t now_ms) {
  const store::value kept = keep.empty() ? store::value{} : store::value{std::string(keep)};
  // Removed rather than marked used: one presented again is then unknown, not a replay that
  // would end the kept session too.
  auto removed = c.execute(
      "DELETE FROM refresh_tokens WHERE user_id = ?1 AND (?2 IS NULL OR session_id IS NOT ?2)",
      {std::string(user_id), kept});
  if (!removed) return std::move(removed).err();
  // The cutoff does not move back: with 5000 stored and a now_ms of 4000 it stays 5000. The
  // coalesce is needed because max gives NULL if either value is NULL. The kept session is
  // replaced each time.
  auto stamped = c.execute(
      "UPDATE users SET sessions_valid_after = max(coalesce(sessions_valid_after, 0), ?2), "
      "kept_session = ?3 WHERE id = ?1",
      {std::string(user_id), now_ms, kept});
  if (!stamped) return std::move(stamped).err();
  return core::ok_v;
}

// The bound is inclusive, so a cutoff stamped in the same millisecond as since_ms is not missed,
// though a caller may get it twice. Accounts with a NULL cutoff do not match.
core::result<std::vector<std::pair<std::string, session_cutoff>>> cutoffs_since(
    store::connection& c, std::int64_t since_ms) {
  auto r = c.query(
      "SELECT id, sessions_valid_after, kept_session FROM users "
      "WHERE sessions_valid_after >= ?1",
      {since_ms});
  if (!r) return std::move(r).err();
  std::vector<std::pair<std::string, session_cutoff>> out;
  out.reserve(r->data.size());
  for (const auto& row : r->data) {
    const auto* after = std::get_if<std::int64_t>(&row[1]);
    out.emplace_back(text_of(row[0]), session_cutoff{after ? *after : 0, text_of(row[2])});
  }
  return out;
}

}  // namespace veltrano::auth
