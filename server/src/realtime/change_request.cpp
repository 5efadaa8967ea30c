/*
 * Turns one JSON subscription entry into a checked change_request, then decides whether a given
 * scope may hold it. Parsing stops at the first failure and resolves the table before the filter,
 * because the filter's column is looked up on that table. names_clinic, worked out last, is what
 * check_reach goes by: without it, a signed-in user passes with no clinic compared.
 */
#include "realtime/change_request.h"

#include <algorithm>

#include "catalog/value_codec.h"
#include "rules/row_rules.h"

namespace veltrano::realtime {

namespace {

core::error refused(std::string message) {
  return core::bad_request(std::move(message));
}

// Picks the rule kinds whose rule column holds a clinic id in the row itself; for other kinds,
// such as a row filed through a parent, a filter on that column must not count as naming a clinic.
bool clinic_filed(const catalog::table& t) {
  using catalog::rule_kind;
  return t.rule.kind == rule_kind::clinic || t.rule.kind == rule_kind::root_clinic ||
         t.rule.kind == rule_kind::service;
}

}  // namespace

bool change_request::wants(std::string_view event) const {
  return (event == "INSERT" && insert) || (event == "UPDATE" && update) ||
         (event == "DELETE" && remove);
}

core::result<change_request> parse_change_request(const nlohmann::json& entry,
                                                  const catalog::catalog& schema) {
  if (!entry.is_object()) return refused("Each change must be an object.");
  change_request request;
  // A missing event means all three kinds, but an explicit null matches no branch and is refused,
  // unlike a null filter.
  const auto event = entry.value("event", nlohmann::json("*"));
  if (event == "*") {
    request.insert = request.update = request.remove = true;
  } else if (event == "INSERT") {
    request.insert = true;
  } else if (event == "UPDATE") {
    request.update = true;
  } else if (event == "DELETE") {
    request.remove = true;
  } else {
    return refused("event must be INSERT, UPDATE, DELETE or *.");
  }
  const auto schema_name = entry.value("schema", nlohmann::json("public"));
  if (schema_name != "public") return refused("Only the public schema has changes.");
  const auto table = entry.value("table", nlohmann::json());
  if (!table.is_string()) return refused("Each change must name a table.");
  request.table = schema.find(table.get<std::string>());
  if (!request.table || !request.table->published) {
    return refused("Changes of table \"" + table.get<std::string>() + "\" are not published.");
  }

  const auto filter = entry.value("filter", nlohmann::json());
  if (filter.is_null()) return request;
  if (!filter.is_string()) return refused("filter must be text of the form column=eq.value.");
  const std::string text = filter.get<std::string>();
  // The first "=eq." splits the text, so "name=eq.a=eq.b" gives column "name" and value "a=eq.b";
  // a match at position 0 would leave no column name.
  const auto eq = text.find("=eq.");
  if (eq == std::string::npos || eq == 0) {
    return refused("filter must be text of the form column=eq.value.");
  }
  const std::string column_name = text.substr(0, eq);
  const catalog::column* col = request.table->find(column_name);
  if (!col || !rules::column_filterable(*request.table, *col)) {
    return refused("column \"" + column_name + "\" of relation \"" + request.table->name +
                   "\" cannot filter changes.");
  }
  auto value = catalog::encode_filter_value(*col, std::string_view(text).substr(eq + 4));
  if (!value) return refused(value.err().message);
  request.filter = change_filter{col, std::move(value).value()};
  request.names_clinic = clinic_filed(*request.table) && col->name == request.table->rule.column;
  return request;
}

core::status check_reach(const change_request& request, const rules::scope& s) {
  if (!s.signed_in()) return core::unauthorized("Sign in to receive changes.");
  if (!request.names_clinic) return core::ok_v;
  // names_clinic is set only after filter, so the optional holds a value here; a filter value that
  // is not text yields null and is refused below.
  const auto* id = std::get_if<std::string>(&request.filter->value);
  const auto& visible = request.table->rule.kind == catalog::rule_kind::root_clinic
                            ? s.root_visible_clinics
                            : s.member_clinics;
  if (!id || std::find(visible.begin(), visible.end(), *id) == visible.end()) {
    return core::forbidden("You cannot receive changes of that clinic.");
  }
  return core::ok_v;
}

}  // namespace veltrano::realtime
