#pragma once

#include <cstdint>

struct sqlite3;

namespace veltrano::store {

// The name of a VFS that reads database files as the system's one does, except that every
// connection to a file shares one long-lived read-only mapping of it. SQLite drops a reader's
// pages whenever the file changed since its last snapshot, and unmaps its own mapping with
// them; pages found again in this mapping cost neither a read nor a page fault.
// Registered on first call; nullptr when it could not be.
const char* mapped_vfs_name();

// Cuts the write-ahead log file of `db`'s main database back to `limit` bytes, a little at a
// time, so that the writer's log writes, which wait for each step, never wait for all of a
// large file's blocks to be freed. Never below what the log holds since it last started over
// from its beginning, and not at all before it did in this process. An SQLite result code.
int cut_log_file(sqlite3* db, std::int64_t limit);

}  // namespace veltrano::store
