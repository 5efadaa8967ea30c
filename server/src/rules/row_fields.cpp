/*
 * Reads single fields from a JSON row, answering nullopt or false where a key is missing or the
 * type does not fit, and compares one field across two rows.
 */
#include "rules/row_fields.h"

#include "rules/stored_value.h"

namespace veltrano::rules {

bool has_field(const nlohmann::json& row, std::string_view key) {
  return row.is_object() && row.contains(key);
}

// Missing, null and non-string values all give nullopt, while an empty string is returned as such.
std::optional<std::string> field_text(const nlohmann::json& row, std::string_view key) {
  if (!has_field(row, key)) return std::nullopt;
  const auto& v = row.at(std::string(key));
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<std::string> field_id(const nlohmann::json& row, std::string_view key) {
  auto t = field_text(row, key);
  if (!t) return std::nullopt;
  return lower_ascii(*t);
}

bool field_true(const nlohmann::json& row, std::string_view key) {
  if (!has_field(row, key)) return false;
  const auto& v = row.at(std::string(key));
  if (v.is_boolean()) return v.get<bool>();
  // The number 1 counts as true, but the string "true" does not.
  if (v.is_number()) return v.get<double>() != 0;
  return false;
}

namespace {

bool looks_like_uuid(const std::string& s) {
  return s.size() == 36 && s[8] == '-' && s[13] == '-' && s[18] == '-' && s[23] == '-';
}

// Evens out spellings of one value: UUID-shaped strings ignore case, and true equals 1 because
// both become 1.0.
nlohmann::json comparable(const nlohmann::json& v) {
  if (v.is_string() && looks_like_uuid(v.get<std::string>()))
    return lower_ascii(v.get<std::string>());
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_number()) return v.get<double>();
  return v;
}

}  // namespace

bool field_changed(const nlohmann::json& new_row, const nlohmann::json& old_row,
                   std::string_view key) {
  // A key missing from either row counts as unchanged, but null against a number is a change.
  if (!has_field(new_row, key) || !has_field(old_row, key)) return false;
  const std::string k(key);
  return comparable(new_row.at(k)) != comparable(old_row.at(k));
}

}  // namespace veltrano::rules
