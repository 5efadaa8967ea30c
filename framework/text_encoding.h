#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veltrano::framework {

bool is_valid_utf8(std::span<const std::uint8_t> bytes);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string to_utf8_replacing_invalid(std::string_view bytes);

// Decodes %XX escapes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace veltrano::framework
