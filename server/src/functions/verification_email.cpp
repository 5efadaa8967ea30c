/*
 * Issues a verification code for an e-mail address to a signed-in clinic member. The request is
 * checked first; then one write transaction checks the caller's right, takes room under the rate
 * limits and stores a digest of the code. The mail is sent only once that transaction has
 * succeeded, and it is the only place the plain code is written to.
 */
#include "functions/verification_email.h"

#include "auth/credentials.h"
#include "core/log.h"
#include "functions/six_digit_code.h"
#include "limits/rate_limiter.h"
#include "rules/module_rights.h"
#include "rules/row_fields.h"
#include "rules/scope.h"

namespace veltrano::functions {

function_answer send_verification_email(service& svc, const call& c) {
  if (!c.who) return fail(401, "Sign in to verify an email address.");
  if (rules::field_text(c.body, "purpose").value_or("") != "recovery_email")
    return fail(400, "Unknown purpose.");
  auto email = auth::normalize_email(rules::field_text(c.body, "email").value_or(""));
  if (!email) return fail(400, "Please enter a valid email address.");

  std::int64_t now = svc.now();
  std::string code = make_six_digit_code();
  const auto& lim = svc.limits();
  auto stored = svc.db().write([&](store::connection& conn) -> core::status {
    auto s = rules::resolve_scope(conn, svc.schema(), c.who);
    if (!s) return std::move(s).err();
    if (!s->current_clinic) return core::forbidden("You are not a member of a clinic.");
    if (auto st = rules::require_call_right(*s, *s->current_clinic, "send-verification-email");
        !st.ok())
      return std::move(st).err();
    // Both limits must have room: one counts per address over 60 seconds, the other per user over
    // 3600. The windows are in seconds, but the time is passed in milliseconds, hence now * 1000.
    auto room = limits::rate_limiter::take(
        conn,
        {{"fn:verification-email:address:" + *email, lim.verification_email_per_address_minute, 60},
         {"fn:verification-email:user:" + *s->user_id, lim.verification_email_per_user_hour, 3600}},
        now * 1000);
    if (!room) return std::move(room).err();
    if (!*room)
      return core::too_many_requests("Please wait a minute before asking for a new code.");
    // The expiry of now + 600 seconds is the 10 minutes stated in the mail text, so change the two
    // together.
    auto ins = conn.execute(
        "INSERT INTO \"verification_codes\" (\"purpose\", \"target\", \"code_hash\", "
        "\"expires_at\", \"clinic_id\", \"user_id\", \"created_at\") "
        "VALUES ('recovery_email', ?, ?, ?, ?, ?, ?)",
        {*email, code_digest(svc.code_key(), code), auth::timestamp_text(now + 600),
         *s->current_clinic, *s->user_id, auth::timestamp_text(now)});
    if (!ins) return std::move(ins).err();
    return core::ok_v;
  });
  if (!stored) return fail(stored.err());

  outbound::mail_message mail{*email, "Your Veltrano verification code",
                              "Your Veltrano verification code is " + code +
                                  ".\n\nIt expires in 10 minutes. If you did not ask for it, "
                                  "you can ignore this message.\n"};
  // Sending outside the transaction keeps a slow mail server from holding the database write open.
  if (auto sent = svc.mail().send(mail); !sent) {
    core::log_error("send-verification-email: the code mail was not accepted");
    return fail(502, "The email could not be sent. Please try again.");
  }
  return ok_answer({{"sent", true}});
}

}  // namespace veltrano::functions
