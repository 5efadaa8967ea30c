#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.h"

namespace veltrano::core {

// The deepest nesting of arrays and objects the server accepts in any JSON it parses. Stored
// documents stay far below it (a tooth chart is about five levels); the limit keeps every
// recursive walk of a parsed value (copying, dumping, comparing) within the stack.
inline constexpr std::size_t max_json_depth = 64;

// Whether `text` nests arrays and objects at most `limit` levels deep; one pass over the
// bytes, brackets inside strings ignored, without parsing.
bool json_depth_within(std::string_view text, std::size_t limit = max_json_depth);

// `text` parsed, or 400 PGRST102: "The JSON is nested more than 64 levels deep." when too
// deep, `invalid_message` when it is not JSON. The depth is checked before parsing.
result<nlohmann::json> parse_json(std::string_view text,
                                  std::string_view invalid_message = "The body is not valid JSON.");

// `text` parsed, or a discarded value when it is not JSON or nests too deeply.
nlohmann::json parse_json_or_discarded(std::string_view text);

}  // namespace veltrano::core
