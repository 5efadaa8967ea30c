#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "core/result.h"
#include "core/thread_cpu_time.h"
#include "rest/change_sink.h"
#include "rest/checked_query.h"
#include "rest/delete_guard.h"
#include "rules/row_rules.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::rest {

// The writes of one table request, on the writer connection inside its transaction: each row
// passes rules::prepare_write before and rules::after_write after it is written; updated rows
// must still satisfy the table's update rule afterwards; any refusal is an error, so the caller's
// rollback leaves nothing changed. Changes of published tables go to the change sink after the
// commit. Each write answers the JSON array of the written rows (q's select list) when
// `representation` is set, else nullopt.
class table_writer {
 public:
  // The calling thread's processor time (the writer's, which every clinic's writes wait for).
  using turn_clock = std::function<std::chrono::nanoseconds()>;
  // The most rows one deleted row may take with it (some tenths of a second of the writer).
  static constexpr std::int64_t most_cascaded_rows = 10'000;

  // An update or delete that has taken `turn_budget` of `clock` stops before its next row, or
  // its next row of a cascade's walk, and answers 57014: its rows are not bounded in number, as
  // an insert's are. Each statement it runs is bounded by its rows (a statement is never
  // stopped part-way: SQLite would undo every write of the group with it), so a delete whose
  // row would take more than most_cascaded_rows with it through cascading keys, at any depth,
  // answers 57014 before it deletes anything.
  table_writer(store::connection& conn, const rules::scope& s, change_sink& changes,
               delete_guard guard = {},
               std::chrono::nanoseconds turn_budget = std::chrono::nanoseconds::max(),
               turn_clock clock = core::thread_cpu_time);

  // Inserts `rows`, objects whose keys are columns of the table. With `merge`, a row matching
  // a stored one on q.on_conflict (default: id) updates that row with only its own columns.
  core::result<std::optional<std::string>> insert(const checked_query& q,
                                                  std::vector<nlohmann::json> rows, bool merge,
                                                  bool representation);
  // Applies `patch` to the rows `found` (find_target_rows' answer, outside the writer's turn)
  // that the rules still let the scope update and q's filters still select: a row stored as it
  // was found matches them as it did, and only a row changed since meets the filters again, so
  // the writer's turn costs the rows found, never the filters over the table.
  core::result<std::optional<std::string>> update(const checked_query& q, nlohmann::json patch,
                                                  const store::rows& found, bool representation);
  // As above, finding the rows in the writer's turn: for a query that names its row by a
  // unique key (names_one_row), whose search is one lookup.
  core::result<std::optional<std::string>> update(const checked_query& q, nlohmann::json patch,
                                                  bool representation);
  // Deletes the rows `found` (as update) that the rules let the scope delete, q's filters still
  // select and the delete guard lets go.
  core::result<std::optional<std::string>> remove(const checked_query& q, const store::rows& found,
                                                  bool representation);
  core::result<std::optional<std::string>> remove(const checked_query& q, bool representation);

 private:
  using encoded_row = std::vector<std::pair<const catalog::column*, store::value>>;
  // The rows an update or delete reaches under the rules: rowid first, then the stored cells.
  struct targets {
    store::rows rows;
    std::vector<std::int64_t> rowids;
  };

  // The rows `found` still reaches; without `found`, the rows q reaches now.
  core::result<targets> find_targets(const checked_query& q, rules::operation op,
                                     const store::rows* found);
  core::result<std::optional<std::string>> update_rows(const checked_query& q, nlohmann::json patch,
                                                       const store::rows* found,
                                                       bool representation);
  core::result<std::optional<std::string>> remove_rows(const checked_query& q,
                                                       const store::rows* found,
                                                       bool representation);

  core::result<std::int64_t> insert_one(const catalog::table& t, nlohmann::json row);
  core::status update_one(const catalog::table& t, const encoded_row& set, std::int64_t rowid,
                          const nlohmann::json& old_row);
  struct stored_row {
    std::int64_t rowid;
    nlohmann::json row;
  };
  core::result<stored_row> write_row(const catalog::table& t, const std::string& sql,
                                     const std::vector<store::value>& params,
                                     std::optional<std::int64_t> rowid, std::string_view verb);
  core::status check_rule(const catalog::table& t, rules::operation op, std::int64_t rowid);
  // 57014 once the write has used its turn budget.
  core::status within_turn() const;
  core::result<std::optional<std::string>> represent(const checked_query& q,
                                                     const std::vector<std::int64_t>& rowids,
                                                     bool representation);
  void notify(const catalog::table& t, const char* event, nlohmann::json record,
              nlohmann::json old_record);
  // Asks the delete guard about every row that deleting `old_row` of `t` removes through
  // ON DELETE CASCADE keys (followed a few levels deep); called before the delete runs.
  core::status guard_cascade(const catalog::table& t, const nlohmann::json& old_row, int depth);
  // Reports the rows of published tables that deleting `old_row` of `t` removes through
  // ON DELETE CASCADE keys (followed a few levels deep); called before the delete runs.
  core::status notify_cascade(const catalog::table& t, const nlohmann::json& old_row, int depth);
  // Counts against `left` the rows deleting `old_row` of `t` takes with it through cascading
  // keys, at every depth: 57014 once they pass it. Each read asks for no more rows than are
  // left, so the count costs at most the allowance.
  core::status cascade_within(const catalog::table& t, const nlohmann::json& old_row,
                              std::int64_t& left);
  // fn(child, sql, key) for each table whose rows deleting `old_row` of `t` takes with it
  // through an ON DELETE CASCADE key: `sql` selects those rows as stored, given `key`. Stops at
  // fn's first error.
  template <class F>
  core::status each_cascade(const catalog::table& t, const nlohmann::json& old_row, F&& fn);

  store::connection& conn_;
  const rules::scope& scope_;
  change_sink& changes_;
  delete_guard guard_;
  const std::chrono::nanoseconds turn_budget_;
  const turn_clock clock_;
  const std::chrono::nanoseconds started_;
};

// Whether q's filters name one row by a unique key of its table (id=eq.X, or each column of
// another unique key with eq): its update or delete finds that row in the writer's turn.
bool names_one_row(const checked_query& q);

// The stored cells of `t` (its columns in order, from `cells[first]` on) as the client reads them.
nlohmann::json decode_row(const catalog::table& t, const std::vector<store::value>& cells,
                          std::size_t first);

}  // namespace veltrano::rest
