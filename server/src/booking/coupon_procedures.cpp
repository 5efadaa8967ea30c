/*
 * Judges and redeems coupon codes for the public booking page. Both procedures pass a rate limit,
 * read their text arguments, turn the slug into a clinic and ask check_coupon about the root
 * clinic's campaign. The check ends with that verdict; the redeem also wants a recent
 * public_bookings row, which create_public_booking writes, and then marks the coupon. A refusal by
 * the data is an ordinary answer, while limits, bad arguments and failed queries come back as
 * errors.
 */
#include "booking/coupon_procedures.h"

#include "booking/coupon_check.h"
#include "booking/plain_text.h"
#include "booking/public_clinic.h"
#include "booking/public_messages.h"
#include "limits/rate_limiter.h"

namespace veltrano::booking {

core::result<nlohmann::json> check_privilege_coupon(rest::rpc_context& ctx,
                                                    const nlohmann::json& args,
                                                    const procedure_env& env) {
  const std::int64_t now = env.now();
  // Both limits go by client address and come before the arguments are read, so malformed calls
  // meet them too.
  auto admitted = env.reads->admit({{rate_key("check_privilege_coupon", ctx.client_address),
                                     env.limits.coupon_checks_per_minute},
                                    {rate_key("check_privilege_coupon:day", ctx.client_address),
                                     env.limits.coupon_checks_per_day}},
                                   now, message::too_many);
  if (!admitted) return std::move(admitted).err();
  auto slug = text_argument(args, "p_slug");
  if (!slug) return std::move(slug).err();
  auto code = text_argument(args, "p_code");
  if (!code) return std::move(code).err();

  auto clinic = clinic_by_slug(ctx.conn, *slug);
  if (!clinic) return std::move(clinic).err();
  if (!*clinic) return nlohmann::json::array();
  // Keyed by the root clinic, so checks at all its branches draw on one daily count, whatever
  // address they come from.
  auto per_clinic =
      env.reads->admit({{rate_key("check_privilege_coupon:clinic", (*clinic)->root_id),
                         env.limits.coupon_checks_per_clinic_day}},
                       now, message::too_many);
  if (!per_clinic) return std::move(per_clinic).err();

  auto verdict = check_coupon(ctx.conn, (*clinic)->root_id, *code, utc_timestamp_text(now));
  if (!verdict) return std::move(verdict).err();
  return nlohmann::json::array(
      {{{"valid", !verdict->reason},
        {"reason", verdict->reason ? nlohmann::json(*verdict->reason) : nlohmann::json(nullptr)}}});
}

core::result<nlohmann::json> redeem_privilege_coupon(rest::rpc_context& ctx,
                                                     const nlohmann::json& args,
                                                     const procedure_env& env) {
  const std::int64_t now = env.now();
  auto admitted = limits::rate_limiter::admit(
      ctx.conn,
      {{rate_key("redeem_privilege_coupon", ctx.client_address), env.limits.redeems_per_hour}}, now,
      message::too_many);
  if (!admitted) return std::move(admitted).err();
  auto slug = text_argument(args, "p_slug");
  if (!slug) return std::move(slug).err();
  auto code = text_argument(args, "p_code");
  if (!code) return std::move(code).err();
  auto name_arg = text_argument(args, "p_name");
  if (!name_arg) return std::move(name_arg).err();
  auto phone = text_argument(args, "p_phone");
  if (!phone) return std::move(phone).err();
  const std::string name(trim_spaces(*name_arg));
  const auto name_length = utf8_length(name);
  // The name is measured after trimming and in characters: 100 two-byte letters pass although they
  // take 200 bytes, and a name of spaces alone has length 0 and answers false.
  if (name_length < 1 || name_length > 100 || !ten_digits(*phone)) return nlohmann::json(false);

  auto clinic = clinic_by_slug(ctx.conn, *slug);
  if (!clinic) return std::move(clinic).err();
  if (!*clinic) return nlohmann::json(false);

  // With now in milliseconds, 600 * 1000 puts the earliest accepted booking 600,000 ms back. The
  // row must carry this clinic's own id, so a booking at another branch does not count.
  auto booked = ctx.conn.query(
      "SELECT 1 FROM \"public_bookings\" WHERE \"clinic_id\" = ? AND \"phone\" = ? "
      "AND \"client_address\" = ? AND \"created_at\" >= ? LIMIT 1",
      {(*clinic)->id, *phone, std::string(ctx.client_address),
       utc_timestamp_text(now - redeem_after_booking_seconds * 1000)});
  if (!booked) return std::move(booked).err();
  if (booked->data.empty()) return nlohmann::json(false);

  const std::string now_text = utc_timestamp_text(now);
  auto verdict = check_coupon(ctx.conn, (*clinic)->root_id, *code, now_text);
  if (!verdict) return std::move(verdict).err();
  // check_coupon also returns the id of a coupon that may not be used, so both fields have to be
  // tested.
  if (!verdict->coupon_id || verdict->reason) return nlohmann::json(false);

  // The single conditional update is what makes a second redeem of the same coupon fail.
  auto changed = ctx.conn.execute(
      "UPDATE \"privilege_coupons\" SET \"is_used\" = 1, \"used_by_name\" = ?, "
      "\"used_by_phone\" = ?, \"used_at\" = ? WHERE \"id\" = ? AND \"is_used\" = 0",
      {name, *phone, now_text, *verdict->coupon_id});
  if (!changed) return std::move(changed).err();
  // A count of 0 means the coupon was no longer unused when the update ran, and this call answers
  // false.
  return nlohmann::json(*changed == 1);
}

}  // namespace veltrano::booking
