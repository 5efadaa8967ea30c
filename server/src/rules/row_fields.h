#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::rules {

// Reading the JSON rows a write carries or returns. Ids compare lower-cased, since the
// client may send uuids in any case.

bool has_field(const nlohmann::json& row, std::string_view key);
// The field's text, lower-cased (ids); nullopt when absent, null or not a string.
std::optional<std::string> field_id(const nlohmann::json& row, std::string_view key);
// The field's text as sent; nullopt when absent, null or not a string.
std::optional<std::string> field_text(const nlohmann::json& row, std::string_view key);
// true, or a non-zero number (booleans as stored).
bool field_true(const nlohmann::json& row, std::string_view key);
// Whether `key` differs between the two rows; false when either lacks it. Uuids compare
// ignoring case, booleans as 1/true.
bool field_changed(const nlohmann::json& new_row, const nlohmann::json& old_row,
                   std::string_view key);

}  // namespace veltrano::rules
