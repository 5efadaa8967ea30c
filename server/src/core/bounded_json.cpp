/*
 * Measures nesting in a flat scan before handing text to the recursive-value parser, so over-deep
 * input is refused before any tree is built.
 */
#include "core/bounded_json.h"

#include <string>

#include "core/error.h"

namespace veltrano::core {

bool json_depth_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so the quote in \" does not end the string and expose later
      // brackets to the count.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[" passes and the third "[" fails. Unmatched closers are ignored,
      // which keeps the unsigned depth from wrapping; the parser rejects them later.
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

result<nlohmann::json> parse_json(std::string_view text, std::string_view invalid_message) {
  if (!json_depth_within(text))
    return bad_request(
        "The JSON is nested more than " + std::to_string(max_json_depth) + " levels deep.",
        "PGRST102");
  // The false turns exceptions off: bad input yields a discarded value.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return bad_request(std::string(invalid_message), "PGRST102");
  return parsed;
}

nlohmann::json parse_json_or_discarded(std::string_view text) {
  if (!json_depth_within(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace veltrano::core
