/*
 * Latches the first reason a call must stop, so later checks return without reading the clock or
 * flag again.
 */
#include "core/call_clock.h"

#include <utility>

namespace veltrano::core {

call_clock::call_clock(std::chrono::steady_clock::time_point deadline,
                       const std::atomic<bool>* gone, time_source now)
    : deadline_(deadline), gone_(gone), now_(std::move(now)) {}

bool call_clock::stopped() {
  if (why_ != stop::none) return true;
  const bool late = now_() >= deadline_;
  // When both hold at once, a departed client outranks a spent budget.
  if (gone_ && gone_->load(std::memory_order_relaxed))
    why_ = stop::gone;
  else if (late)
    why_ = stop::budget;
  return why_ != stop::none;
}

}  // namespace veltrano::core
