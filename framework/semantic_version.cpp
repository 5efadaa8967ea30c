/*
 * Parses version text and writes it back. Parsing peels parts off the right end, first the build
 * metadata and then the pre-release, until a core of three dotted numbers is left. A malformed
 * part anywhere yields the same error, which quotes the whole input.
 */
#include "framework/semantic_version.h"

#include <cctype>
#include <limits>

namespace veltrano::framework {

namespace {

// Refuses empty text, leading zeros such as "01" and values beyond 64 bits, while "0" alone
// passes. The output is written only on success.
bool parse_number(std::string_view digits, std::uint64_t& out) {
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, because unsigned arithmetic would wrap around silently.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty.
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t length = 0;
  for (char c : text) {
    if (c == '.') {
      if (length == 0) return false;
      length = 0;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
      ++length;
    } else {
      return false;
    }
  }
  // A final dot resets the length to 0, so "rc." fails here.
  return length > 0;
}

}  // namespace

std::string SemanticVersion::text() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + pre_release;
  if (!build_metadata.empty()) out += "+" + build_metadata;
  return out;
}

Expected<SemanticVersion> parse_semantic_version(std::string_view text) {
  const Error invalid{"invalid semantic version: \"" + std::string(text) + "\""};
  SemanticVersion version;
  std::string_view core = text;
  // The "+" is split off first because metadata may contain "-": "1.0.0+a-b" has no pre-release.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build_metadata = std::string(core.substr(plus + 1));
    if (!valid_identifiers(version.build_metadata)) return invalid;
    core = core.substr(0, plus);
  }
  // The first "-" starts the pre-release, so later ones belong to it: "1.0.0-a-b" gives "a-b".
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    if (!valid_identifiers(version.pre_release)) return invalid;
    core = core.substr(0, dash);
  }
  const auto first_dot = core.find('.');
  if (first_dot == std::string_view::npos) return invalid;
  const auto second_dot = core.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) return invalid;
  if (!parse_number(core.substr(0, first_dot), version.major) ||
      !parse_number(core.substr(first_dot + 1, second_dot - first_dot - 1), version.minor) ||
      !parse_number(core.substr(second_dot + 1), version.patch)) {
    return invalid;
  }
  return version;
}

}  // namespace veltrano::framework
