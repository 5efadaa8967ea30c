#pragma once

#include <chrono>
#include <cstdint>

#include "core/result.h"
#include "storage/file_tree.h"
#include "store/database.h"

namespace veltrano::storage {

// Long enough that an upload or a report still on its way to its commit is never swept.
inline constexpr std::chrono::seconds default_sweep_grace = std::chrono::minutes(5);

struct swept {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};

// Removes what a write left behind when it never committed (the process killed, the commit
// failed) or when the file it superseded could not go: staged files, and stored files that no
// storage_objects row names, each only once unchanged for `grace`. For start-up, before the
// server takes requests; a failed read of the rows removes nothing more.
core::result<swept> sweep_unnamed_files(store::database& db, const file_tree& files,
                                        std::chrono::seconds grace = default_sweep_grace);

}  // namespace veltrano::storage
