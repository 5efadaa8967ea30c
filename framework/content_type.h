#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veltrano::framework {

// The media type for a body served under the given path: by the path's extension, and by the
// body's first bytes when the extension names no known type.
std::string content_type_for(std::string_view path, std::span<const std::uint8_t> body);

}  // namespace veltrano::framework
