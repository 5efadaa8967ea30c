#include "rest/json_text.h"

#include <cstdint>
#include <cstring>

namespace veltrano::rest {

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

// Whether any of the eight bytes in `w` is a quote, a backslash or a control character.
bool needs_escape(std::uint64_t w) {
  const std::uint64_t quote = w ^ (ones * '"');
  const std::uint64_t backslash = w ^ (ones * '\\');
  // (x - ones) & ~x & highs is non-zero exactly when some byte of x is zero; bytes below 0x20
  // are found the same way on w - 0x20 per byte, for bytes without their high bit.
  const std::uint64_t zero_q = (quote - ones) & ~quote;
  const std::uint64_t zero_b = (backslash - ones) & ~backslash;
  const std::uint64_t control = (w - ones * 0x20) & ~w;
  return ((zero_q | zero_b | control) & highs) != 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  // The control characters with a one-letter escape.
  static constexpr char short_escapes[0x20] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};
  out.push_back('"');
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Most text needs no escape: skip it eight bytes at a time.
    while (i + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (needs_escape(w)) break;
      i += 8;
    }
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    out.push_back('\\');
    if (c == '"' || c == '\\') {
      out.push_back(static_cast<char>(c));
    } else if (short_escapes[c] != 0) {
      out.push_back(short_escapes[c]);
    } else {
      out += "u00";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0x0f]);
    }
  }
  out.append(s.data() + plain, s.size() - plain);
  out.push_back('"');
}

}  // namespace veltrano::rest
