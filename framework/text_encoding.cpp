/*
 * Validates and repairs UTF-8 and decodes percent escapes. Both UTF-8 functions walk the text with
 * valid_sequence_length, which measures one sequence at a time; one stops at the first bad byte
 * and the other replaces it and goes on. Percent decoding works on bytes and may produce invalid
 * UTF-8, so a caller that needs text must check or repair its result afterwards.
 */
#include "framework/text_encoding.h"

namespace veltrano::framework {

namespace {

// Length of the valid UTF-8 sequence at the start of the bytes, or 0 when it is invalid.
std::size_t valid_sequence_length(std::string_view bytes) {
  // Reading the lead byte requires a non-empty view; both callers test for that first.
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  // 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII characters.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // The narrowed second byte shuts out overlong forms (after e0 and f0), surrogates (after ed)
    // and values above U+10FFFF (after f4).
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xbf) return 0;
  }
  return length;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty()) {
    const std::size_t length = valid_sequence_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string to_utf8_replacing_invalid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = valid_sequence_length(bytes);
    if (length == 0) {
      out += "\xef\xbf\xbd";
      // Skips a single byte, so a valid character right after a bad one is kept: "ok", ff, "end"
      // loses only the ff.
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Together with the loop's own step this passes the whole escape, so decoded output is not
        // decoded again: "%2520" becomes "%20".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace veltrano::framework
