#pragma once

#include <string>
#include <string_view>

namespace veltrano::functions {

// A uniformly random six-digit code, leading zeros kept.
std::string make_six_digit_code();
// The stored form of a code: lower-case hex HMAC-SHA-256 of its text under `key`.
std::string code_digest(std::string_view key, std::string_view code);
// True for exactly six ASCII digits.
bool is_six_digits(std::string_view text);

}  // namespace veltrano::functions
