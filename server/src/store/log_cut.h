#pragma once

#include <cstdint>

struct sqlite3;

namespace veltrano::store {

struct cut_step {
  int rc;     // an SQLite result code
  bool more;  // whether a further step would cut more
};

// One step of cutting the write-ahead log file of `db`'s main database back to `limit` bytes:
// frees at most `step` bytes from the file's end, and never a byte of the log as SQLite's
// wal-index records it for every process that uses the file. The step holds SQLite's write
// lock on the log (BEGIN IMMEDIATE, then ROLLBACK), so that no connection of any process
// appends to it meanwhile, and writers go on between steps. `db` must have no transaction open.
cut_step cut_log_step(sqlite3* db, std::int64_t limit, std::int64_t step);

}  // namespace veltrano::store
