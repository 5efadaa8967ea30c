#pragma once

#include <optional>

#include "core/call_clock.h"
#include "core/result.h"
#include "functions/function_answer.h"

namespace veltrano::functions {

// Tells a report when to stop: once its read budget, counted from the call's arrival, is spent
// or its client has gone. Every phase asks it (the statements through store::statement_watch,
// each row written, the loops between, the final write), so no phase outlives the promise.
class report_clock : public core::call_clock {
 public:
  using call_clock::call_clock;

  // The error a stopped phase answers, for the builders to pass up.
  static core::error stop_error();
  // The refusal of a stopped report, or none when it was not stopped.
  std::optional<function_answer> refusal() const;
};

}  // namespace veltrano::functions
