#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "store/change_counters.h"
#include "store/row_view.h"
#include "store/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace veltrano::store {

// One SQLite connection with its own cache of prepared statements. Not thread-safe: a
// connection is only ever used by the thread that borrowed it from the database.
class connection {
 public:
  // Takes ownership of an open handle and closes it on destruction.
  explicit connection(sqlite3* db);
  ~connection();
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  // Runs one statement with bound parameters (?1, ?2, ... or ?) and answers every row it
  // produced, RETURNING rows included. The statement is prepared once per connection.
  core::result<rows> query(std::string_view sql, const std::vector<value>& params = {});
  // Runs one statement to completion and answers the number of rows it changed.
  core::result<std::int64_t> execute(std::string_view sql, const std::vector<value>& params = {});
  // Runs one statement and hands each row to fn in place, without copying its cells; an
  // error from fn stops the statement and is the answer.
  core::status for_each_row(std::string_view sql, const std::vector<value>& params,
                            const std::function<core::status(const row_view&)>& fn);
  // Runs several statements without parameters (migrations, set-up); nothing is cached.
  core::status exec_script(std::string_view sql);

  // Inside database::write: fn runs after the transaction commits, and never if it rolls back.
  void on_commit(std::function<void()> fn);
  // Hands over the callbacks registered so far (after a commit) and forgets them.
  std::vector<std::function<void()>> take_commit_callbacks();
  // Forgets the callbacks registered so far (after a rollback).
  void drop_commit_callbacks();

  sqlite3* raw();

  // Identifies the database this connection belongs to, unique for the process's lifetime.
  std::uint64_t database_id() const { return database_id_; }
  // The database's change count for `table` (see change_counters); while pinned, the count as
  // it stood when pinned.
  std::uint64_t changes_of(std::string_view table) const {
    return pinned_ ? (*pinned_)[change_counters::slot_of(table)] : counters_->of(table);
  }
  // Before a snapshot held across reads is taken: its reads then answer counts that are never
  // newer than what the snapshot shows, whatever commits while they run.
  void pin_changes() { pinned_ = counters_->all(); }
  void unpin_changes() { pinned_.reset(); }
  // True inside an open transaction (the writer within database::write).
  bool in_transaction();
  // SQLite's data version: moves whenever another connection, of this process or of another
  // program, committed a change that this one has not yet read past (never for its own
  // commits). Read inside a transaction, it describes that transaction's snapshot.
  core::result<std::int64_t> data_version();

  // Set by the database when it opens the connection.
  void attach(std::uint64_t database_id, change_counters& counters);
  // On the writer: notes every table whose rows change, for publish_changes.
  void watch_changes();
  // After the transaction ends: counts the change of every table noted since the last call.
  void publish_changes();
  // True when this connection changed `table`'s rows in the transaction it has open (or may
  // have: tables share counters).
  bool has_unpublished_changes(std::string_view table) const {
    return (changed_slots_ >> change_counters::slot_of(table)) & 1;
  }
  // Notes every table as changed (a schema change may have rebuilt or renamed any of them).
  void note_all_changed() { changed_slots_ = ~std::uint64_t{0}; }

 private:
  struct sql_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };

  // The cached statement for sql, prepared on first use; reset and unbound.
  core::result<sqlite3_stmt*> prepare(std::string_view sql);
  core::status bind(sqlite3_stmt* stmt, const std::vector<value>& params);
  void clear_cache();

  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*, sql_hash, std::equal_to<>> cache_;
  std::vector<std::function<void()>> commit_callbacks_;
  std::uint64_t database_id_ = 0;
  change_counters* counters_ = nullptr;
  std::uint64_t changed_slots_ = 0;
  std::optional<std::array<std::uint64_t, change_counters::slots>> pinned_;
};

}  // namespace veltrano::store
