#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrano::booking {

// Small text rules of the public procedures' arguments.
std::string_view trim_spaces(std::string_view s);  // ASCII white space at both ends
std::size_t utf8_length(std::string_view s);       // characters, not bytes
std::string upper_ascii(std::string_view s);
bool ten_digits(std::string_view s);
// The canonical lower-case 8-4-4-4-12 form of a uuid text, else empty.
std::string canonical_uuid(std::string_view s);

}  // namespace veltrano::booking
