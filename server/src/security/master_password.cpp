/*
 * Checks and replaces a clinic's master password. Both procedures load the settings row first,
 * which also settles permission, then ask the throttle before testing the password or code, so a
 * blocked clinic learns nothing about either. Checking compares digests and ends in a delete
 * grant; setting needs a phone code confirmed by the provider before the new digest is stored.
 * Failures are counted under separate kinds, so a block on one procedure leaves the other open.
 */
#include "security/master_password.h"

#include "auth/crypto.h"
#include "auth/time_text.h"
#include "security/failure_throttle.h"
#include "security/guarded_delete.h"
#include "security/settings_row.h"

namespace veltrano::security {
namespace {

bool six_digits(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Brings differently written numbers to one form: "+91 01234-56789" and "0123456789" both give
// "910123456789".
std::string otp_identifier(std::string_view phone) {
  std::string digits;
  for (char c : phone)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() < 10) return "";
  return "91" + digits.substr(digits.size() - 10);
}

core::result<nlohmann::json> master_password::verify(service& svc, rest::rpc_context& ctx,
                                                     const nlohmann::json& args) {
  auto row = settings_row::load(ctx.conn, args, ctx.scope, false);
  if (!row) return std::move(row).err();
  auto password = text_arg(args, "p_password");
  if (!password) return std::move(password).err();
  std::int64_t now = svc.now();
  if (auto s = failure_throttle::check(ctx.conn, row->clinic_id, "master", now); !s)
    return std::move(s).err();
  if (!row->has_master_password()) return nlohmann::json(false);

  // Text that isn't six digits is a mismatch like any other and is counted below; it just skips
  // the digest. The constant-time comparison keeps the response time from showing how much of the
  // digest matched.
  bool match = six_digits(*password) &&
               auth::constant_time_equal(svc.digest(*password), row->master_password_hash);
  if (!match) {
    if (auto s = failure_throttle::record_failure(ctx.conn, row->clinic_id, "master", now); !s)
      return std::move(s).err();
    return nlohmann::json(false);
  }
  if (auto s = give_delete_grant(ctx.conn, *ctx.scope.user_id, row->clinic_id, now); !s)
    return std::move(s).err();
  if (auto s = failure_throttle::clear(ctx.conn, row->clinic_id, "master"); !s)
    return std::move(s).err();
  return nlohmann::json(true);
}

core::result<nlohmann::json> master_password::set(service& svc, rest::rpc_context& ctx,
                                                  const nlohmann::json& args) {
  auto row = settings_row::load(ctx.conn, args, ctx.scope, true);
  if (!row) return std::move(row).err();
  auto password = text_arg(args, "p_password");
  if (!password) return std::move(password).err();
  auto code = text_arg(args, "p_otp_code");
  if (!code) return std::move(code).err();
  std::optional<std::string> request_id;
  // A missing, null or empty p_request_id means no request id; any other value that isn't text is
  // an error.
  if (auto it = args.find("p_request_id"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return core::bad_request("Argument p_request_id must be text.", "22P02");
    if (!it->get<std::string>().empty()) request_id = it->get<std::string>();
  }
  std::int64_t now = svc.now();
  if (auto s = failure_throttle::check(ctx.conn, row->clinic_id, "set_master", now); !s)
    return std::move(s).err();
  // A malformed password or a clinic without a usable phone is turned down before the provider is
  // asked, and doesn't count as a failure.
  if (!six_digits(*password)) return refusal("Master password must be exactly 6 digits.");

  std::vector<std::string> phones;
  // When both columns hold the same number in different spellings, it is kept once, so the
  // provider isn't asked twice about it.
  for (const auto& phone : {row->phone, row->recovery_phone}) {
    std::string id = otp_identifier(phone);
    if (!id.empty() && (phones.empty() || phones.front() != id)) phones.push_back(id);
  }
  if (phones.empty()) return refusal("No phone number on file for this clinic.");

  // This only views the text owned by request_id, which must stay unchanged until the loop is
  // done.
  std::optional<std::string_view> request;
  if (request_id) request = *request_id;
  bool confirmed = false;
  // Once one phone is confirmed, the provider isn't asked about the next.
  for (const auto& phone : phones)
    if (!confirmed && svc.otp().verify(phone, *code, request)) confirmed = true;
  if (!confirmed) {
    if (auto s = failure_throttle::record_failure(ctx.conn, row->clinic_id, "set_master", now); !s)
      return std::move(s).err();
    return nlohmann::json("refused");
  }
  auto w = ctx.conn.execute(
      "UPDATE \"clinic_settings\" SET \"master_password_hash\" = ?, \"master_password_set\" = 1, "
      "\"updated_at\" = ? WHERE \"id\" = ?",
      {svc.digest(*password), auth::timestamp_text(now), row->id});
  if (!w) return std::move(w).err();
  if (auto s = failure_throttle::clear(ctx.conn, row->clinic_id, "set_master"); !s)
    return std::move(s).err();
  return nlohmann::json("ok");
}

}  // namespace veltrano::security
