#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrano::auth {

// Argon2id (libsodium crypto_pwhash_str) at opslimit 2 and memlimit 19 MiB, one lane:
// the OWASP baseline. The result is the self-describing "$argon2id$..." string.
core::result<std::string> hash_password(std::string_view password);
// True when `password` matches `stored`; false for a wrong password or a malformed hash.
bool verify_password(std::string_view stored, std::string_view password);

}  // namespace veltrano::auth
