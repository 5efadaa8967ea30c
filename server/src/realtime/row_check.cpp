/*
 * Lets the database judge a changed row from bound values: each statement selects from a one-row
 * subselect of placeholders, so the masks, the read rule and the filter run as SQL over that row.
 * visible_row and masked_row both get their text from statement_for and pass it to run, which
 * binds the values and writes the returned cells as JSON. parent_clinic stands apart and queries
 * the stored parent tables. The caches fill on first use without a lock, so calls on one checker
 * must not overlap.
 */
#include "realtime/row_check.h"

#include <algorithm>
#include <charconv>

#include "catalog/value_codec.h"
#include "rules/row_rules.h"

namespace veltrano::realtime {

namespace {

constexpr std::string_view alias = "r";

// One cell as nlohmann::json writes its decoded value; null and the integers of number
// columns, most of a row, without a value built first.
void append_value(std::string& out, catalog::col_type type, const store::value& v) {
  if (std::holds_alternative<std::monostate>(v)) {
    out += "null";
    return;
  }
  const auto* n = std::get_if<std::int64_t>(&v);
  // An integer cell of another column type goes through decode_value, as its JSON form need not be
  // the bare number.
  if (n && (type == catalog::col_type::integer || type == catalog::col_type::numeric ||
            type == catalog::col_type::json)) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
    // out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, *n).ptr;
    out.append(digits, end);
    return;
  }
  out += frame_text(catalog::decode_value(type, v));
}

}  // namespace

std::string frame_text(const nlohmann::json& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const std::vector<row_checker::member>& row_checker::members_of(const catalog::table& t) {
  auto [it, fresh] = members_.try_emplace(&t);
  if (fresh) {
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      it->second.push_back({i, frame_text(t.columns[i].name) + ":"});
    }
    // Sorting moves the keys but keeps each cell's place in the select list: columns id, name,
    // clinic_id give cells 2, 0, 1.
    std::sort(it->second.begin(), it->second.end(), [&](const member& a, const member& b) {
      return t.columns[a.cell].name < t.columns[b.cell].name;
    });
  }
  return it->second;
}

// SELECT <masked columns> FROM (SELECT ? AS "c1", ...) AS r [WHERE (<read rule>) [AND r."f" = ?]]
core::result<const row_checker::statement*> row_checker::statement_for(
    const catalog::table& t, const rules::scope& s, const change_request* request) {
  const catalog::column* filter = request && request->filter ? request->filter->column : nullptr;
  // The filter's column is part of the key but its value is not, so requests that differ only in
  // the value share one text. The last flag keeps masking alone apart from an unfiltered read,
  // which has a WHERE clause.
  key k{&t, &s, request && request->names_clinic, filter, request != nullptr};
  if (auto it = statements_.find(k); it != statements_.end()) return &it->second;

  statement st{"SELECT ", {}, {}};
  std::string values = "SELECT ";
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const auto& c = t.columns[i];
    const std::string_view sep = i == 0 ? "" : ", ";
    st.sql += sep;
    if (auto projected = rules::column_projection(t, c, s, alias)) {
      st.sql += projected->sql;
      for (auto& v : projected->params) st.before.push_back(std::move(v));
    } else {
      st.sql.append(alias).append(".\"").append(c.name).append("\"");
    }
    values.append(sep).append("? AS \"").append(c.name).append("\"");
  }
  st.sql.append(" FROM (").append(values).append(") AS ").append(alias);
  if (request) {
    auto rule = rules::row_predicate(t, rules::operation::read, s, alias, request->names_clinic);
    if (!rule) return std::move(rule).err();
    // The parentheses keep an OR inside the rule from swallowing the filter: (a OR b) AND f, not a
    // OR (b AND f).
    st.sql.append(" WHERE (").append(rule->sql).append(")");
    st.after = std::move(rule->params);
    if (filter) {
      st.sql.append(" AND ").append(alias).append(".\"").append(filter->name).append("\" = ?");
    }
  }
  // Map nodes stay put on later inserts, so the returned pointer holds as long as the checker.
  return &statements_.emplace(std::move(k), std::move(st)).first->second;
}

core::result<std::optional<std::string>> row_checker::run(const statement& st,
                                                          const catalog::table& t,
                                                          const nlohmann::json& row,
                                                          const store::value* filter_value) {
  std::vector<store::value> params;
  params.reserve(st.before.size() + t.columns.size() + st.after.size() + 1);
  // Placeholders bind by position, so this order must follow the text: masks, column values, rule,
  // filter. With 2 mask values, 5 columns, 1 rule value and a filter, the filter is the ninth.
  params.insert(params.end(), st.before.begin(), st.before.end());
  for (const auto& c : t.columns) {
    const auto it = row.find(c.name);
    // A missing member still binds a null, or every later value would shift by one placeholder.
    if (it == row.end() || it->is_null()) {
      params.emplace_back(std::monostate{});
      continue;
    }
    auto v = catalog::encode_value(c, *it);
    if (!v) return core::internal("change of " + t.name + ": " + v.err().message);
    params.push_back(std::move(v).value());
  }
  params.insert(params.end(), st.after.begin(), st.after.end());
  if (filter_value) params.push_back(*filter_value);
  auto found = conn_.query(st.sql, params);
  if (!found) return std::move(found).err();
  // The subselect yields exactly one row, so an empty result means the WHERE clause turned it
  // down.
  if (found->data.empty()) return std::optional<std::string>();
  const auto& cells = found->data[0];
  std::string text = "{";
  for (const member& m : members_of(t)) {
    if (m.cell >= cells.size()) continue;
    if (text.size() > 1) text += ',';
    text += m.key;
    append_value(text, t.columns[m.cell].type, cells[m.cell]);
  }
  text += '}';
  return std::optional<std::string>(std::move(text));
}

core::result<std::optional<std::string>> row_checker::visible_row(const change_request& request,
                                                                  const rules::scope& s,
                                                                  const nlohmann::json& row) {
  auto st = statement_for(*request.table, s, &request);
  if (!st) return std::move(st).err();
  return run(**st, *request.table, row, request.filter ? &request.filter->value : nullptr);
}

core::result<std::string> row_checker::masked_row(const catalog::table& t, const rules::scope& s,
                                                  const nlohmann::json& row) {
  auto st = statement_for(t, s, nullptr);
  if (!st) return std::move(st).err();
  auto found = run(**st, t, row, nullptr);
  if (!found) return std::move(found).err();
  // With no WHERE clause the row must come back, so its absence is an error here and not a hidden
  // row.
  if (!*found) return core::internal("change of " + t.name + ": no projected row");
  return std::move(**found);
}

core::result<std::optional<std::string>> row_checker::parent_clinic(const catalog::catalog& schema,
                                                                    const catalog::table& t,
                                                                    const catalog::table& filed,
                                                                    const nlohmann::json& row) {
  const catalog::table* child = &t;
  const catalog::column* via = t.find(t.rule.column);
  const auto it = via ? row.find(via->name) : row.end();
  if (it == row.end() || it->is_null()) return std::optional<std::string>();
  auto key = catalog::encode_value(*via, *it);
  if (!key) return std::optional<std::string>();
  store::value value = std::move(key).value();
  // Each turn reads the parent's own rule column, the key for the next turn. From t through p to
  // `filed` that is two queries, the last giving the clinic; when t is `filed`, none runs. The
  // test compares addresses, so `filed` must come from the same schema.
  while (child != &filed) {
    const catalog::table* parent = schema.find(child->rule.parent_table);
    if (!parent) return core::internal("rules: bad parent table for " + child->name);
    std::string ref_column = "id";
    for (const auto& fk : child->fks)
      if (fk.column == child->rule.column) ref_column = fk.ref_column;
    auto found = conn_.query("SELECT \"" + parent->rule.column + "\" FROM \"" + parent->name +
                                 "\" WHERE \"" + ref_column + "\" = ?",
                             {value});
    if (!found) return std::move(found).err();
    if (found->data.empty() || found->data[0].empty()) return std::optional<std::string>();
    value = found->data[0][0];
    child = parent;
  }
  const auto* clinic = std::get_if<std::string>(&value);
  // A null or a value that is not text gives no clinic.
  return clinic ? std::optional<std::string>(*clinic) : std::optional<std::string>();
}

}  // namespace veltrano::realtime
