/*
 * Checks what a person types for an account: the address is brought to one comparable spelling or
 * refused, and a new password is measured.
 */
#include "auth/credentials.h"

namespace veltrano::auth {

core::result<std::string> normalize_email(std::string_view email) {
  while (!email.empty() && (email.front() == ' ' || email.front() == '\t')) email.remove_prefix(1);
  while (!email.empty() && (email.back() == ' ' || email.back() == '\t')) email.remove_suffix(1);
  core::error bad{400, "validation_failed", "Unable to validate email address: invalid format"};
  if (email.empty() || email.size() > 254) return bad;
  std::string out;
  out.reserve(email.size());
  for (char c : email) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x7f up are refused, so the ASCII-only lower-casing below covers every letter
    // that can get through.
    if (u <= 0x20 || u >= 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"') {
      return bad;
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  auto at = out.find('@');
  // Exactly one '@' with something before it; the domain after it may have no empty label, but
  // needs no dot.
  if (at == 0 || at == std::string::npos || out.find('@', at + 1) != std::string::npos) return bad;
  std::string_view domain = std::string_view(out).substr(at + 1);
  if (domain.empty() || domain.front() == '.' || domain.back() == '.' ||
      domain.find("..") != std::string_view::npos) {
    return bad;
  }
  return out;
}

core::status check_new_password(std::string_view password) {
  // Counted in characters, not bytes, so a short non-ASCII password is not let through.
  size_t chars = 0;
  for (unsigned char c : password) {
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped: three "é" are six bytes but
    // count as 3 and are refused.
    if ((c & 0xc0) != 0x80) ++chars;
  }
  if (chars < min_password_length) {
    return core::error{422, "weak_password", "Password should be at least 6 characters."};
  }
  return core::ok_v;
}

}  // namespace veltrano::auth
