/*
 * Hashes new passwords and checks given ones through libsodium, which both functions make ready
 * before use.
 */
#include "auth/password_hash.h"

#include <sodium.h>

#include "auth/sodium_init.h"

namespace veltrano::auth {
namespace {

constexpr unsigned long long ops_limit = 2;
constexpr size_t mem_limit = 19u * 1024u * 1024u;

}  // namespace

core::result<std::string> hash_password(std::string_view password) {
  ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops_limit, mem_limit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return core::internal("password hashing ran out of memory");
  }
  return std::string(out);
}

bool verify_password(std::string_view stored, std::string_view password) {
  ensure_sodium();
  // libsodium wants a NUL-terminated copy of the stored string.
  std::string hash(stored);
  // Salt and cost are read from the stored string, so changing the limits above affects new hashes
  // only and older ones still verify.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace veltrano::auth
