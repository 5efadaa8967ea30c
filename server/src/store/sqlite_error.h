#pragma once

#include <string_view>

#include "core/error.h"

struct sqlite3;

namespace veltrano::store {

// The protocol's error for a failed SQLite call: constraint failures become 23505 (unique),
// 23503 (foreign key), 23502 (not null) and 23514 (check); busy or locked becomes 503, a full
// disk 503 "The server's storage is full." (53100), both with a Retry-After; anything else an
// internal error whose detail (with `context`) goes to the log only.
core::error sqlite_error(sqlite3* db, int rc, std::string_view context);

// 23503: a foreign key names no row (or a deleted row is still referenced). The row rules
// answer the same for a row the writer may not read, so the two cannot be told apart.
core::error foreign_key_error();

}  // namespace veltrano::store
