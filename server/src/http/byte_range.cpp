/*
 * Turns a Range header and a body size into inclusive offsets. What it cannot read falls back to
 * the default, `whole`, while a well-formed range that selects no byte is `unsatisfiable`.
 */
#include "http/byte_range.h"

#include <charconv>
#include <optional>

#include "core/number_text.h"

namespace veltrano::http {
namespace {

// All of `s` must be digits: a sign, a space, trailing text or a value past 64 bits gives nullopt.
std::optional<std::uint64_t> number(std::string_view s) {
  if (s.empty() || !core::number_text_length_ok(s)) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

byte_range parse_byte_range(std::string_view header, std::uint64_t size) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return {};
  std::string_view spec = header.substr(kUnit.size());
  while (!spec.empty() && spec.front() == ' ') spec.remove_prefix(1);
  while (!spec.empty() && spec.back() == ' ') spec.remove_suffix(1);
  if (spec.find(',') != std::string_view::npos) return {};
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  auto from = spec.substr(0, dash), to = spec.substr(dash + 1);

  if (from.empty()) {
    // "-N": the last N bytes.
    auto n = number(to);
    if (!n) return {};
    if (*n == 0 || size == 0) return {byte_range::unsatisfiable};
    // Of 1000 bytes, "-200" gives 800 to 999; "-5000" is cut to 0 to 999.
    const std::uint64_t len = *n < size ? *n : size;
    return {byte_range::part, size - len, size - 1};
  }
  auto first = number(from);
  if (!first) return {};
  // With no end given the range runs to the last byte. An empty body is kept from wrapping below
  // zero here and is unsatisfiable below.
  std::uint64_t last = size ? size - 1 : 0;
  if (!to.empty()) {
    auto l = number(to);
    if (!l || *l < *first) return {};
    if (*l < last) last = *l;
  }
  if (*first >= size) return {byte_range::unsatisfiable};
  return {byte_range::part, *first, last};
}

}  // namespace veltrano::http
