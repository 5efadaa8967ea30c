#include "realtime/row_check.h"

#include "catalog/value_codec.h"
#include "rules/row_rules.h"

namespace veltrano::realtime {

namespace {

constexpr std::string_view alias = "r";

// SELECT <masked columns> FROM (SELECT ? AS "c1", ...) AS r, with the row's values bound.
core::result<rules::predicate> projection_of(const catalog::table& t, const rules::scope& s,
                                             const nlohmann::json& row) {
  rules::predicate q{"SELECT ", {}};
  std::string values = "SELECT ";
  // The values stand after the projections in the text, so they are bound after theirs.
  std::vector<store::value> value_params;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const auto& c = t.columns[i];
    const std::string sep = i == 0 ? "" : ", ";
    auto projected = rules::column_projection(t, c, s, alias);
    if (projected) {
      q.sql += sep + projected->sql;
      for (auto& v : projected->params) q.params.push_back(std::move(v));
    } else {
      q.sql += sep + std::string(alias) + "." + "\"" + c.name + "\"";
    }
    values += sep + "? AS \"" + c.name + "\"";
    const auto it = row.find(c.name);
    if (it == row.end() || it->is_null()) {
      value_params.emplace_back(std::monostate{});
      continue;
    }
    auto v = catalog::encode_value(c, *it);
    if (!v) return core::internal("change of " + t.name + ": " + v.err().message);
    value_params.push_back(std::move(v).value());
  }
  q.sql += " FROM (" + values + ") AS " + std::string(alias);
  q.params.insert(q.params.end(), value_params.begin(), value_params.end());
  return q;
}

nlohmann::json decode_row(const catalog::table& t, const std::vector<store::value>& cells) {
  auto out = nlohmann::json::object();
  for (std::size_t i = 0; i < t.columns.size() && i < cells.size(); ++i) {
    out[t.columns[i].name] = catalog::decode_value(t.columns[i].type, cells[i]);
  }
  return out;
}

}  // namespace

core::result<std::optional<nlohmann::json>> visible_row(store::connection& conn,
                                                        const change_request& request,
                                                        const rules::scope& s,
                                                        const nlohmann::json& row) {
  const catalog::table& t = *request.table;
  auto q = projection_of(t, s, row);
  if (!q) return std::move(q).err();
  auto rule = rules::row_predicate(t, rules::operation::read, s, alias, request.names_clinic);
  if (!rule) return std::move(rule).err();
  q->sql += " WHERE (" + rule->sql + ")";
  q->params.insert(q->params.end(), rule->params.begin(), rule->params.end());
  if (request.filter) {
    q->sql +=
        std::string(" AND ") + std::string(alias) + ".\"" + request.filter->column->name + "\" = ?";
    q->params.push_back(request.filter->value);
  }
  auto found = conn.query(q->sql, q->params);
  if (!found) return std::move(found).err();
  if (found->data.empty()) return std::optional<nlohmann::json>();
  return std::optional<nlohmann::json>(decode_row(t, found->data[0]));
}

core::result<nlohmann::json> masked_row(store::connection& conn, const catalog::table& t,
                                        const rules::scope& s, const nlohmann::json& row) {
  auto q = projection_of(t, s, row);
  if (!q) return std::move(q).err();
  auto found = conn.query(q->sql, q->params);
  if (!found) return std::move(found).err();
  if (found->data.empty()) return core::internal("change of " + t.name + ": no projected row");
  return decode_row(t, found->data[0]);
}

}  // namespace veltrano::realtime
