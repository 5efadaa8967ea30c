#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "core/result.h"
#include "functions/function_answer.h"
#include "store/connection.h"

namespace veltrano::functions {

// Tells a report when to stop: once its read budget, counted from the call's arrival, is spent
// or its client has gone. Every phase asks it (the statements through SQLite's progress handler,
// each row written, the loops between, the final write), so no phase outlives the promise.
class report_clock {
 public:
  using time_source = std::function<std::chrono::steady_clock::time_point()>;

  report_clock(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* gone,
               time_source now);

  // Whether the report must stop; once it must, it stays stopped.
  bool stopped();
  // The error a stopped phase answers, for the builders to pass up.
  static core::error stop_error();
  // The refusal of a stopped report, or none when it was not stopped.
  std::optional<function_answer> refusal() const;

 private:
  std::chrono::steady_clock::time_point deadline_;
  const std::atomic<bool>* gone_;
  time_source now_;
  bool gone_stop_ = false;
  bool budget_stop_ = false;
};

// While alive, SQLite asks the clock every few thousand steps of the connection's statements and
// stops the one running once it says so.
class statement_watch {
 public:
  statement_watch(store::connection& conn, report_clock& clock);
  ~statement_watch();
  statement_watch(const statement_watch&) = delete;
  statement_watch& operator=(const statement_watch&) = delete;

 private:
  store::connection& conn_;
};

}  // namespace veltrano::functions
