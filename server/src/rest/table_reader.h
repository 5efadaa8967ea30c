#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"
#include "rest/checked_query.h"
#include "rules/row_rules.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::rest {

struct read_answer {
  std::string body;                   // the JSON array of rows (empty when rows were not asked for)
  std::int64_t rows = 0;              // how many rows the answer holds (or would hold)
  std::optional<std::int64_t> total;  // with a count: every row the filters select
  // Stopped at read_time::hand_over, unanswered: run it again where it may take its time.
  bool handed_over = false;
};

// How long a read may run: past `deadline` it answers an error (57014); past `hand_over`, when
// set (on an event loop, whose other connections wait meanwhile), it stops and answers
// handed_over. Once `gone` is set (its client has left) it stops and answers an error.
struct read_time {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::optional<std::chrono::steady_clock::time_point> hand_over;
  const std::atomic<bool>* gone = nullptr;
};

// The faster paths a read may take; each gives the same answer as the plain single statement,
// which is what turning them off runs.
struct read_paths {
  bool substring_index = true;  // a substring search may read its index
  bool embeds_per_read = true;  // one lookup per embed for all rows, not a subquery per row
  // A search walks the table in its order for a short while before it turns to the index;
  // false: to the index at once.
  bool walk_first = true;
};

// Runs a checked read on `conn` under `s`'s rules. `with_rows` false (HEAD) answers only the
// count and the number of rows the body would have held.
core::result<read_answer> run_read(store::connection& conn, const checked_query& q,
                                   const rules::scope& s, bool with_rows, bool with_count,
                                   const read_paths& paths = {}, const read_time& time = {});

// The rows an update or delete of `q` reaches under `s`'s rules, found on a reader outside the
// writer's turn under a read's time limits: rowid first, then the stored cells; or, as run_read,
// handed_over or an error (57014). table_writer checks them again in the writer's turn.
struct target_answer {
  store::rows rows;
  bool handed_over = false;
};
core::result<target_answer> find_target_rows(store::connection& conn, const checked_query& q,
                                             const rules::scope& s, rules::operation op,
                                             const read_time& time = {});

// The Content-Range value of a counted read: "first-last/total", or "*/total" with no rows.
std::string content_range(std::int64_t offset, std::int64_t rows, std::int64_t total);

// Concatenates one-JSON-object-per-row results into a JSON array.
std::string json_array_of_rows(const store::rows& rows);

}  // namespace veltrano::rest
