#pragma once

#include <nlohmann/json.hpp>

#include "booking/procedure_env.h"
#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::booking {

// The booking page's reads, each for the clinic its slug names (a branch's slug gives the branch;
// the campaign comes from its root). An unknown slug answers [] or null.

// [{clinic_id, clinic_name, tagline, phone, logo_url, operating_hours, doctor_count}] or [].
core::result<nlohmann::json> get_clinic_booking_info(rest::rpc_context& ctx,
                                                     const nlohmann::json& args,
                                                     const procedure_env& env);
// "#rrggbb" or null.
core::result<nlohmann::json> get_clinic_booking_color(rest::rpc_context& ctx,
                                                      const nlohmann::json& args,
                                                      const procedure_env& env);
// The settings' logo address or null.
core::result<nlohmann::json> get_clinic_booking_logo(rest::rpc_context& ctx,
                                                     const nlohmann::json& args,
                                                     const procedure_env& env);
// The trimmed booking alert phone, null when blank.
core::result<nlohmann::json> get_clinic_booking_alert_phone(rest::rpc_context& ctx,
                                                            const nlohmann::json& args,
                                                            const procedure_env& env);
// [{campaign_id, name, description, valid_until, offers: [{id, label}]}] or [].
core::result<nlohmann::json> get_active_offer_campaign(rest::rpc_context& ctx,
                                                       const nlohmann::json& args,
                                                       const procedure_env& env);
// [{appt_time, duration_minutes}] of a clinic that has a slug, for p_clinic_id and p_date: every
// appointment with a time that is not cancelled, ordered by time; no patient or doctor data.
core::result<nlohmann::json> get_public_busy_slots(rest::rpc_context& ctx,
                                                   const nlohmann::json& args,
                                                   const procedure_env& env);

}  // namespace veltrano::booking
