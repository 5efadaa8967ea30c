#pragma once

#include <nlohmann/json.hpp>

#include "booking/procedure_env.h"
#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::booking {

// create_public_booking: inside the caller's one write transaction, checks the clinic (it must
// have a slug), every field, the opening hours and the free capacity (fewer overlapping
// appointments than max(doctors, 1)); then finds or creates the patient at the root clinic by
// phone and name and adds a pending online appointment and its public_bookings row.
// Answers {appointment_id}; refusals are P0001 with the sentence the patient reads.
core::result<nlohmann::json> create_public_booking(rest::rpc_context& ctx,
                                                   const nlohmann::json& args,
                                                   const procedure_env& env);

}  // namespace veltrano::booking
