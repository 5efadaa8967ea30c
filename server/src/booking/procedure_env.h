#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "booking/clinic_clock.h"
#include "booking/public_limits.h"
#include "core/result.h"
#include "limits/memory_rates.h"

namespace veltrano::booking {

// What every public procedure runs with besides its call: the limits, the clock, and the
// counts of the procedures that only read, kept in memory so that they take no write.
struct procedure_env {
  public_limits limits;
  clock now = system_epoch_ms;
  std::shared_ptr<limits::memory_rates> reads = std::make_shared<limits::memory_rates>();
};

// A text argument; a missing or non-text one answers 22P02 naming it.
core::result<std::string> text_argument(const nlohmann::json& args, const char* key);

// The rate_events key of one limit, e.g. "rpc:get_public_busy_slots:<address>".
std::string rate_key(std::string_view counter, std::string_view who);

}  // namespace veltrano::booking
