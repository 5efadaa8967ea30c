/*
 * Builds the in-memory schema by merging what SQLite reports about each table with the
 * hand-written row rules, then answers lookups by name. For each table, load() reads columns,
 * foreign keys and unique keys first and applies the rules last, because the rule checks search
 * the columns and foreign keys already read. Once all tables are in, it builds the name index and
 * links each foreign key to the table it points at. A mismatch between database and rules is
 * logged and ends the load.
 */
#include "catalog/catalog.h"

#include <algorithm>
#include <map>

#include "catalog/table_rules.h"
#include "catalog/value_codec.h"
#include "core/log.h"

namespace veltrano::catalog {

namespace {

// Start-up fails with this message; it names the table or column so the schema can be fixed.
core::error mismatch(std::string message) {
  std::string text = "catalog does not match the database: " + message;
  core::log_error(text);
  return {500, "500", std::move(text)};
}

const std::string* text_cell(const store::value& v) {
  return std::get_if<std::string>(&v);
}

// NULL or a value of another type counts as 0.
std::int64_t int_cell(const store::value& v) {
  const auto* n = std::get_if<std::int64_t>(&v);
  return n ? *n : 0;
}

core::status read_columns(store::connection& conn, table& t) {
  auto info = conn.query(
      "SELECT \"name\", \"type\", \"notnull\", \"dflt_value\", \"pk\" FROM pragma_table_info(?)",
      {t.name});
  if (!info.ok()) return std::move(info).err();
  std::vector<std::pair<std::int64_t, std::string>> primary;
  for (const auto& row : info->data) {
    column c;
    c.name = *text_cell(row[0]);
    const std::string* declared = text_cell(row[1]);
    if (declared == nullptr || !parse_type_name(*declared, c.type))
      return mismatch("column " + t.name + "." + c.name + " has the type \"" +
                      (declared ? *declared : std::string()) + "\", not one of the schema's types");
    c.not_null = int_cell(row[2]) != 0;
    c.has_default = !std::holds_alternative<std::monostate>(row[3]);
    if (int_cell(row[4]) > 0) primary.emplace_back(int_cell(row[4]), c.name);
    t.columns.push_back(std::move(c));
  }
  // "pk" is the 1-based place in the key, which may differ from the declaration order: PRIMARY KEY
  // (b, a) gives b 1 and a 2. Sorting the pairs restores the key's own order.
  if (!primary.empty()) {
    std::sort(primary.begin(), primary.end());
    std::vector<std::string> key;
    for (auto& [pos, name] : primary) key.push_back(std::move(name));
    // load() runs this before read_unique_keys(), which is what keeps the primary key at the
    // front.
    t.unique_keys.push_back(std::move(key));
  }
  return core::ok_v;
}

core::status read_foreign_keys(store::connection& conn, table& t) {
  auto fks = conn.query(
      "SELECT \"id\", \"table\", \"from\", \"to\", \"on_delete\" FROM pragma_foreign_key_list(?) "
      "ORDER BY \"id\", \"seq\"",
      {t.name});
  if (!fks.ok()) return std::move(fks).err();
  // SQLite numbers foreign keys from 0, so -1 equals none of them. Rows are ordered by id, so an
  // id seen twice in a row is a second column of the same key.
  std::int64_t last_id = -1;
  for (const auto& row : fks->data) {
    if (int_cell(row[0]) == last_id)
      return mismatch("table " + t.name + " has a foreign key of several columns");
    last_id = int_cell(row[0]);
    // "to" is NULL when REFERENCES names no column and so means the parent's primary key, taken
    // here to be id.
    const std::string* to = text_cell(row[3]);
    t.fks.push_back(
        {*text_cell(row[2]), *text_cell(row[1]), to ? *to : std::string("id"), *text_cell(row[4])});
  }
  return core::ok_v;
}

// Unique keys from UNIQUE constraints and unique indexes over plain columns; partial and
// expression indexes cannot serve as a conflict target and are left out.
core::status read_unique_keys(store::connection& conn, table& t) {
  // Origin 'pk' is skipped because read_columns() has already added the primary key.
  auto indexes = conn.query(
      "SELECT \"name\" FROM pragma_index_list(?) WHERE \"unique\" = 1 AND \"origin\" <> 'pk' "
      "AND \"partial\" = 0 ORDER BY \"name\"",
      {t.name});
  if (!indexes.ok()) return std::move(indexes).err();
  for (const auto& row : indexes->data) {
    auto cols = conn.query("SELECT \"name\" FROM pragma_index_info(?) ORDER BY \"seqno\"",
                           {*text_cell(row[0])});
    if (!cols.ok()) return std::move(cols).err();
    std::vector<std::string> key;
    bool plain = true;
    for (const auto& c : cols->data) {
      const std::string* name = text_cell(c[0]);
      // An expression has no column name. The whole index is dropped, since the remaining columns
      // alone would claim a uniqueness that the database does not enforce.
      if (name == nullptr) {
        plain = false;
        break;
      }
      key.push_back(*name);
    }
    if (plain && !key.empty()) t.unique_keys.push_back(std::move(key));
  }
  return core::ok_v;
}

// The member pointer `flag` selects which bool of column is set; `what` only labels the error.
core::status apply_flags(table& t, const std::vector<std::string_view>& names, bool column::*flag,
                         std::string_view what) {
  for (auto name : names) {
    auto it = std::find_if(t.columns.begin(), t.columns.end(),
                           [&](const column& c) { return c.name == name; });
    if (it == t.columns.end())
      return mismatch(std::string(what) + " column " + t.name + "." + std::string(name) +
                      " is not in the database");
    (*it).*flag = true;
  }
  return core::ok_v;
}

core::status apply_rules(table& t, const table_rules& r) {
  t.rule = {r.kind, std::string(r.rule_column), std::string(r.parent_table)};
  t.published = r.published;
  if (auto s = apply_flags(t, r.server_only, &column::server_only, "[server]"); !s.ok()) return s;
  if (auto s = apply_flags(t, r.stamped, &column::stamped, "[stamped]"); !s.ok()) return s;
  if (auto s = apply_flags(t, r.secret, &column::secret, "secret"); !s.ok()) return s;
  // Internal tables have an empty rule column, so the checks below cannot apply. Their flags have
  // been checked by now.
  if (r.kind == rule_kind::internal) return core::ok_v;
  if (t.find(r.rule_column) == nullptr)
    return mismatch("the row rule of " + t.name + " names the missing column " +
                    std::string(r.rule_column));
  // A via rule needs a real foreign key to follow: attendance, ruled through staff_id, must have
  // one from staff_id to staff.
  if (r.kind == rule_kind::via) {
    bool linked = std::any_of(t.fks.begin(), t.fks.end(), [&](const foreign_key& fk) {
      return fk.column == r.rule_column && fk.ref_table == r.parent_table;
    });
    if (!linked)
      return mismatch("the row rule of " + t.name + " goes through " + std::string(r.rule_column) +
                      ", which is no foreign key to " + std::string(r.parent_table));
  }
  return core::ok_v;
}

}  // namespace

const column* table::find(std::string_view column_name) const {
  for (const auto& c : columns)
    if (c.name == column_name) return &c;
  return nullptr;
}

core::result<catalog> catalog::load(store::connection& conn) {
  // Search indexes (virtual tables and their shadow tables) are no tables of the API.
  auto names = conn.query(
      "SELECT \"name\" FROM pragma_table_list WHERE \"schema\" = 'main' AND \"type\" = 'table' "
      "AND \"name\" NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY \"name\"");
  if (!names.ok()) return std::move(names).err();

  // Serves as a checklist: each table found removes its entry, so whatever is left at the end is a
  // rule without a table. The pointers hold because schema_table_rules() returns a static vector.
  std::map<std::string_view, const table_rules*> rules;
  for (const auto& r : schema_table_rules()) rules.emplace(r.name, &r);

  catalog out;
  for (const auto& row : names->data) {
    table t;
    t.name = *text_cell(row[0]);
    auto rule = rules.find(t.name);
    if (rule == rules.end())
      return mismatch("table " + t.name + " is in the database but has no row rule");
    if (auto s = read_columns(conn, t); !s.ok()) return std::move(s).err();
    if (auto s = read_foreign_keys(conn, t); !s.ok()) return std::move(s).err();
    if (auto s = read_unique_keys(conn, t); !s.ok()) return std::move(s).err();
    if (auto s = apply_rules(t, *rule->second); !s.ok()) return std::move(s).err();
    rules.erase(rule);
    out.tables_.push_back(std::move(t));
  }
  if (!rules.empty())
    return mismatch("table " + std::string(rules.begin()->first) +
                    " has a row rule but is not in the database");

  // The index stores positions, which stay right when the catalog is moved or copied; pointers
  // into tables_ would not survive a copy.
  for (std::size_t i = 0; i < out.tables_.size(); ++i) out.index_.emplace(out.tables_[i].name, i);
  // A second pass is needed because a table can point at one read later: invoice_items sorts
  // before invoices.
  for (const auto& t : out.tables_) {
    for (const auto& fk : t.fks) {
      auto it = out.index_.find(fk.ref_table);
      if (it == out.index_.end())
        return mismatch("foreign key " + t.name + "." + fk.column +
                        " points at the missing table " + fk.ref_table);
      out.tables_[it->second].referenced_by.push_back({t.name, fk});
    }
  }
  return out;
}

// Null for an unknown name. The pointer is into this catalog and must not outlive it.
const table* catalog::find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &tables_[it->second];
}

}  // namespace veltrano::catalog
