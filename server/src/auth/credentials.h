#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrano::auth {

// Shortest password the server accepts; the sign-up form asks for the same.
inline constexpr size_t min_password_length = 6;

// The address as stored and compared: trimmed and lower-cased. Refuses anything that is not
// local@domain in printable ASCII without blanks, at most 254 characters (400,
// "validation_failed").
core::result<std::string> normalize_email(std::string_view email);
// A new password: at least min_password_length characters (422, "weak_password").
core::status check_new_password(std::string_view password);

}  // namespace veltrano::auth
