#pragma once

#include <string_view>

namespace veltrano::consent {

// The largest signature address kept with a signed form, in bytes.
inline constexpr std::size_t max_signature_bytes = 200 * 1024;

// True for a "data:image/png;base64," address of at most `max_signature_bytes` whose data is
// well-formed base64 of a PNG file.
bool is_png_signature(std::string_view data_url);

}  // namespace veltrano::consent
