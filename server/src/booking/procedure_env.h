#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "booking/clinic_clock.h"
#include "booking/public_limits.h"
#include "core/result.h"

namespace veltrano::booking {

// What every public procedure runs with besides its call: the limits and the clock.
struct procedure_env {
  public_limits limits;
  clock now = system_epoch_ms;
};

// A text argument; a missing or non-text one answers 22P02 naming it.
core::result<std::string> text_argument(const nlohmann::json& args, const char* key);

// The rate_events key of one limit, e.g. "rpc:get_public_busy_slots:<address>".
std::string rate_key(std::string_view counter, std::string_view who);

}  // namespace veltrano::booking
