#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace veltrano::core {

// Tells a call when to stop: once its budget, counted from its arrival, is spent or its client
// has gone (`gone` null: never asked). Once it must, it stays stopped.
class call_clock {
 public:
  using time_source = std::function<std::chrono::steady_clock::time_point()>;
  enum class stop { none, budget, gone };

  call_clock(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* gone,
             time_source now = std::chrono::steady_clock::now);

  // Whether the call must stop, asked now.
  bool stopped();
  // Why an earlier stopped() said so; none while it has not.
  stop why() const { return why_; }

 private:
  std::chrono::steady_clock::time_point deadline_;
  const std::atomic<bool>* gone_;
  time_source now_;
  stop why_ = stop::none;
};

}  // namespace veltrano::core
