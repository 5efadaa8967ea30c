#pragma once

#include <chrono>
#include <functional>

#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "core/thread_cpu_time.h"
#include "rest/change_sink.h"
#include "rest/checked_query.h"
#include "rest/delete_guard.h"
#include "rest/rpc_registry.h"
#include "store/database.h"

namespace veltrano::rest {

// Asked before every table read, outside any transaction, with the checked query and whether
// it may write (not on an event loop); an error answers the read, and false says it must write
// first, so the read runs again where it may. Modules above rest (the consent links' expiry)
// provide it; empty, reads go straight ahead.
using read_hook =
    std::function<core::result<bool>(store::database&, const checked_query&, bool may_write)>;

// Everything /rest/v1 needs; the app owns each part and keeps it alive while the server runs.
struct service {
  store::database& db;
  const catalog::catalog& schema;
  const auth::token_verifier& tokens;
  rpc_registry& procedures;
  change_sink& changes;
  delete_guard guard_delete = {};
  read_hook before_read = {};
  // The longest a table read may run.
  std::chrono::milliseconds read_budget{30'000};
  // A read on an event loop that runs longer than this goes on on the blocking pool.
  std::chrono::milliseconds loop_share{20};
  // The most of the writer's processor time one update or delete may take (table_writer), and
  // the clock it is counted on.
  std::chrono::milliseconds write_budget{1'000};
  std::function<std::chrono::nanoseconds()> write_clock = core::thread_cpu_time;
};

}  // namespace veltrano::rest
