#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::functions {

// A clinic's headline numbers over local days from..to.
struct figures {
  std::int64_t new_patients = 0;
  std::int64_t appointments = 0;
  std::int64_t completed = 0;
  double collections = 0;
};

core::result<figures> period_figures(store::connection& conn, const std::string& clinic_id,
                                     const std::string& root_clinic_id, std::int64_t from_day,
                                     std::int64_t to_day);

// The figures as message variables (all text).
nlohmann::json figures_variables(const figures& f);

}  // namespace veltrano::functions
