/*
 * Walks the text one sequence at a time, taking the length from the lead byte, and gives up at the
 * first malformed sequence.
 */
#include "core/utf8.h"

namespace veltrano::core {

std::optional<std::size_t> utf8_code_points(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 0;
    // Leads C0 and C1 could only start overlong forms. The length check must precede the reads of
    // s[i + k] below.
    if (len == 0 || (len == 2 && c < 0xC2) || i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return std::nullopt;
    if (len == 3) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      // E0 80 would be overlong; ED A0 starts the surrogates.
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return std::nullopt;
    } else if (len == 4) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      if (c > 0xF4 || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return std::nullopt;
    }
    i += len;
    ++n;
  }
  return n;
}

}  // namespace veltrano::core
