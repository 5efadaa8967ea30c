/*
 * Ties a clock to a connection's progress handler while the object lives. SQLite keeps one such
 * handler per connection, so two watches must not overlap.
 */
#include "store/statement_watch.h"

#include <sqlite3.h>

namespace veltrano::store {
namespace {

int ask_clock(void* clock) {
  return static_cast<core::call_clock*>(clock)->stopped() ? 1 : 0;
}

}  // namespace

statement_watch::statement_watch(connection& conn, core::call_clock& clock) : conn_(conn) {
  sqlite3_progress_handler(conn_.raw(), 10'000, &ask_clock, &clock);
}

statement_watch::~statement_watch() {
  sqlite3_progress_handler(conn_.raw(), 0, nullptr, nullptr);
}

}  // namespace veltrano::store
