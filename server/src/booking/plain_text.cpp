/*
 * Trims, measures, converts and checks short texts byte by byte, keeping no state between calls.
 */
#include "booking/plain_text.h"

#include <cctype>

namespace veltrano::booking {

// The result is a view into the caller's text and must not outlive it.
std::string_view trim_spaces(std::string_view s) {
  const char* spaces = " \t\r\n\f\v";
  const auto first = s.find_first_not_of(spaces);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(spaces) - first + 1);
}

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    // Bytes of the form 10xxxxxx continue a character, so "é", two bytes, counts once.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  // toupper is undefined for most negative values, which a plain char above 127 can be, hence the
  // cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool ten_digits(std::string_view s) {
  if (s.size() != 10) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string canonical_uuid(std::string_view s) {
  if (s.size() != 36) return {};
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The positions follow from the groups: 8, then 8 + 1 + 4 = 13, then 18 and 23.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash) {
      if (out[i] != '-') return {};
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(out[i]))) return {};
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  }
  return out;
}

}  // namespace veltrano::booking
