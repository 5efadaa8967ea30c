#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrano::auth {

// Base64url without padding, as JWTs use it.
std::string base64url_encode(std::string_view bytes);
// Strict decoding: only the url-safe alphabet, no padding, no stray bits. nullopt otherwise.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace veltrano::auth
