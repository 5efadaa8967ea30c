/*
 * Builds SELECTs that reach a row only where the scope's update rule admits it, either fetching
 * its columns or testing a list of rows. Both queries take their WHERE text and bound values from
 * one helper, so they apply the same rule. A missing catalog, an unknown table or a failed query
 * comes back as an error, apart from the plain "not writable" answer.
 */
#include "rules/parent_lookup.h"

#include "rules/row_rules.h"

namespace veltrano::rules {

namespace {

// `"p"."id" = ? AND (rule)` for row `id` of `table`, read as "p".
core::result<predicate> writable_condition(const scope& s, std::string_view table,
                                           std::string_view id) {
  if (s.schema == nullptr) return core::internal("rules: scope without a catalog");
  const catalog::table* t = s.schema->find(table);
  if (t == nullptr) return core::internal("rules: unknown table " + std::string(table));
  auto pred = row_predicate(*t, operation::update, s, "\"p\"", true);
  if (!pred.ok()) return pred.err();
  // The id's placeholder comes first, so its value must lead the parameters. The parentheses keep
  // an OR inside the rule from letting in rows with another id.
  predicate out{"\"p\".\"id\" = ? AND (" + pred->sql + ")", {std::string(id)}};
  out.params.insert(out.params.end(), pred->params.begin(), pred->params.end());
  return out;
}

}  // namespace

core::result<std::optional<std::vector<store::value>>> writable_row(
    store::connection& conn, const scope& s, std::string_view table, std::string_view id,
    const std::vector<std::string>& columns) {
  auto cond = writable_condition(s, table, id);
  if (!cond.ok()) return cond.err();
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i)
    sql += (i == 0 ? "\"p\".\"" : ", \"p\".\"") + columns[i] + "\"";
  // With no columns the SELECT still needs an expression, so a found row yields one value and
  // stays distinct from nullopt.
  if (columns.empty()) sql += "1";
  sql += " FROM \"" + std::string(table) + "\" AS \"p\" WHERE " + cond->sql;

  auto r = conn.query(sql, cond->params);
  if (!r.ok()) return r.err();
  if (r->data.empty()) return std::optional<std::vector<store::value>>();
  return std::optional<std::vector<store::value>>(std::move(r->data.front()));
}

core::result<bool> all_writable(store::connection& conn, const scope& s,
                                const std::vector<row_ref>& refs) {
  if (refs.empty()) return true;
  std::string sql = "SELECT ";
  std::vector<store::value> params;
  for (const auto& ref : refs) {
    auto cond = writable_condition(s, ref.table, ref.id);
    if (!cond.ok()) return cond.err();
    // Two refs give `SELECT EXISTS (...) AND EXISTS (...)`, which answers one row holding 1 or 0.
    if (&ref != &refs.front()) sql += " AND ";
    sql += "EXISTS (SELECT 1 FROM \"" + std::string(ref.table) + "\" AS \"p\" WHERE " + cond->sql +
           ")";
    // Placeholders are positional, so values must be appended in the order of the EXISTS terms.
    params.insert(params.end(), cond->params.begin(), cond->params.end());
  }
  auto r = conn.query(sql, params);
  if (!r.ok()) return r.err();
  const auto* yes = r->data.empty() ? nullptr : std::get_if<std::int64_t>(&r->data[0][0]);
  if (yes == nullptr) return core::internal("reference check answered no number");
  return *yes != 0;
}

}  // namespace veltrano::rules
