/*
 * Parses a subscription entry into a change_spec and checks it against a user's scope. The two
 * steps are separate: parsing needs only the schema and settles whether the entry makes sense,
 * while check_reach needs the scope and settles whether this user may ask for it. They meet in
 * names_clinic, which parsing derives from the table's rule and the filtered column.
 */
#include "realtime/change_spec.h"

#include <algorithm>

#include "catalog/value_codec.h"
#include "rules/row_rules.h"

namespace veltrano::realtime {

namespace {

core::error refused(std::string message) {
  return core::bad_request(std::move(message));
}

bool clinic_filed(const catalog::table& t) {
  using catalog::rule_kind;
  return t.rule.kind == rule_kind::clinic || t.rule.kind == rule_kind::root_clinic ||
         t.rule.kind == rule_kind::service;
}

}  // namespace

// Matching is exact and case-sensitive; "*" is expanded into the three flags while parsing, so it
// is not an event name here.
bool change_spec::wants(std::string_view event) const {
  return (event == "INSERT" && insert) || (event == "UPDATE" && update) ||
         (event == "DELETE" && remove);
}

core::result<change_spec> parse_change_spec(const nlohmann::json& entry,
                                            const catalog::catalog& schema) {
  if (!entry.is_object()) return refused("Each change must be an object.");
  change_spec spec;
  const auto event = entry.value("event", nlohmann::json("*"));
  if (event == "*") {
    spec.insert = spec.update = spec.remove = true;
  } else if (event == "INSERT") {
    spec.insert = true;
  } else if (event == "UPDATE") {
    spec.update = true;
  } else if (event == "DELETE") {
    spec.remove = true;
  } else {
    return refused("event must be INSERT, UPDATE, DELETE or *.");
  }
  const auto schema_name = entry.value("schema", nlohmann::json("public"));
  if (schema_name != "public") return refused("Only the public schema has changes.");
  const auto table = entry.value("table", nlohmann::json());
  if (!table.is_string()) return refused("Each change must name a table.");
  // The spec keeps plain pointers to the table and column found through the schema, so the schema
  // must outlive it.
  spec.table = schema.find(table.get<std::string>());
  if (!spec.table || !spec.table->published) {
    return refused("Changes of table \"" + table.get<std::string>() + "\" are not published.");
  }

  const auto filter = entry.value("filter", nlohmann::json());
  // With no filter the spec is complete: names_clinic stays false and check_reach will ask only
  // for a sign-in.
  if (filter.is_null()) return spec;
  if (!filter.is_string()) return refused("filter must be text of the form column=eq.value.");
  const std::string text = filter.get<std::string>();
  const auto eq = text.find("=eq.");
  if (eq == std::string::npos || eq == 0) {
    return refused("filter must be text of the form column=eq.value.");
  }
  const std::string column_name = text.substr(0, eq);
  const catalog::column* col = spec.table->find(column_name);
  if (!col || !rules::column_filterable(*spec.table, *col)) {
    return refused("column \"" + column_name + "\" of relation \"" + spec.table->name +
                   "\" cannot filter changes.");
  }
  // Skips the four characters of "=eq."; "name=eq." therefore hands the codec an empty value, and
  // the codec decides whether the column takes it.
  auto value = catalog::encode_filter_value(*col, std::string_view(text).substr(eq + 4));
  if (!value) return refused(value.err().message);
  spec.filter = change_filter{col, std::move(value).value()};
  spec.names_clinic = clinic_filed(*spec.table) && col->name == spec.table->rule.column;
  return spec;
}

core::status check_reach(const change_spec& spec, const rules::scope& s) {
  if (!s.signed_in()) return core::unauthorized("Sign in to receive changes.");
  if (!spec.names_clinic) return core::ok_v;
  const auto* id = std::get_if<std::string>(&spec.filter->value);
  // A root_clinic table is checked against its own, separate list of clinics; the other
  // clinic-filed kinds go by membership.
  const auto& visible = spec.table->rule.kind == catalog::rule_kind::root_clinic
                            ? s.root_visible_clinics
                            : s.member_clinics;
  if (!id || std::find(visible.begin(), visible.end(), *id) == visible.end()) {
    return core::forbidden("You cannot receive changes of that clinic.");
  }
  return core::ok_v;
}

}  // namespace veltrano::realtime
