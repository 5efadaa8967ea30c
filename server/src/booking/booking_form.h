#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "booking/clinic_clock.h"
#include "core/result.h"

namespace veltrano::booking {

// The patient's part of a public booking, checked field by field.
struct booking_form {
  std::string name;  // trimmed
  std::string phone;
  std::optional<std::int64_t> age;
  std::optional<std::string> gender;  // lower case
  std::int64_t day = 0;               // the chosen calendar day
  std::string date;                   // YYYY-MM-DD
  int start_minute = 0;
  std::string time;  // HH:MM
  int duration_minutes = 0;
  std::optional<std::string> notes;
};

inline constexpr std::int64_t booking_days_ahead = 365;

// A refusal a patient reads as it is: status 400, code P0001.
core::error patient_refusal(std::string_view message);

// Reads p_name, p_phone, p_age, p_gender, p_date, p_time, p_duration_minutes and p_notes. The
// first field that fails answers its refusal. The date may not lie before the clinic's today
// nor more than a year ahead; on today the time must be later than now.
core::result<booking_form> read_booking_form(const nlohmann::json& args, const clinic_now& now);

}  // namespace veltrano::booking
