#pragma once

#include <cstddef>
#include <string_view>

namespace veltrano::core {

// The longest text the server reads as a number (a column value, a count, a header's figure).
// Every number it stores or compares fits in far fewer characters; a longer text is refused
// before any parser sees it, so no numeric text costs more than this to read.
inline constexpr std::size_t max_number_text = 64;

inline bool number_text_length_ok(std::string_view text) {
  return text.size() <= max_number_text;
}

}  // namespace veltrano::core
