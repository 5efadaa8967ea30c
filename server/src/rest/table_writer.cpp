/*
 * Writes to one table through one connection: rows are checked against the scope's rules, stored,
 * read back and, when the table is published, queued as changes for the commit. Updates and
 * deletes first settle their targets in find_targets, as rowids and stored cells held side by
 * side, and then work row by row. An insert that merges looks for a stored row with the same key
 * and goes on as an update when it finds one. Failures return at once and leave earlier statements
 * in place, so the caller's transaction has to undo them. The clock read at construction bounds
 * the row loops of updates and deletes.
 */
#include "rest/table_writer.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

#include "catalog/value_codec.h"
#include "core/thread_cpu_time.h"
#include "rest/sql_compiler.h"
#include "rest/table_reader.h"
#include "rules/refusal.h"

namespace veltrano::rest {
namespace {

// The select list that decode_row is matched to: rowid in cell 0, then the columns in the order of
// `t.columns`. A table with columns id and name gives rowid, id, name, so its rows are decoded
// from cell 1.
std::string stored_columns(const catalog::table& t) {
  std::string out = "rowid";
  for (const auto& c : t.columns) out += ", " + quote_name(c.name);
  return out;
}

// Needs a row with at least one cell, whose first is the rowid, as stored_columns and
// compile_targets put it.
core::result<std::int64_t> rowid_of(const std::vector<store::value>& cells) {
  if (const auto* id = std::get_if<std::int64_t>(&cells.front())) return *id;
  return core::internal("write answered no rowid");
}

// The row's values checked and normalised for their columns (22P02, 23502).
core::result<std::vector<std::pair<const catalog::column*, store::value>>> encode_row(
    const catalog::table& t, const nlohmann::json& row) {
  std::vector<std::pair<const catalog::column*, store::value>> out;
  out.reserve(row.size());
  for (const auto& [key, v] : row.items()) {
    // An unknown key is an error rather than skipped, so a misspelt column cannot pass as a write
    // that succeeded.
    const catalog::column* c = t.find(key);
    if (!c) {
      return core::error{400, "42703",
                         "column \"" + key + "\" of relation \"" + t.name + "\" does not exist"};
    }
    auto enc = catalog::encode_value(*c, v);
    if (!enc.ok()) return std::move(enc).err();
    out.emplace_back(c, std::move(enc).value());
  }
  return out;
}

}  // namespace

// Cells are paired with columns by position alone, so the query must list them in the order of
// `t.columns`. `first` is 1 when a rowid leads and 0 for SELECT *. With three columns, four cells
// and `first` 1, cells 1 to 3 are read; a shorter row leaves its last columns out of the object.
nlohmann::json decode_row(const catalog::table& t, const std::vector<store::value>& cells,
                          std::size_t first) {
  nlohmann::json row = nlohmann::json::object();
  for (std::size_t i = 0; i < t.columns.size() && first + i < cells.size(); ++i) {
    row[t.columns[i].name] = catalog::decode_value(t.columns[i].type, cells[first + i]);
  }
  return row;
}

// `started_` is set by calling `clock_`, so the class must declare `clock_` before it: members are
// initialised in order of declaration. The budget runs from here, which makes a writer good for
// one turn and not for keeping.
table_writer::table_writer(store::connection& conn, const rules::scope& s, change_sink& changes,
                           delete_guard guard, std::chrono::nanoseconds turn_budget,
                           turn_clock clock)
    : conn_(conn),
      scope_(s),
      changes_(changes),
      guard_(std::move(guard)),
      turn_budget_(turn_budget),
      clock_(std::move(clock)),
      started_(clock_()) {}

// Asked between rows, so a statement already running is not cut short by it. Time exactly equal to
// the budget still passes.
core::status table_writer::within_turn() const {
  if (clock_() - started_ <= turn_budget_) return core::ok_v;
  return core::error{503, "57014",
                     "The write took longer than the server allows. Narrow it with filters so "
                     "that it reaches fewer rows."};
}

// Runs `sql`, an insert or an update of the one row `rowid` (an insert's own when unset), and
// reads that row back as stored: a RETURNING clause would have SQLite fill a temporary table of
// its own for each write, which costs the writer more than this lookup. No trigger changes the
// row it fires for, so both see the same values.
core::result<table_writer::stored_row> table_writer::write_row(
    const catalog::table& t, const std::string& sql, const std::vector<store::value>& params,
    std::optional<std::int64_t> rowid, std::string_view verb) {
  const auto none = [&] { return core::internal(std::string(verb) + " answered no row"); };
  auto changed = conn_.execute(sql, params);
  if (!changed.ok()) return std::move(changed).err();
  // A write a trigger ignored changed nothing and left the last insert's rowid as it was.
  if (*changed == 0) return none();
  // The last insert's rowid belongs to the connection, so it has to be read before another insert
  // runs there. Rows a trigger inserted do not disturb it, as SQLite restores the value when the
  // trigger ends. For an update the given `rowid` wins.
  const std::int64_t id = rowid.value_or(sqlite3_last_insert_rowid(conn_.raw()));
  auto r = conn_.query(
      "SELECT " + stored_columns(t) + " FROM " + quote_name(t.name) + " WHERE rowid = ?", {id});
  if (!r.ok()) return std::move(r).err();
  if (r->data.empty()) return none();
  // Decoding starts at 1 because cell 0 is the rowid.
  return stored_row{id, decode_row(t, r->data.front(), 1)};
}

// The compiled query answers a row when the rule allows `op` on the row as it stands now, and none
// when it does not. The moment of the call therefore matters: before a write it judges the old
// values, after it the new ones.
core::status table_writer::check_rule(const catalog::table& t, rules::operation op,
                                      std::int64_t rowid) {
  auto st = compile_rule_check(t, scope_, op, rowid);
  if (!st.ok()) return std::move(st).err();
  auto r = conn_.query(st->sql, st->params);
  if (!r.ok()) return std::move(r).err();
  if (r->data.empty()) {
    return rules::refused(t, "The row rules of \"" + t.name + "\" do not allow this change.");
  }
  return core::ok_v;
}

void table_writer::notify(const catalog::table& t, const char* event, nlohmann::json record,
                          nlohmann::json old_record) {
  // Changes of an unpublished table are dropped here, so callers need not ask first.
  if (!t.published) return;
  // The callback runs after this writer's method has moved on, so it owns the event and both
  // records. The sink and the table are held by pointer and must outlive the commit. It moves its
  // records out, so it can deliver them once.
  conn_.on_commit([sink = &changes_, table = &t, event = std::string(event),
                   record = std::move(record), old_record = std::move(old_record)]() mutable {
    sink->on_change(*table, std::move(event), std::move(record), std::move(old_record));
  });
}

// Whether deleting a row of `t` can remove, through cascading keys, rows of a published table.
static bool cascade_reaches_published(const catalog::catalog& schema, const catalog::table& t,
                                      int depth) {
  // Keys can lead back to the same table, so the descent needs an end: depths 0 to 4 look at their
  // children, and depth 5 answers false.
  if (depth > 4) return false;
  for (const auto& in : t.referenced_by) {
    if (in.fk.on_delete != "CASCADE") continue;
    const catalog::table* child = schema.find(in.table);
    if (child && (child->published || cascade_reaches_published(schema, *child, depth + 1))) {
      return true;
    }
  }
  return false;
}

// Settles which rows a write reaches. Without `found` the whole search runs here, in the writer's
// turn. With it, just the rows found earlier are considered: one that has since gone or no longer
// passes is dropped, and one that has come to match since is not added.
core::result<table_writer::targets> table_writer::find_targets(const checked_query& q,
                                                               rules::operation op,
                                                               const store::rows* found) {
  targets out;
  if (!found) {
    auto st = compile_targets(q, scope_, op);
    if (!st.ok()) return std::move(st).err();
    auto rows = conn_.query(st->sql, st->params);
    if (!rows.ok()) return std::move(rows).err();
    for (const auto& cells : rows->data) {
      auto id = rowid_of(cells);
      if (!id.ok()) return std::move(id).err();
      out.rowids.push_back(*id);
    }
    out.rows = std::move(*rows);
    return out;
  }
  // A search that found nothing ends here without a statement. This differs from a null `found`,
  // which means that no search was made.
  if (found->data.empty()) return out;
  // Points into `found`, which must stay unchanged until the loop below is done.
  std::unordered_map<std::int64_t, const std::vector<store::value>*> seen;
  seen.reserve(found->data.size());
  nlohmann::json among = nlohmann::json::array();
  for (const auto& cells : found->data) {
    auto id = rowid_of(cells);
    if (!id.ok()) return std::move(id).err();
    seen.emplace(*id, &cells);
    among.push_back(*id);
  }
  // The rowids travel as the text of one JSON array, such as [3,7], and narrow the statement to
  // those rows.
  auto st = compile_targets(q, scope_, op, among.dump());
  if (!st.ok()) return std::move(st).err();
  auto rows = conn_.query(st->sql, st->params);
  if (!rows.ok()) return std::move(rows).err();
  out.rows.columns = std::move(rows->columns);
  for (auto& cells : rows->data) {
    auto id = rowid_of(cells);
    if (!id.ok()) return std::move(id).err();
    auto was = seen.find(*id);
    if (was == seen.end()) continue;
    // A row whose cells are the same as when it was found is taken to match the filters still,
    // which spares a query for each. If rows 3 and 7 were found and 7 has changed since, the
    // filters are asked again for 7 alone; should it no longer match, just 3 is written.
    if (*was->second != cells) {
      auto check = compile_filter_check(q, scope_, *id);
      auto matches = conn_.query(check.sql, check.params);
      if (!matches.ok()) return std::move(matches).err();
      if (matches->data.empty()) continue;
    }
    // Both lists grow together, so index i means the same row in each. update_rows and remove_rows
    // rely on that, and a skipped row must be missing from both.
    out.rowids.push_back(*id);
    out.rows.data.push_back(std::move(cells));
  }
  return out;
}

// Calls `fn` once for each cascading key that points at `t`, with the child table, a query for its
// rows and the key value to bind. If `old_row` has id "a1" and a child's column refers to id, the
// query selects the child's rows where that column equals "a1". The query ends in its one
// placeholder, so `fn` may append a LIMIT. The first failure ends the walk.
template <class F>
core::status table_writer::each_cascade(const catalog::table& t, const nlohmann::json& old_row,
                                        F&& fn) {
  if (!scope_.schema) return core::ok_v;
  for (const auto& in : t.referenced_by) {
    if (in.fk.on_delete != "CASCADE") continue;
    const catalog::table* child = scope_.schema->find(in.table);
    if (!child) continue;
    auto key = old_row.find(in.fk.ref_column);
    // A null referenced value has no children, since = matches no NULL in SQL. The check also
    // makes the string read below valid.
    if (key == old_row.end() || !key->is_string()) continue;
    if (auto st = fn(*child,
                     "SELECT * FROM " + quote_name(child->name) + " WHERE " +
                         quote_name(in.fk.column) + " = ?",
                     key->get<std::string>());
        !st.ok()) {
      return st;
    }
  }
  return core::ok_v;
}

// Queues a DELETE for the published rows that the foreign keys will remove along with `old_row`.
// It reads those rows from their tables, so it must run before the delete itself.
core::status table_writer::notify_cascade(const catalog::table& t, const nlohmann::json& old_row,
                                          int depth) {
  if (depth > 4) return core::ok_v;
  return each_cascade(
      t, old_row,
      [&](const catalog::table& child, const std::string& rows_sql,
          const std::string& key) -> core::status {
        // Rows are not even read when neither the child nor a table below it is published. The
        // schema can be dereferenced because each_cascade returns before calling this when there
        // is none.
        if (!(child.published || cascade_reaches_published(*scope_.schema, child, depth + 1)))
          return core::ok_v;
        auto rows = conn_.query(rows_sql, {key});
        if (!rows.ok()) return std::move(rows).err();
        for (const auto& cells : rows->data) {
          if (auto st = within_turn(); !st.ok()) return st;
          nlohmann::json gone = decode_row(child, cells, 0);
          // The descent needs `gone` for its key values, so it comes before the row is moved into
          // its own change. Deeper rows are thus queued ahead of the row they hang from.
          if (auto st = notify_cascade(child, gone, depth + 1); !st.ok()) return st;
          notify(child, "DELETE", nullptr, std::move(gone));
        }
        return core::ok_v;
      });
}

// Puts the rows a cascade would take to the same guard as the row the caller named, each parent
// before its children. It runs ahead of the delete, so a refusal stops the write while these rows
// are still there. Without a guard nothing is read.
core::status table_writer::guard_cascade(const catalog::table& t, const nlohmann::json& old_row,
                                         int depth) {
  if (!guard_ || depth > 4) return core::ok_v;
  return each_cascade(t, old_row,
                      [&](const catalog::table& child, const std::string& rows_sql,
                          const std::string& key) -> core::status {
                        auto rows = conn_.query(rows_sql, {key});
                        if (!rows.ok()) return std::move(rows).err();
                        for (const auto& cells : rows->data) {
                          if (auto st = within_turn(); !st.ok()) return st;
                          nlohmann::json gone = decode_row(child, cells, 0);
                          if (auto st = guard_(conn_, child, scope_, gone); !st.ok()) return st;
                          if (auto st = guard_cascade(child, gone, depth + 1); !st.ok()) return st;
                        }
                        return core::ok_v;
                      });
}

// Counts what one delete would take with it against `left`, which is shared by reference across
// child tables and levels. It has no depth limit and needs none: each row it descends into costs
// one of `left`, so rows that refer to each other in a circle still bring it to an end.
core::status table_writer::cascade_within(const catalog::table& t, const nlohmann::json& old_row,
                                          std::int64_t& left) {
  const auto too_many = [] {
    return core::error{503, "57014",
                       "Deleting this row would delete more than " +
                           std::to_string(most_cascaded_rows) +
                           " rows with it, more than the server takes in one write. Delete the "
                           "rows that belong to it first, a part at a time."};
  };
  return each_cascade(
      t, old_row,
      [&](const catalog::table& child, const std::string& rows_sql,
          const std::string& key) -> core::status {
        // A child that nothing cascades from can be counted inside SQLite. Otherwise its rows must
        // be read, as their values are the keys for the next level.
        const bool cascades_on =
            std::any_of(child.referenced_by.begin(), child.referenced_by.end(),
                        [](const catalog::incoming_fk& f) { return f.fk.on_delete == "CASCADE"; });
        // Never more rows than are left: the count costs at most the allowance, however many
        // rows there are.
        const std::vector<store::value> params{key, left + 1};
        if (!cascades_on) {
          auto n = conn_.query("SELECT count(*) FROM (" + rows_sql + " LIMIT ?)", params);
          if (!n.ok()) return std::move(n).err();
          // The extra row in the limit tells a full allowance from one exceeded. With 10 left, a
          // child of 4 rows leaves 6; a next child of 9 is counted up to 7, which gives -1 and the
          // refusal. Going below zero returns at once, so the limit is never negative, which
          // SQLite would read as no limit.
          left -= std::get<std::int64_t>(n->data.front().front());
          if (left < 0) return too_many();
          return core::ok_v;
        }
        auto rows = conn_.query(rows_sql + " LIMIT ?", params);
        if (!rows.ok()) return std::move(rows).err();
        for (const auto& cells : rows->data) {
          // Checked per row although the query was limited, because the levels below draw on the
          // same allowance while this loop runs.
          if (--left < 0) return too_many();
          if (auto st = cascade_within(child, decode_row(child, cells, 0), left); !st.ok())
            return st;
        }
        return core::ok_v;
      });
}

// Takes the row by value because prepare_write works on it in place before it is encoded. The
// rowid it returns is what represent later needs to show the row.
core::result<std::int64_t> table_writer::insert_one(const catalog::table& t, nlohmann::json row) {
  if (auto s = rules::prepare_write(conn_, t, rules::operation::insert, scope_, row); !s.ok()) {
    return std::move(s).err();
  }
  auto enc = encode_row(t, row);
  if (!enc.ok()) return std::move(enc).err();
  std::string sql = "INSERT INTO " + quote_name(t.name);
  std::vector<store::value> params;
  // SQLite has no syntax for an empty column list, so a row that sets nothing needs this form.
  if (enc->empty()) {
    sql += " DEFAULT VALUES";
  } else {
    std::string names, marks;
    for (auto& [c, v] : *enc) {
      // `params` doubles as the test for the first column, so the value must be pushed after the
      // names are written. Two columns a and b give (a, b) VALUES (?, ?), with the names quoted.
      if (!params.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += quote_name(c->name);
      marks += "?";
      params.push_back(std::move(v));
    }
    sql += " (" + names + ") VALUES (" + marks + ")";
  }
  auto written = write_row(t, sql, params, std::nullopt, "insert");
  if (!written.ok()) return std::move(written).err();
  auto& [rowid, stored] = *written;
  // after_write is given the row as stored, defaults included, and must see it before notify moves
  // it away.
  if (auto s = rules::after_write(conn_, t, rules::operation::insert, scope_, stored, nullptr);
      !s.ok()) {
    return std::move(s).err();
  }
  notify(t, "INSERT", std::move(stored), nullptr);
  return rowid;
}

// `set` is shared by all target rows of an update, so its values are copied into the parameters
// and not moved.
core::status table_writer::update_one(const catalog::table& t, const encoded_row& set,
                                      std::int64_t rowid, const nlohmann::json& old_row) {
  // An UPDATE with an empty SET is not valid SQL. The row counts as written, without a statement
  // or a change event; a merge whose body held nothing but its key can end here.
  if (set.empty()) return core::ok_v;
  std::string sql = "UPDATE " + quote_name(t.name) + " SET ";
  std::vector<store::value> params;
  params.reserve(set.size() + 1);
  for (const auto& [c, v] : set) {
    if (!params.empty()) sql += ", ";
    sql += quote_name(c->name) + " = ?";
    params.push_back(v);
  }
  sql += " WHERE rowid = ?";
  params.emplace_back(rowid);
  auto written = write_row(t, sql, params, rowid, "update");
  if (!written.ok()) return std::move(written).err();
  nlohmann::json& stored = written->row;
  // find_targets or the merge judged the row before the change; this judges it after, so an update
  // cannot leave a row in a state its rule refuses. The statement has already run by now, and an
  // error counts on the caller to roll it back.
  if (auto s = check_rule(t, rules::operation::update, rowid); !s.ok()) return s;
  if (auto s = rules::after_write(conn_, t, rules::operation::update, scope_, stored, old_row);
      !s.ok()) {
    return s;
  }
  notify(t, "UPDATE", std::move(stored), old_row);
  return core::ok_v;
}

// An unset result means no body was asked for, and the endpoint then answers without one. When one
// was asked for and no row comes back, the result is the text [] instead.
core::result<std::optional<std::string>> table_writer::represent(
    const checked_query& q, const std::vector<std::int64_t>& rowids, bool representation) {
  if (!representation) return std::optional<std::string>();
  auto st = compile_representation(q.select, scope_, nlohmann::json(rowids).dump());
  if (!st.ok()) return std::move(st).err();
  auto r = conn_.query(st->sql, st->params);
  if (!r.ok()) return std::move(r).err();
  return std::optional<std::string>(json_array_of_rows(*r));
}

// Rows are handled in turn, and each sees what the ones before it stored. If a merging body holds
// the same key twice and the caller may read the row, the first inserts it and the second updates
// it.
core::result<std::optional<std::string>> table_writer::insert(const checked_query& q,
                                                              std::vector<nlohmann::json> rows,
                                                              bool merge, bool representation) {
  const catalog::table& t = *q.select.table;
  std::vector<const catalog::column*> conflict = q.on_conflict;
  // Without on_conflict a merge goes by the id column. The conflict columns have no effect when
  // `merge` is false.
  if (merge && conflict.empty()) {
    const catalog::column* id = t.find("id");
    if (!id) return core::bad_request("\"" + t.name + "\" needs on_conflict for an upsert");
    conflict.push_back(id);
  }
  std::vector<std::int64_t> rowids;
  rowids.reserve(rows.size());
  for (auto& row : rows) {
    std::optional<std::int64_t> existing;
    nlohmann::json old_row;
    if (merge) {
      // The conflict key as the insert would store it: defaults filled when the row lacks part.
      nlohmann::json probe = row;
      bool complete = std::all_of(conflict.begin(), conflict.end(),
                                  [&](const catalog::column* c) { return row.contains(c->name); });
      // Preparation is run on the copy alone. The row itself stays as it was sent, because
      // insert_one or the update path prepares it for its own operation.
      if (!complete) {
        if (auto s = rules::prepare_write(conn_, t, rules::operation::insert, scope_, probe);
            !s.ok()) {
          return std::move(s).err();
        }
      }
      std::string sql = "SELECT " + stored_columns(t) + " FROM " + quote_name(t.name) + " WHERE ";
      std::vector<store::value> params;
      bool matchable = true;
      for (const catalog::column* c : conflict) {
        auto it = probe.find(c->name);
        // A null part can match no stored row by =, and SQLite's unique keys hold nulls to be
        // distinct, so such a row goes straight to the insert.
        if (it == probe.end() || it->is_null()) {
          matchable = false;
          break;
        }
        auto enc = catalog::encode_value(*c, *it);
        if (!enc.ok()) return std::move(enc).err();
        if (!params.empty()) sql += " AND ";
        sql += quote_name(c->name) + " = ?";
        params.push_back(std::move(enc).value());
      }
      if (matchable) {
        auto r = conn_.query(sql + " LIMIT 1", params);
        if (!r.ok()) return std::move(r).err();
        if (!r->data.empty()) {
          auto id = rowid_of(r->data.front());
          if (!id.ok()) return std::move(id).err();
          // A row the caller may not read is not theirs to merge into, nor to learn of: the
          // insert goes ahead and meets the unique key as it would without the probe.
          auto readable = compile_rule_check(t, scope_, rules::operation::read, *id);
          if (!readable.ok()) return std::move(readable).err();
          auto seen = conn_.query(readable->sql, readable->params);
          if (!seen.ok()) return std::move(seen).err();
          if (!seen->data.empty()) {
            existing = *id;
            old_row = decode_row(t, r->data.front(), 1);
          }
        }
      }
    }
    if (!existing) {
      auto id = insert_one(t, std::move(row));
      if (!id.ok()) return std::move(id).err();
      rowids.push_back(*id);
      continue;
    }
    // A stored row the scope may not update is refused rather than silently skipped.
    if (auto s = check_rule(t, rules::operation::update, *existing); !s.ok()) {
      return std::move(s).err();
    }
    // The stored row already has these values, so they are left out of the SET. A body of id "a"
    // and name "B" becomes an update of name alone.
    for (const catalog::column* c : conflict) row.erase(c->name);
    if (auto s = rules::prepare_write(conn_, t, rules::operation::update, scope_, row); !s.ok()) {
      return std::move(s).err();
    }
    auto set = encode_row(t, row);
    if (!set.ok()) return std::move(set).err();
    if (auto s = update_one(t, *set, *existing, old_row); !s.ok()) return std::move(s).err();
    rowids.push_back(*existing);
  }
  return represent(q, rowids, representation);
}

// Passing the address keeps an empty `found` apart from no search at all: the first reaches no
// rows, the second makes find_targets search for itself.
core::result<std::optional<std::string>> table_writer::update(const checked_query& q,
                                                              nlohmann::json patch,
                                                              const store::rows& found,
                                                              bool representation) {
  return update_rows(q, std::move(patch), &found, representation);
}

// For a caller that made no search beforehand, as the endpoint does when names_one_row holds.
core::result<std::optional<std::string>> table_writer::update(const checked_query& q,
                                                              nlohmann::json patch,
                                                              bool representation) {
  return update_rows(q, std::move(patch), nullptr, representation);
}

core::result<std::optional<std::string>> table_writer::remove(const checked_query& q,
                                                              const store::rows& found,
                                                              bool representation) {
  return remove_rows(q, &found, representation);
}

core::result<std::optional<std::string>> table_writer::remove(const checked_query& q,
                                                              bool representation) {
  return remove_rows(q, nullptr, representation);
}

// The patch is prepared and encoded once, before the search, so a bad value fails even when no row
// matches. The targets are settled before the first update: a patch that changes the very column
// it filters on neither loses rows nor gains them on the way.
core::result<std::optional<std::string>> table_writer::update_rows(const checked_query& q,
                                                                   nlohmann::json patch,
                                                                   const store::rows* found,
                                                                   bool representation) {
  const catalog::table& t = *q.select.table;
  if (auto s = rules::prepare_write(conn_, t, rules::operation::update, scope_, patch); !s.ok()) {
    return std::move(s).err();
  }
  auto set = encode_row(t, patch);
  if (!set.ok()) return std::move(set).err();
  auto targets = find_targets(q, rules::operation::update, found);
  if (!targets.ok()) return std::move(targets).err();
  for (std::size_t i = 0; i < targets->rowids.size(); ++i) {
    if (auto s = within_turn(); !s.ok()) return std::move(s).err();
    if (auto s = update_one(t, *set, targets->rowids[i], decode_row(t, targets->rows.data[i], 1));
        !s.ok()) {
      return std::move(s).err();
    }
  }
  // Read after the last update, so the answer shows the new values.
  return represent(q, targets->rowids, representation);
}

// For each target the order is fixed: count the cascade, ask the guard, queue the cascaded
// changes, then delete. The first three read child rows that are gone once the DELETE has run.
core::result<std::optional<std::string>> table_writer::remove_rows(const checked_query& q,
                                                                   const store::rows* found,
                                                                   bool representation) {
  const catalog::table& t = *q.select.table;
  // A delete has no new values, but prepare_write takes a row it can change, so it gets an empty
  // object.
  nlohmann::json none = nlohmann::json::object();
  if (auto s = rules::prepare_write(conn_, t, rules::operation::remove, scope_, none); !s.ok()) {
    return std::move(s).err();
  }
  auto reached = find_targets(q, rules::operation::remove, found);
  if (!reached.ok()) return std::move(reached).err();
  const std::vector<std::int64_t>& rowids = reached->rowids;
  const store::rows& targets = reached->rows;
  // Deleted rows can only be represented before they go.
  auto answer = represent(q, rowids, representation);
  if (!answer.ok()) return answer;
  const std::string sql = "DELETE FROM " + quote_name(t.name) + " WHERE rowid = ?";
  for (std::size_t i = 0; i < rowids.size(); ++i) {
    if (auto s = within_turn(); !s.ok()) return std::move(s).err();
    nlohmann::json old_row = decode_row(t, targets.data[i], 1);
    // SQLite's own cascade runs inside the delete's one statement, which cannot be stopped
    // part-way without undoing every write of the group: what it would take is counted first.
    std::int64_t left = most_cascaded_rows;
    // The allowance is per target row and not for the whole request. Counting comes first so that
    // the guard and notify walks below start on a cascade already known to be within bounds.
    if (auto s = cascade_within(t, old_row, left); !s.ok()) return std::move(s).err();
    if (guard_) {
      if (auto s = guard_(conn_, t, scope_, old_row); !s.ok()) return std::move(s).err();
      // A guarded row the cascade takes with this one counts as deleted by the caller.
      if (auto s = guard_cascade(t, old_row, 0); !s.ok()) return std::move(s).err();
    }
    // Rows the foreign keys will take with this one are reported as deleted too.
    if (auto s = notify_cascade(t, old_row, 0); !s.ok()) return std::move(s).err();
    auto r = conn_.execute(sql, {rowids[i]});
    if (!r.ok()) return std::move(r).err();
    // There is no new row to hand over, so the old one stands in both here and in the event, which
    // takes it last by moving it.
    if (auto s = rules::after_write(conn_, t, rules::operation::remove, scope_, nullptr, old_row);
        !s.ok()) {
      return std::move(s).err();
    }
    notify(t, "DELETE", nullptr, std::move(old_row));
  }
  return answer;
}

// True when some unique key has each of its columns pinned to one value, so at most one row can
// match. For a key of columns a and b, a filter a = 1 with b = 2 qualifies, while a = 1 alone does
// not. Filters on further columns can just narrow it and are ignored. The endpoint then skips the
// search on a reader.
bool names_one_row(const checked_query& q) {
  const auto& keys = q.select.table->unique_keys;
  return std::any_of(keys.begin(), keys.end(), [&](const std::vector<std::string>& key) {
    return std::all_of(key.begin(), key.end(), [&](const std::string& column) {
      return std::any_of(q.filters.begin(), q.filters.end(), [&](const checked_filter& f) {
        // A negated filter or one with several values can leave more than one row, so neither pins
        // its column.
        return f.column->name == column && f.op == filter_op::eq && !f.negated &&
               f.values.size() == 1;
      });
    });
  });
}

}  // namespace veltrano::rest
