/*
 * Remembers which client addresses an account has signed in from and answers whether a given one
 * is among them. Writing and reading go through the same digest of user id and address, so a
 * lookup finds a row only for that exact pair. Store errors are passed on to the caller.
 */
#include "auth/known_addresses.h"

#include "auth/account_store.h"
#include "auth/credentials.h"
#include "auth/crypto.h"
#include "auth/time_text.h"

namespace veltrano::auth {
namespace {

constexpr std::int64_t kept_for_seconds = 183 * 24 * 3600;

// The newline marks where the id ends; without it, id "a" with client "bc" and id "ab" with client
// "c" would share a digest.
std::string key_of(std::string_view user_id, std::string_view client) {
  return sha256_hex(std::string(user_id) + '\n' + std::string(client));
}

}  // namespace

core::result<bool> signed_in_from(store::connection& c, std::string_view user_id,
                                  std::string_view client) {
  auto r = c.query("SELECT 1 FROM sign_in_addresses WHERE key_hash = ?1 AND user_id = ?2",
                   {key_of(user_id, client), std::string(user_id)});
  if (!r) return std::move(r).err();
  return !r->data.empty();
}

core::result<std::optional<std::string>> known_account(store::connection& c, std::string_view email,
                                                       std::string_view client) {
  auto address = normalize_email(email);
  // A malformed address reads as unknown, not as an error, just like one without an account below.
  if (!address) return std::optional<std::string>();
  auto user = find_user_by_email(c, *address);
  if (!user) return std::move(user).err();
  if (!*user) return std::optional<std::string>();
  auto known = signed_in_from(c, (*user)->id, client);
  if (!known) return std::move(known).err();
  return *known ? std::optional<std::string>((*user)->id) : std::nullopt;
}

core::status remember_address(store::connection& c, std::string_view user_id,
                              std::string_view client, std::int64_t now) {
  const std::string at = timestamp_text(now);
  // A repeated sign-in renews last_at on the existing row, which restarts its 183 days.
  auto put = c.execute(
      "INSERT INTO sign_in_addresses (key_hash, user_id, last_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (key_hash) DO UPDATE SET last_at = excluded.last_at",
      {key_of(user_id, client), std::string(user_id), at});
  if (!put) return std::move(put).err();
  // Dates are compared as stored text, so this relies on that form sorting in time order.
  auto lapsed = c.execute("DELETE FROM sign_in_addresses WHERE user_id = ?1 AND last_at < ?2",
                          {std::string(user_id), timestamp_text(now - kept_for_seconds)});
  if (!lapsed) return std::move(lapsed).err();
  return core::ok_v;
}

}  // namespace veltrano::auth
