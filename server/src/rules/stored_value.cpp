/*
 * Reads store::value cells by the type they hold, without converting: text held in a cell is never
 * truthy, and a number has no text.
 */
#include "rules/stored_value.h"

#include <cctype>

namespace veltrano::rules {

std::optional<std::string> text_of(const store::value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return std::nullopt;
}

std::string text_or_empty(const store::value& v) {
  return text_of(v).value_or(std::string());
}

bool truthy(const store::value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
  if (const auto* d = std::get_if<double>(&v)) return *d != 0;
  return false;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace veltrano::rules
