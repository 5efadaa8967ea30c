/*
 * Stores a clinic's recovery phone or e-mail after a code proves it. Both procedures load the
 * settings row as admin, read their arguments and pass the throttle before looking at the code.
 * They differ in who confirms it: the provider for a phone, the verification_codes table for an
 * e-mail. Success writes the contact with its verified flag and clears the failures of that kind.
 */
#include "security/recovery_contacts.h"

#include "auth/time_text.h"
#include "rules/stored_value.h"
#include "security/failure_throttle.h"
#include "security/settings_row.h"

namespace veltrano::security {
namespace {

bool ten_digits(std::string_view text) {
  if (text.size() != 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string trimmed_lower(std::string_view s) {
  auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  auto last = s.find_last_not_of(" \t\r\n");
  return rules::lower_ascii(s.substr(first, last - first + 1));
}

}  // namespace

core::result<nlohmann::json> recovery_contacts::verify_phone(service& svc, rest::rpc_context& ctx,
                                                             const nlohmann::json& args) {
  auto row = settings_row::load(ctx.conn, args, ctx.scope, true);
  if (!row) return std::move(row).err();
  auto phone = text_arg(args, "p_phone");
  if (!phone) return std::move(phone).err();
  auto code = text_arg(args, "p_code");
  if (!code) return std::move(code).err();
  std::int64_t now = svc.now();
  if (auto s = failure_throttle::check(ctx.conn, row->clinic_id, "recovery_phone", now); !s)
    return std::move(s).err();
  // A badly formed number is turned down before the provider is asked and isn't counted as a
  // failure.
  if (!ten_digits(*phone)) return refusal("Enter a valid 10-digit phone number.");

  if (!svc.otp().verify("91" + *phone, *code, std::nullopt)) {
    if (auto s = failure_throttle::record_failure(ctx.conn, row->clinic_id, "recovery_phone", now);
        !s)
      return std::move(s).err();
    return nlohmann::json("refused");
  }
  // The bare ten digits are stored; the "91" prefix is only added for the provider.
  auto w = ctx.conn.execute(
      "UPDATE \"clinic_settings\" SET \"recovery_phone\" = ?, \"recovery_phone_verified\" = 1, "
      "\"updated_at\" = ? WHERE \"id\" = ?",
      {*phone, auth::timestamp_text(now), row->id});
  if (!w) return std::move(w).err();
  if (auto s = failure_throttle::clear(ctx.conn, row->clinic_id, "recovery_phone"); !s)
    return std::move(s).err();
  return nlohmann::json("ok");
}

core::result<nlohmann::json> recovery_contacts::verify_email(service& svc, rest::rpc_context& ctx,
                                                             const nlohmann::json& args) {
  auto row = settings_row::load(ctx.conn, args, ctx.scope, true);
  if (!row) return std::move(row).err();
  auto email = text_arg(args, "p_email");
  if (!email) return std::move(email).err();
  auto code = text_arg(args, "p_code");
  if (!code) return std::move(code).err();
  auto purpose = text_arg(args, "p_purpose");
  if (!purpose) return std::move(purpose).err();
  if (*purpose != "recovery_email") return refusal("Unknown purpose.");
  std::int64_t now = svc.now();
  if (auto s = failure_throttle::check(ctx.conn, row->clinic_id, "recovery_email", now); !s)
    return std::move(s).err();

  // The lookup below compares targets for equality, so case and outer spaces have to go first. The
  // same form is stored as the recovery address.
  std::string target = trimmed_lower(*email);
  // Codes are matched by digest, not by their text. If several rows match, the newest decides,
  // with rowid breaking ties between equal creation times.
  auto r = ctx.conn.query(
      "SELECT \"id\", \"used\", \"expires_at\" FROM \"verification_codes\" "
      "WHERE \"target\" = ? AND \"purpose\" = ? AND \"code_hash\" = ? AND \"clinic_id\" = ? "
      "ORDER BY \"created_at\" DESC, rowid DESC LIMIT 1",
      {target, *purpose, svc.digest(*code), row->clinic_id});
  if (!r) return std::move(r).err();
  if (r->data.empty()) {
    if (auto s = failure_throttle::record_failure(ctx.conn, row->clinic_id, "recovery_email", now);
        !s)
      return std::move(s).err();
    return nlohmann::json("no_match");
  }
  const auto& cells = r->data[0];
  // The code did match, so a used or expired one isn't counted as a failure. Used is tested first:
  // a code that is both reports "used".
  if (rules::truthy(cells[1])) return nlohmann::json("used");
  // The texts are compared directly, so a code still passes in the second it expires, and an empty
  // expiry sorts first and counts as expired.
  if (rules::text_or_empty(cells[2]) < auth::timestamp_text(now)) return nlohmann::json("expired");

  // Marking the row makes a repeat of the same code answer "used" instead of succeeding again.
  auto used = ctx.conn.execute("UPDATE \"verification_codes\" SET \"used\" = 1 WHERE \"id\" = ?",
                               {rules::text_or_empty(cells[0])});
  if (!used) return std::move(used).err();
  auto w = ctx.conn.execute(
      "UPDATE \"clinic_settings\" SET \"recovery_email\" = ?, \"recovery_email_verified\" = 1, "
      "\"updated_at\" = ? WHERE \"id\" = ?",
      {target, auth::timestamp_text(now), row->id});
  if (!w) return std::move(w).err();
  if (auto s = failure_throttle::clear(ctx.conn, row->clinic_id, "recovery_email"); !s)
    return std::move(s).err();
  return nlohmann::json("success");
}

}  // namespace veltrano::security
