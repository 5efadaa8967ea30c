#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace veltrano::core {

// The number of code points of `s`, or nullopt when `s` is not well-formed UTF-8 (an
// overlong form, a surrogate, a code point past U+10FFFF or a cut sequence).
std::optional<std::size_t> utf8_code_points(std::string_view s);

}  // namespace veltrano::core
