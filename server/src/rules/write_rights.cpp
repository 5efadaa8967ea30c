/*
 * Decides whether a caller may write a row, in two steps. Foreign keys that an insert or update
 * sets are checked first, all in one lookup; then the row is traced to its clinic, and the
 * caller's rights there are matched against the grants listed for the table and operation.
 * Whatever cannot be resolved, such as a table without an access entry or a row without a clinic,
 * is refused.
 */
#include "rules/write_rights.h"

#include <optional>
#include <string>
#include <vector>

#include "rules/module_rights.h"
#include "rules/parent_lookup.h"
#include "rules/row_fields.h"
#include "rules/stored_value.h"
#include "store/sqlite_error.h"

namespace veltrano::rules {

namespace {

using catalog::rule_kind;
using json = nlohmann::json;

// The clinic a row belongs to; root_filed is true when the table that ended the search has the
// root_clinic rule, and rights_in takes it along with the clinic.
struct filed_under {
  std::string clinic;
  bool root_filed = false;
};

// The clinic a row of `t` is filed under: its clinic column, or for child tables its parent's,
// followed up the chain.
core::result<std::optional<filed_under>> clinic_of(store::connection& conn, const scope& s,
                                                   const catalog::table& t, const json& row) {
  // A child row has no clinic of its own to read, so its parent is loaded and asked in turn; the
  // recursion ends at the first table whose rule is not `via`. A missing parent table, key or row
  // yields no clinic, which check_module_right refuses.
  if (t.rule.kind == rule_kind::via) {
    const catalog::table* parent = s.schema ? s.schema->find(t.rule.parent_table) : nullptr;
    auto parent_id = field_id(row, t.rule.column);
    if (parent == nullptr || !parent_id) return std::optional<filed_under>();
    auto r = conn.query("SELECT * FROM \"" + parent->name + "\" WHERE \"id\" = ?", {*parent_id});
    if (!r.ok()) return r.err();
    if (r->data.empty()) return std::optional<filed_under>();
    json parent_row = json::object();
    // Only text cells are carried over, so a NULL key is simply absent from parent_row and the
    // next step finds no id.
    for (std::size_t i = 0; i < r->columns.size() && i < r->data.front().size(); ++i)
      if (auto v = text_of(r->data.front()[i])) parent_row[r->columns[i]] = *v;
    return clinic_of(conn, s, *parent, parent_row);
  }
  const std::string column = t.rule.kind == rule_kind::self ? "clinic_id" : t.rule.column;
  auto clinic = field_id(row, column);
  if (!clinic) return std::optional<filed_under>();
  return std::optional<filed_under>(filed_under{*clinic, t.rule.kind == rule_kind::root_clinic});
}

const std::vector<grant>* grants_for(const table_access& a, operation op) {
  switch (op) {
    case operation::insert:
      return &a.insert;
    case operation::update:
      return &a.update;
    case operation::remove:
      return &a.remove;
    case operation::read:
      return &a.read;
  }
  return nullptr;
}

// The columns an update changed, leaving out what the server stamps.
std::vector<std::string_view> changed_columns(const catalog::table& t, const json& new_row,
                                              const json& old_row) {
  std::vector<std::string_view> out;
  for (const auto& c : t.columns)
    if (!c.stamped && field_changed(new_row, old_row, c.name)) out.push_back(c.name);
  return out;
}

core::status check_module_right(store::connection& conn, const catalog::table& t, operation op,
                                const scope& s, const json& new_row, const json& old_row) {
  const table_access* access = access_of_table(t.name);
  const std::vector<grant>* grants = access ? grants_for(*access, op) : nullptr;
  // A table that the map does not list is closed to writes, not open.
  if (grants == nullptr) return permission_refused();
  // An update is judged by the clinic of the row as it was, so moving a row cannot shift the check
  // to the clinic it is moved to.
  const json& row = op == operation::insert ? new_row : old_row;
  auto filed = clinic_of(conn, s, t, row);
  if (!filed.ok()) return filed.err();
  if (!*filed) return permission_refused();
  // Grants can depend on the columns touched, which matters for updates alone; inserts and removes
  // pass an empty list.
  const auto changed = op == operation::update ? changed_columns(t, new_row, old_row)
                                               : std::vector<std::string_view>{};
  if (!grants_allow(*grants, rights_in(s, (*filed)->clinic, (*filed)->root_filed), changed))
    return permission_refused();
  return core::ok_v;
}

// Every reference is asked in one query: an appointment names a patient and a doctor, and a
// lookup each made every insert pay for two statements.
core::status check_references(store::connection& conn, const catalog::table& t, operation op,
                              const scope& s, const json& new_row, const json& old_row) {
  std::vector<row_ref> refs;
  for (const auto& fk : t.fks) {
    if (fk.ref_table == "clinics" || fk.ref_table == "users") continue;
    const catalog::table* ref = s.schema ? s.schema->find(fk.ref_table) : nullptr;
    if (ref == nullptr || ref->rule.kind == rule_kind::internal) continue;
    auto id = field_id(new_row, fk.column);
    if (!id) continue;
    // A key that the update leaves alone is not asked again, so a row can still be edited when its
    // writer cannot reach what it already refers to.
    if (op == operation::update && !field_changed(new_row, old_row, fk.column)) continue;
    refs.push_back({ref->name, *id});
  }
  auto found = all_writable(conn, s, refs);
  if (!found.ok()) return found.err();
  if (!*found) return store::foreign_key_error();
  return core::ok_v;
}

}  // namespace

// References come before the module right, so a write that fails both gets the foreign key error.
// A remove sets no keys and goes straight to the right.
core::status check_write_rights(store::connection& conn, const catalog::table& t, operation op,
                                const scope& s, const nlohmann::json& new_row,
                                const nlohmann::json& old_row) {
  if (op == operation::read) return core::ok_v;
  if (op != operation::remove) {
    if (auto st = check_references(conn, t, op, s, new_row, old_row); !st.ok()) return st;
  }
  return check_module_right(conn, t, op, s, new_row, old_row);
}

}  // namespace veltrano::rules
