/*
 * Runs SQL on one SQLite handle and keeps the bookkeeping a write transaction needs. query,
 * for_each_row and execute share one path: prepare finds or compiles the statement,
 * statement_reset guards it, bind fills it and a loop steps it to the end. Once watch_changes is
 * on, a hook gathers the changed tables in a bit mask that publish_changes turns into counter
 * bumps. Commit callbacks are only queued here; whoever ends the transaction takes or drops them.
 */
#include "store/connection.h"

// Declares sqlite3_preupdate_hook; Debian's SQLite is built with it.
#define SQLITE_ENABLE_PREUPDATE_HOOK
#include <sqlite3.h>

#include "store/sqlite_error.h"

namespace veltrano::store {

namespace {

// Distinct statements per connection before the cache starts over; the REST compiler binds
// every value, so real workloads stay far below this.
constexpr std::size_t max_cached_statements = 512;

value read_cell(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, i);
    case SQLITE_NULL:
      return std::monostate{};
    default: {
      // Text and blobs both arrive here. sqlite3_column_text must run before sqlite3_column_bytes,
      // so that the length is that of the converted text; using that length keeps embedded NUL
      // bytes.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
    }
  }
}

// Leaves a cached statement ready for its next use whatever happened in this one.
struct statement_reset {
  sqlite3_stmt* stmt;
  // Without the reset, a statement left midway would hold its read open and refuse new bindings.
  // Clearing the bindings drops the pointers to the caller's strings that bind() left in it.
  ~statement_reset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

// Runs for every row the writer inserts, updates or deletes, before the change. Registering it
// also turns off SQLite's truncate shortcut for a DELETE without WHERE, which would skip it.
void note_change(void* self, sqlite3*, int, const char*, const char* table, sqlite3_int64,
                 sqlite3_int64) {
  // `self` is the connection's changed_slots_. Setting a bit again changes nothing, so a thousand
  // changed rows in one table still lead to one bump.
  static_cast<std::uint64_t*>(self)[0] |= std::uint64_t{1} << change_counters::slot_of(table);
}

}  // namespace

connection::connection(sqlite3* db) : db_(db) {}

connection::~connection() {
  // Statements are finalized first, since sqlite3_close_v2 keeps the handle alive while any
  // remain.
  clear_cache();
  sqlite3_close_v2(db_);
}

sqlite3* connection::raw() {
  return db_;
}

// SQLite switches autocommit off between BEGIN and the COMMIT or ROLLBACK.
bool connection::in_transaction() {
  return sqlite3_get_autocommit(db_) == 0;
}

// The number moves when another connection commits to the database, not for this connection's own
// commits, and is comparable only with earlier values from the same connection.
core::result<std::int64_t> connection::data_version() {
  auto prepared = prepare("PRAGMA data_version");
  if (!prepared.ok()) return std::move(prepared).err();
  sqlite3_stmt* stmt = prepared.value();
  statement_reset reset{stmt};
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) return sqlite_error(db_, rc, "data_version");
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt, 0));
}

// The counters are kept by address and must outlive the connection.
void connection::attach(std::uint64_t database_id, change_counters& counters) {
  database_id_ = database_id;
  counters_ = &counters;
}

// SQLite keeps the address of changed_slots_, so the connection must not move in memory while the
// hook is registered.
void connection::watch_changes() {
  sqlite3_preupdate_hook(db_, note_change, &changed_slots_);
}

// The mask is cleared even when no counters are attached, so the next transaction starts from an
// empty one.
void connection::publish_changes() {
  if (changed_slots_ != 0 && counters_ != nullptr) counters_->bump(changed_slots_);
  changed_slots_ = 0;
}

void connection::clear_cache() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
}

core::result<sqlite3_stmt*> connection::prepare(std::string_view sql) {
  // The key is the exact SQL text; a difference in spacing alone makes a second entry.
  if (auto it = cache_.find(sql); it != cache_.end()) return it->second;
  if (cache_.size() >= max_cached_statements) clear_cache();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) return sqlite_error(db_, rc, "prepare");
  // SQL holding only blanks or comments compiles without error but yields no statement.
  if (stmt == nullptr) return core::internal("prepare: empty statement");
  // SQLite compiles just the first statement and points `tail` past it. "SELECT 1;" followed by a
  // newline passes; "SELECT 1; SELECT 2" is refused, where its second half would otherwise be
  // silently ignored.
  for (const char* p = tail; p < sql.data() + sql.size(); ++p) {
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
      sqlite3_finalize(stmt);
      return core::internal("prepare: more than one statement");
    }
  }
  cache_.emplace(std::string(sql), stmt);
  return stmt;
}

core::status connection::bind(sqlite3_stmt* stmt, const std::vector<value>& params) {
  // SQLite treats an unbound parameter as NULL, so a missing value would go unnoticed without this
  // check.
  if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt))
    return core::internal("bind: " + std::to_string(params.size()) + " values for " +
                          std::to_string(sqlite3_bind_parameter_count(stmt)) + " parameters");
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1.
    int idx = static_cast<int>(i) + 1;
    const value& v = params[i];
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(v)) {
      rc = sqlite3_bind_null(stmt, idx);
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
      rc = sqlite3_bind_int64(stmt, idx, *n);
    } else if (const auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(stmt, idx, *d);
    } else {
      const auto& s = std::get<std::string>(v);
      // The parameter vector outlives the statement's execution, so no copy is needed.
      rc = sqlite3_bind_text64(stmt, idx, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) return sqlite_error(db_, rc, "bind");
  }
  return core::ok_v;
}

core::result<rows> connection::query(std::string_view sql, const std::vector<value>& params) {
  auto prepared = prepare(sql);
  if (!prepared.ok()) return std::move(prepared).err();
  sqlite3_stmt* stmt = prepared.value();
  statement_reset reset{stmt};
  if (auto s = bind(stmt, params); !s.ok()) return std::move(s).err();
  rows out;
  const int n = sqlite3_column_count(stmt);
  out.columns.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.columns.emplace_back(sqlite3_column_name(stmt, i));
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return sqlite_error(db_, rc, "query");
    auto& row = out.data.emplace_back();
    row.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) row.push_back(read_cell(stmt, i));
  }
  return out;
}

core::status connection::for_each_row(std::string_view sql, const std::vector<value>& params,
                                      const std::function<core::status(const row_view&)>& fn) {
  auto prepared = prepare(sql);
  if (!prepared.ok()) return std::move(prepared).err();
  sqlite3_stmt* stmt = prepared.value();
  statement_reset reset{stmt};
  if (auto s = bind(stmt, params); !s.ok()) return s;
  // One view serves all rows, reading whichever row the statement stands on, so what `fn` needs
  // later it must copy out.
  const row_view row(stmt);
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return core::ok_v;
    if (rc != SQLITE_ROW) return sqlite_error(db_, rc, "query");
    if (auto s = fn(row); !s.ok()) return s;
  }
}

core::result<std::int64_t> connection::execute(std::string_view sql,
                                               const std::vector<value>& params) {
  auto prepared = prepare(sql);
  if (!prepared.ok()) return std::move(prepared).err();
  sqlite3_stmt* stmt = prepared.value();
  statement_reset reset{stmt};
  if (auto s = bind(stmt, params); !s.ok()) return std::move(s).err();
  // Rows from a RETURNING clause are stepped over and dropped; use query to read them.
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return sqlite_error(db_, rc, "execute");
  }
  // Counts the rows of the latest INSERT, UPDATE or DELETE, without those changed by triggers.
  // Other statements leave the previous count in place.
  return static_cast<std::int64_t>(sqlite3_changes64(db_));
}

core::status connection::exec_script(std::string_view sql) {
  // sqlite3_exec needs a terminating NUL, which a string_view does not promise. It accepts several
  // statements and stops at the first error.
  std::string text(sql);
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlite_error(db_, rc, "script");
  return core::ok_v;
}

void connection::on_commit(std::function<void()> fn) {
  commit_callbacks_.push_back(std::move(fn));
}

std::vector<std::function<void()>> connection::take_commit_callbacks() {
  // The queue is emptied as it is handed over, so a callback cannot be taken twice.
  return std::exchange(commit_callbacks_, {});
}

void connection::drop_commit_callbacks() {
  commit_callbacks_.clear();
}

}  // namespace veltrano::store
