#include "functions/six_digit_code.h"

#include <cstdint>
#include <cstdio>

#include "auth/crypto.h"

namespace veltrano::functions {

std::string make_six_digit_code() {
  // Rejection sampling below the largest multiple of 10^6 that fits, so no code is likelier.
  constexpr std::uint32_t bound = 4294000000u;
  std::uint32_t n = 0;
  do {
    std::string b = auth::random_bytes(4);
    n = 0;
    for (unsigned char c : b) n = (n << 8) | c;
  } while (n >= bound);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06u", static_cast<unsigned>(n % 1000000u));
  return buf;
}

std::string code_digest(std::string_view key, std::string_view code) {
  return auth::to_hex(auth::hmac_sha256(key, code));
}

bool is_six_digits(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace veltrano::functions
