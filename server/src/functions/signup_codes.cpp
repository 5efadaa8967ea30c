/*
 * Mails a sign-up code and later checks what the user typed against its stored digest. send()
 * records the rate events and inserts the code row in one write, then mails the code once that
 * write is done. verify() normalizes the address and phone the same way, so it can find that row,
 * and in one write either spends the code or counts a miss. The two meet only in the
 * verification_codes table, the rate limiter and the service's code key.
 */
#include "functions/signup_codes.h"

#include "auth/credentials.h"
#include "auth/crypto.h"
#include "core/log.h"
#include "functions/phone_number.h"
#include "functions/six_digit_code.h"
#include "limits/rate_limiter.h"
#include "rules/row_fields.h"
#include "rules/stored_value.h"

namespace veltrano::functions {
namespace {

// A greeting name safe for a mail body: printable, at most 100 bytes, trimmed.
std::string greeting_name(const nlohmann::json& body) {
  // Control characters go first, line breaks included, so a name cannot add lines to the mail;
  // bytes from 0x80 up stay, which keeps accented letters. Only then are outer spaces trimmed, and
  // a name of nothing but spaces becomes empty.
  auto given = rules::field_text(body, "firstName");
  if (!given) return "";
  std::string out;
  for (char ch : *given) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) continue;
    out += ch;
    if (out.size() >= 100) break;
  }
  auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// A malformed address or phone, no live code and a wrong code share this answer, so it does not
// tell which one failed.
function_answer wrong_code() {
  return fail(400, "Incorrect or expired code.");
}

}  // namespace

function_answer signup_codes::send(service& svc, const call& c) {
  auto email = auth::normalize_email(rules::field_text(c.body, "email").value_or(""));
  if (!email) return fail(400, "Please enter a valid email address.");
  auto phone = whatsapp_number(rules::field_text(c.body, "phone").value_or(""));
  if (!phone) return fail(400, "Invalid phone number.");

  const auto& lim = svc.limits();
  std::int64_t now = svc.now();
  std::string code = make_six_digit_code();
  // The order matters: record() below picks entries 0 and 2 by position.
  const std::vector<limits::rate_rule> limits = {
      {"fn:signup-otp:address:" + *email, lim.signup_per_address_minute, 60},
      {"fn:signup-otp:address:" + *email, lim.signup_per_address_hour, 3600},
      {"fn:signup-otp:client:" + c.client_address, lim.signup_per_client_hour, 3600}};
  // Checking, recording and inserting share one transaction, so a failed insert also takes back
  // the rate events. A refused request records nothing.
  auto stored = svc.db().write([&](store::connection& conn) -> core::status {
    auto room = limits::rate_limiter::has_room(conn, limits, now * 1000);
    if (!room) return std::move(room).err();
    if (!*room)
      return core::too_many_requests("Please wait a minute before asking for a new code.");
    // One event per distinct key: the address's minute and hour limits share a key.
    if (auto r = limits::rate_limiter::record(conn, {limits[0], limits[2]}, now * 1000); !r)
      return r;
    auto ins = conn.execute(
        "INSERT INTO \"verification_codes\" (\"purpose\", \"target\", \"phone\", \"code_hash\", "
        "\"expires_at\", \"created_at\") VALUES ('signup', ?, ?, ?, ?, ?)",
        {*email, *phone, code_digest(svc.code_key(), code),
         auth::timestamp_text(now + lifetime_seconds), auth::timestamp_text(now)});
    if (!ins) return std::move(ins).err();
    return core::ok_v;
  });
  if (!stored) return fail(stored.err());

  std::string name = greeting_name(c.body);
  outbound::mail_message mail{
      *email, "Your Veltrano code",
      (name.empty() ? std::string("Hi,") : "Hi " + name + ",") + "\n\nYour Veltrano code is " +
          code +
          ".\n\nIt expires in 10 minutes. If you did not ask for it, you can ignore this "
          "message.\n"};
  // Mailing after the write keeps the network wait out of the transaction. A failed mail leaves
  // the code row and its rate events in place.
  if (auto sent = svc.mail().send(mail); !sent) {
    core::log_error("send-signup-otp: the code mail was not accepted");
    return fail(502, "Could not send verification email. Please try again.");
  }
  return ok_answer({{"sent", true}});
}

function_answer signup_codes::verify(service& svc, const call& c) {
  auto email = auth::normalize_email(rules::field_text(c.body, "email").value_or(""));
  auto phone = whatsapp_number(rules::field_text(c.body, "phone").value_or(""));
  std::string code = rules::field_text(c.body, "code").value_or("");
  std::int64_t now = svc.now();

  // A miss is returned as the value false, not as an error: an error would roll back the counted
  // attempt and the rate event with it.
  auto verified = svc.db().write([&](store::connection& conn) -> core::result<bool> {
    // Taken before the address and phone are looked at, so malformed input uses up the client's
    // allowance too.
    auto room = limits::rate_limiter::take(conn,
                                           {{"fn:signup-verify:client:" + c.client_address,
                                             svc.limits().signup_verify_per_client_hour, 3600}},
                                           now * 1000);
    if (!room) return std::move(room).err();
    if (!*room) return core::too_many_requests("Too many attempts. Please try again later.");
    if (!email || !phone) return false;
    // Only the newest live row is compared, so an older code fails while a newer one is live.
    // Times are in whole seconds, and rowid settles ties within one.
    auto row = conn.query(
        "SELECT \"id\", \"code_hash\", \"attempts\" FROM \"verification_codes\" "
        "WHERE \"purpose\" = 'signup' AND \"target\" = ? AND \"phone\" = ? AND \"used\" = 0 "
        "AND \"attempts\" < ? AND \"expires_at\" > ? "
        "ORDER BY \"created_at\" DESC, rowid DESC LIMIT 1",
        {*email, *phone, std::int64_t{max_attempts}, auth::timestamp_text(now)});
    if (!row) return std::move(row).err();
    if (row->data.empty()) return false;
    std::string id = rules::text_or_empty(row->data[0][0]);
    // The comparison takes constant time so that its duration does not show how much of the digest
    // matched.
    bool match =
        is_six_digits(code) && auth::constant_time_equal(code_digest(svc.code_key(), code),
                                                         rules::text_or_empty(row->data[0][1]));
    if (match) {
      auto used = conn.execute(
          "UPDATE \"verification_codes\" SET \"used\" = 1, \"verified_at\" = ? WHERE \"id\" = ?",
          {auth::timestamp_text(now), id});
      if (!used) return std::move(used).err();
      return true;
    }
    // Both expressions read the count from before the update: at 3 attempts it becomes 4 and the
    // code stays live; at 4 it becomes 5, which reaches max_attempts and marks the code used.
    auto counted = conn.execute(
        "UPDATE \"verification_codes\" SET \"attempts\" = \"attempts\" + 1, "
        "\"used\" = CASE WHEN \"attempts\" + 1 >= ? THEN 1 ELSE \"used\" END WHERE \"id\" = ?",
        {std::int64_t{max_attempts}, id});
    if (!counted) return std::move(counted).err();
    return false;
  });
  if (!verified) return fail(verified.err());
  if (!*verified) return wrong_code();
  return ok_answer({{"verified", true}});
}

}  // namespace veltrano::functions
