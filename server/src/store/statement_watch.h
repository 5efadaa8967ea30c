#pragma once

#include "core/call_clock.h"
#include "store/connection.h"

namespace veltrano::store {

// While alive, SQLite asks the clock every 10,000 steps of the connection's statements and
// interrupts the one running once it says stop (the statement answers 57014).
class statement_watch {
 public:
  statement_watch(connection& conn, core::call_clock& clock);
  ~statement_watch();
  statement_watch(const statement_watch&) = delete;
  statement_watch& operator=(const statement_watch&) = delete;

 private:
  connection& conn_;
};

}  // namespace veltrano::store
