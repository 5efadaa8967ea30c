#include "auth/account_store.h"

#include <variant>

namespace veltrano::auth {
namespace {

std::string text_of(const store::value& v) {
  if (auto s = std::get_if<std::string>(&v)) return *s;
  return {};
}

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
  const char* select;
  const char* mark_used;
  const char* revoke;
};

const token_sql& sql_for(token_kind kind) {
  static const token_sql refresh{
      "INSERT INTO refresh_tokens (token_hash, user_id, expires_at) VALUES (?1, ?2, ?3)",
      "SELECT user_id, expires_at, used_at FROM refresh_tokens WHERE token_hash = ?1",
      "UPDATE refresh_tokens SET used_at = ?2 WHERE token_hash = ?1 AND used_at IS NULL",
      "UPDATE refresh_tokens SET used_at = ?2 WHERE user_id = ?1 AND used_at IS NULL"};
  static const token_sql recovery{
      "INSERT INTO recovery_tokens (token_hash, user_id, expires_at) VALUES (?1, ?2, ?3)",
      "SELECT user_id, expires_at, used_at FROM recovery_tokens WHERE token_hash = ?1",
      "UPDATE recovery_tokens SET used_at = ?2 WHERE token_hash = ?1 AND used_at IS NULL",
      "UPDATE recovery_tokens SET used_at = ?2 WHERE user_id = ?1 AND used_at IS NULL"};
  return kind == token_kind::refresh ? refresh : recovery;
}

constexpr const char* user_columns =
    "SELECT id, email, password_hash, user_metadata, created_at FROM users ";

}  // namespace

core::result<std::optional<user_record>> find_user_by_email(store::connection& c,
                                                            std::string_view email) {
  return one_user(c.query(std::string(user_columns) + "WHERE email = ?1", {std::string(email)}));
}

core::result<std::optional<user_record>> find_user_by_id(store::connection& c,
                                                         std::string_view id) {
  return one_user(c.query(std::string(user_columns) + "WHERE id = ?1", {std::string(id)}));
}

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
  if (*r != 1) return core::unauthorized("User not found.");
  return core::ok_v;
}

core::status insert_token(store::connection& c, token_kind kind, std::string_view token_hash,
                          std::string_view user_id, std::string_view expires_at) {
  auto r = c.execute(sql_for(kind).insert,
                     {std::string(token_hash), std::string(user_id), std::string(expires_at)});
  if (!r) return std::move(r).err();
  return core::ok_v;
}

core::result<consumed_token> consume_token(store::connection& c, token_kind kind,
                                           std::string_view token_hash, std::string_view now) {
  const token_sql& sql = sql_for(kind);
  auto r = c.query(sql.select, {std::string(token_hash)});
  if (!r) return std::move(r).err();
  consumed_token out;
  if (r->data.empty()) return out;
  const auto& row = r->data.front();
  out.user_id = text_of(row[0]);
  if (!std::holds_alternative<std::monostate>(row[2])) {
    out.outcome = consumed_token::state::already_used;
    return out;
  }
  if (text_of(row[1]) <= now) {
    out.outcome = consumed_token::state::expired;
    return out;
  }
  auto changed = c.execute(sql.mark_used, {std::string(token_hash), std::string(now)});
  if (!changed) return std::move(changed).err();
  out.outcome = *changed == 1 ? consumed_token::state::ok : consumed_token::state::already_used;
  return out;
}

core::status revoke_tokens(store::connection& c, token_kind kind, std::string_view user_id,
                           std::string_view now) {
  auto r = c.execute(sql_for(kind).revoke, {std::string(user_id), std::string(now)});
  if (!r) return std::move(r).err();
  return core::ok_v;
}

}  // namespace veltrano::auth
