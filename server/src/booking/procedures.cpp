/*
 * Binds the public booking procedures to their names in the RPC registry. Each handler carries the
 * same environment of limits, clock and in-memory counts, so the registry passes in only the call
 * context and arguments.
 */
#include "booking/procedures.h"

#include <tuple>

#include "booking/coupon_procedures.h"
#include "booking/page_procedures.h"
#include "booking/public_booking.h"

namespace veltrano::booking {

void register_procedures(rest::rpc_registry& registry, const public_limits& limits, clock now) {
  // The default initialiser creates reads here, once. The handlers copy env, but the shared
  // pointer makes them all count in one memory_rates.
  const procedure_env env{limits, std::move(now)};
  using procedure = core::result<nlohmann::json> (*)(rest::rpc_context&, const nlohmann::json&,
                                                     const procedure_env&);
  // The page's reads count their calls in memory and take no write transaction.
  constexpr auto read = rest::rpc_access::read;
  constexpr auto write = rest::rpc_access::write;
  const std::tuple<const char*, procedure, rest::rpc_access> all[] = {
      {"get_clinic_booking_info", get_clinic_booking_info, read},
      {"get_clinic_booking_color", get_clinic_booking_color, read},
      {"get_clinic_booking_logo", get_clinic_booking_logo, read},
      {"get_clinic_booking_alert_phone", get_clinic_booking_alert_phone, read},
      {"get_active_offer_campaign", get_active_offer_campaign, read},
      {"get_public_busy_slots", get_public_busy_slots, read},
      {"check_privilege_coupon", check_privilege_coupon, read},
      {"redeem_privilege_coupon", redeem_privilege_coupon, write},
      {"create_public_booking", create_public_booking, write},
  };
  for (const auto& [name, fn, access] : all) {
    // fn is a structured binding, which a lambda cannot capture by plain name before C++20; the
    // init-capture copies the pointer.
    registry.add(
        name,
        [env, fn = fn](rest::rpc_context& ctx, const nlohmann::json& args) {
          return fn(ctx, args, env);
        },
        true, access);
  }
}

}  // namespace veltrano::booking
