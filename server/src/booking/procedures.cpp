#include "booking/procedures.h"

#include "booking/coupon_procedures.h"
#include "booking/page_procedures.h"
#include "booking/public_booking.h"

namespace veltrano::booking {

void register_procedures(rest::rpc_registry& registry, const public_limits& limits, clock now) {
  const procedure_env env{limits, std::move(now)};
  using procedure = core::result<nlohmann::json> (*)(rest::rpc_context&, const nlohmann::json&,
                                                     const procedure_env&);
  const std::pair<const char*, procedure> all[] = {
      {"get_clinic_booking_info", get_clinic_booking_info},
      {"get_clinic_booking_color", get_clinic_booking_color},
      {"get_clinic_booking_logo", get_clinic_booking_logo},
      {"get_clinic_booking_alert_phone", get_clinic_booking_alert_phone},
      {"get_active_offer_campaign", get_active_offer_campaign},
      {"get_public_busy_slots", get_public_busy_slots},
      {"check_privilege_coupon", check_privilege_coupon},
      {"redeem_privilege_coupon", redeem_privilege_coupon},
      {"create_public_booking", create_public_booking},
  };
  for (const auto& [name, fn] : all) {
    registry.add(
        name,
        [env, fn = fn](rest::rpc_context& ctx, const nlohmann::json& args) {
          return fn(ctx, args, env);
        },
        true, rest::rpc_access::write);
  }
}

}  // namespace veltrano::booking
