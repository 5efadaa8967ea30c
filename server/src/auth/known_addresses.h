#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::auth {

// The client addresses an account has signed in from (table sign_in_addresses): a sign-in from
// one of them is the member's own. Only a digest of account and address is kept, and a row
// lapses when the account has not signed in from there for half a year.

// Whether `user_id` has signed in from `client` before.
core::result<bool> signed_in_from(store::connection& c, std::string_view user_id,
                                  std::string_view client);
// The account of `email` (as typed: normalised here) when it has signed in from `client`
// before; one indexed read each, no password hash.
core::result<std::optional<std::string>> known_account(store::connection& c, std::string_view email,
                                                       std::string_view client);
// Notes a sign-in of `user_id` from `client` at `now` (Unix seconds), in the caller's write,
// and forgets the account's addresses that have lapsed.
core::status remember_address(store::connection& c, std::string_view user_id,
                              std::string_view client, std::int64_t now);

}  // namespace veltrano::auth
