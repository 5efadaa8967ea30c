#include "rules/parent_lookup.h"

#include "rules/row_rules.h"

namespace veltrano::rules {

core::result<std::optional<std::vector<store::value>>> writable_row(
    store::connection& conn, const scope& s, std::string_view table, std::string_view id,
    const std::vector<std::string>& columns) {
  if (s.schema == nullptr) return core::internal("rules: scope without a catalog");
  const catalog::table* t = s.schema->find(table);
  if (t == nullptr) return core::internal("rules: unknown table " + std::string(table));
  auto pred = row_predicate(*t, operation::update, s, "\"p\"", true);
  if (!pred.ok()) return pred.err();

  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i)
    sql += (i == 0 ? "\"p\".\"" : ", \"p\".\"") + columns[i] + "\"";
  if (columns.empty()) sql += "1";
  sql += " FROM \"" + t->name + "\" AS \"p\" WHERE \"p\".\"id\" = ? AND (" + pred->sql + ")";
  std::vector<store::value> params{std::string(id)};
  params.insert(params.end(), pred->params.begin(), pred->params.end());

  auto r = conn.query(sql, params);
  if (!r.ok()) return r.err();
  if (r->data.empty()) return std::optional<std::vector<store::value>>();
  return std::optional<std::vector<store::value>>(std::move(r->data.front()));
}

}  // namespace veltrano::rules
