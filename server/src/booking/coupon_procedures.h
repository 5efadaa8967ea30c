#pragma once

#include <nlohmann/json.hpp>

#include "booking/procedure_env.h"
#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::booking {

// [{valid, reason}] for p_code among the coupons of the active campaign of p_slug's root clinic;
// [] for an unknown slug. `reason` is null when valid.
core::result<nlohmann::json> check_privilege_coupon(rest::rpc_context& ctx,
                                                    const nlohmann::json& args,
                                                    const procedure_env& env);

// Marks the coupon used by p_name / p_phone, once: only for a code that checks valid, after a
// public booking at p_slug's clinic with that phone from the same client address within the last
// 10 minutes. Answers whether this call redeemed it.
core::result<nlohmann::json> redeem_privilege_coupon(rest::rpc_context& ctx,
                                                     const nlohmann::json& args,
                                                     const procedure_env& env);

inline constexpr std::int64_t redeem_after_booking_seconds = 600;

}  // namespace veltrano::booking
