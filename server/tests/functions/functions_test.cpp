/*
 * Runs the clinic's server functions against a seeded database: WhatsApp messages, signup codes,
 * verification mail, staff accounts and the OTP widget. The fixture builds one service over
 * recording mail and WhatsApp doubles, so a test calls a function with some caller's claims and
 * then checks the reply, the recorded messages and the stored rows. That service reads the
 * fixture's clock, which tests push forward to get past limits and expiry times. Where a login
 * matters, a test builds an auth service over the same database and signs in for real.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>

#include "auth/password_hash.h"
#include "auth/service.h"
#include "auth/token_signer.h"
#include "functions/otp_stand_in.h"
#include "functions/routes.h"
#include "functions/service.h"
#include "functions/signup_codes.h"
#include "functions/staff_accounts.h"
#include "functions/verification_email.h"
#include "functions/whatsapp_message_function.h"
#include "http/router.h"
#include "security/clinic_world.h"

namespace veltrano::functions {
namespace {

using nlohmann::json;

// Used for the OTP service and the functions alike, and again by the tests to recompute the digest
// a stored code should have.
const std::string key = "test-code-key";
// Shared by the fixture's verifier and the auth services built in the tests: a token signed under
// one secret does not verify under another.
const std::string jwt_secret = "test-jwt-secret-test-jwt-secret-0123";

class functions_test : public testing::clinic_world {
 protected:
  void SetUp() override {
    clinic_world::SetUp();
    verifier_ = std::make_unique<auth::token_verifier>(jwt_secret);
    // The clock is passed as a function and not as a value, so a later advance() also moves time
    // for objects that already exist.
    otp_ = std::make_unique<otp_stand_in>(whatsapp_, key,
                                          otp_stand_in::options{[this] { return now(); }});
    service::options opts;
    opts.now = [this] { return now(); };
    // Dereferences verifier_ and otp_, so both must have been made by this point.
    svc_ =
        std::make_unique<service>(db(), schema(), *verifier_, mail_, whatsapp_, *otp_, key, opts);
  }

  // An empty name stands for an anonymous caller. The address is what the per-client limits go by,
  // so tests that need a fresh allowance pass another one.
  call as(const std::string& who, json body, std::string address = "10.0.0.9") {
    return call{claims_of(who), std::move(body), std::move(address)};
  }

  // The amount is a number on purpose: the sender has to turn it into text, which the first test
  // checks.
  json message(const std::string& clinic_key, const std::string& event,
               const std::string& phone = "9876543210") {
    return {{"clinicId", clinic(clinic_key)},
            {"eventKey", event},
            {"recipientPhone", phone},
            {"variables", {{"patient_name", "Asha"}, {"amount", 100}}}};
  }

  // The six digits of the newest mail.
  std::string mailed_code() {
    std::smatch m;
    // A reference and not a copy, since the match keeps iterators into this string. At least one
    // mail must have been sent before, as back() on an empty list is undefined.
    const std::string& body = mail_.sent.back().body;
    EXPECT_TRUE(std::regex_search(body, m, std::regex("[0-9]{6}")));
    return m.str();
  }

  // Members are destroyed in reverse order, so svc_ goes first, ahead of the verifier, the OTP
  // service and the doubles it was built with.
  testing::recording_mailer mail_;
  testing::recording_whatsapp whatsapp_;
  std::unique_ptr<auth::token_verifier> verifier_;
  std::unique_ptr<otp_stand_in> otp_;
  std::unique_ptr<service> svc_;
};

TEST_F(functions_test, whatsapp_callers) {
  struct attempt {
    const char* who;
    const char* clinic;
    int status;
  };
  const attempt cases[] = {
      {"", "A", 401},        // anonymous, not a booking event
      {"nurse", "A", 200},   // member
      {"owner", "A", 200},   // owner
      {"branch", "A", 200},  // member of a branch sends for its root
      {"other", "A", 403},   // another clinic's member
      {"lost", "A", 403},    // deactivated member
      {"nurse", "A1", 403},  // a root member is no member of the branch
  };
  for (const auto& a : cases) {
    auto r = send_whatsapp_message(*svc_, as(a.who, message(a.clinic, "invoice_sent")));
    EXPECT_EQ(r.status, a.status) << a.who << " for " << a.clinic << ": " << r.body.dump();
  }
  // Three of the seven cases answer 200, and those three account for both counts: a refused call
  // neither sends nor logs.
  EXPECT_EQ(whatsapp_.sent.size(), 3u);
  EXPECT_EQ(count("message_logs"), 3);
  const auto& sent = whatsapp_.sent.front();
  // The ten digits given, 9876543210, go out with the country code 91 in front.
  EXPECT_EQ(sent.to, "919876543210");
  EXPECT_EQ(sent.template_name, "invoice_sent");
  EXPECT_EQ(sent.variables, json({{"patient_name", "Asha"}, {"amount", "100"}}));
  // The logged variables come in key order, amount before patient_name, because the JSON object
  // sorts its keys. The cost is stored with the row as well.
  EXPECT_EQ(text("SELECT status || '|' || recipient || '|' || event_key || '|' || cost || '|' || "
                 "variables FROM message_logs ORDER BY rowid LIMIT 1",
                 {}),
            R"(sent|919876543210|invoice_sent|0.115|{"amount":"100","patient_name":"Asha"})");
}

TEST_F(functions_test, whatsapp_checks_its_input_and_reports_provider_failures) {
  EXPECT_EQ(send_whatsapp_message(*svc_, as("nurse", message("A", "invoice_sent", "12345"))).body,
            json({{"error", "Invalid phone number."}}));
  EXPECT_EQ(send_whatsapp_message(*svc_, as("nurse", message("A", "no_such_event"))).status, 400);
  // One value of 1001 characters is enough for a refusal, even though the event, the phone and the
  // caller are fine.
  json many = message("A", "invoice_sent");
  many["variables"] = {{"x", std::string(1001, 'a')}};
  EXPECT_EQ(send_whatsapp_message(*svc_, as("nurse", many)).status, 400);

  whatsapp_.failing = true;
  auto failed = send_whatsapp_message(*svc_, as("nurse", message("A", "invoice_sent")));
  // A provider failure reaches the caller as 502 and is still logged, with the provider's own
  // words.
  EXPECT_EQ(failed.status, 502);
  // The query has no filter, so it also relies on the refused calls above having logged nothing.
  EXPECT_EQ(text("SELECT status || '|' || error_message FROM message_logs", {}),
            "failed|provider down");
}

TEST_F(functions_test, whatsapp_skips_events_the_clinic_switched_off) {
  // One event is switched off and another explicitly on, so the test shows that a preference
  // counts for its own event and not for the clinic as a whole.
  exec(
      "INSERT INTO notification_preferences (clinic_id, event_key, whatsapp_enabled) "
      "VALUES (?, 'payment_reminder', 0), (?, 'invoice_sent', 1)",
      {clinic("A"), clinic("A")});
  auto off = send_whatsapp_message(*svc_, as("nurse", message("A", "payment_reminder")));
  // A switched-off event is no error for the caller: it gets 200 with skipped set, while nothing
  // is sent or logged.
  EXPECT_EQ(off.status, 200);
  EXPECT_EQ(off.body, json({{"skipped", true}}));
  EXPECT_TRUE(whatsapp_.sent.empty());
  EXPECT_EQ(count("message_logs"), 0);
  auto on = send_whatsapp_message(*svc_, as("nurse", message("A", "invoice_sent")));
  EXPECT_EQ(on.body["sent"], true);
  // The reply names the log row, so a caller can find the message again.
  EXPECT_EQ(on.body["log_id"], text("SELECT id FROM message_logs", {}));
}

TEST_F(functions_test, whatsapp_limits_repeats_to_one_recipient) {
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(send_whatsapp_message(*svc_, as("nurse", message("A", "invoice_sent"))).status, 200);
  // The sixth send of the same event to the same phone is over the limit of five.
  EXPECT_EQ(send_whatsapp_message(*svc_, as("nurse", message("A", "invoice_sent"))).status, 429);
  // A different event to the same phone still goes out, so the count is kept per event and not per
  // phone alone.
  EXPECT_EQ(send_whatsapp_message(*svc_, as("nurse", message("A", "receipt_notification"))).status,
            200);
  // One second more than an hour, after which the five earlier sends no longer count.
  advance(3601);
  EXPECT_EQ(send_whatsapp_message(*svc_, as("nurse", message("A", "invoice_sent"))).status, 200);
}

TEST_F(functions_test, anonymous_booking_messages) {
  exec("UPDATE clinic_settings SET booking_alert_phone = '9800000009' WHERE clinic_id = ?",
       {clinic("A")});
  std::string patient = insert(
      "INSERT INTO patients (clinic_id, name, phone) VALUES (?, 'Ravi', '9123456789') "
      "RETURNING id",
      {clinic("A")});
  std::string appointment = insert(
      "INSERT INTO appointments (clinic_id, patient_id, date, time) VALUES (?, ?, "
      "'2030-01-02', '10:30:00') RETURNING id",
      {clinic("A"), patient});
  // An anonymous caller is matched to a recorded booking, so the row carries what the checks below
  // vary: the phone, the client address and a time one minute back.
  exec(
      "INSERT INTO public_bookings (clinic_id, appointment_id, phone, client_address, "
      "created_at) VALUES (?, ?, '9123456789', '10.0.0.5', ?)",
      {clinic("A"), appointment, auth::timestamp_text(now() - 60)});

  // Builds on message() but replaces its variables, so that by default the caller supplies none,
  // and passes no claims at all.
  auto anon = [&](const std::string& event, const std::string& phone, const std::string& address,
                  json vars = json::object()) {
    json body = message("A", event, phone);
    body["variables"] = vars;
    return send_whatsapp_message(*svc_, call{std::nullopt, body, address});
  };
  EXPECT_EQ(anon("appointment_booked", "9123456789", "10.0.0.6").status, 403)
      << "another client address";
  EXPECT_EQ(anon("appointment_booked", "9800000009", "10.0.0.5").status, 403)
      << "the booking event goes only to the booking's phone";
  // This gets 401 where the calls above got 403: the event is not open to anonymous callers, so no
  // booking could make it pass.
  EXPECT_EQ(anon("invoice_sent", "9123456789", "10.0.0.5").status, 401);
  auto booked =
      anon("appointment_booked", "9123456789", "10.0.0.5", {{"patient_name", "Someone else"}});
  ASSERT_EQ(booked.status, 200) << booked.body.dump();
  // The name comes from the patient's record and not from the request, which claimed another. The
  // stored time 10:30:00 is cut to 10:30, and the other values are filled in although the caller
  // left them out.
  EXPECT_EQ(whatsapp_.sent.back().variables, json({{"patient_name", "Ravi"},
                                                   {"clinic_name", "Bright Teeth"},
                                                   {"date", "2030-01-02"},
                                                   {"time", "10:30"},
                                                   {"contact_number", "919800000001"}}));
  EXPECT_EQ(anon("appointment_booked", "9123456789", "10.0.0.5").status, 403) << "once per event";

  // The alert is meant for the clinic, so a phone that is neither the clinic's number nor its
  // alert phone is refused.
  EXPECT_EQ(anon("new_online_booking_alert", "9876543210", "10.0.0.5").status, 403);
  // The privilege note is text from the caller that does reach the message, so its content is
  // checked. The refusal does not use up the event, as the next call goes through.
  EXPECT_EQ(
      anon("new_online_booking_alert", "9800000001", "10.0.0.5", {{"privilege_note", "<script>"}})
          .status,
      400);
  EXPECT_EQ(anon("new_online_booking_alert", "919800000001", "10.0.0.5",
                 {{"privilege_note", "Privilege Card GOLD-12345"}})
                .status,
            200);
  EXPECT_EQ(whatsapp_.sent.back().variables["privilege_note"], "Privilege Card GOLD-12345");
  // In the alert the contact is the patient's phone, as stored with the booking, whereas the
  // patient's own message carried a number of the clinic.
  EXPECT_EQ(whatsapp_.sent.back().variables["contact_number"], "9123456789");

  // The booking was entered as 60 seconds old, so 600 more make it 660 seconds, past the ten
  // minutes.
  advance(600);
  EXPECT_EQ(anon("new_online_booking_alert", "9800000009", "10.0.0.5").status, 403)
      << "bookings older than 10 minutes send nothing";
}

TEST_F(functions_test, signup_codes_expire_and_allow_five_tries) {
  // The leading space and the capitals are there to be cleaned away: the mail goes to the trimmed,
  // lower-case address, and the later checks use that form.
  json who = {{"email", " New@Clinic.test"}, {"phone", "919811112222"}, {"firstName", "Asha"}};
  auto sent = signup_codes::send(*svc_, as("", who));
  ASSERT_EQ(sent.status, 200) << sent.body.dump();
  EXPECT_EQ(mail_.sent.back().to, "new@clinic.test");
  EXPECT_NE(mail_.sent.back().body.find("Hi Asha,"), std::string::npos);
  std::string code = mailed_code();
  // The stored value is the hex HMAC of the code under the shared key, so the test can recompute
  // it from the mailed digits.
  EXPECT_EQ(text("SELECT code_hash FROM verification_codes", {}),
            auth::to_hex(auth::hmac_sha256(key, code)))
      << "only the digest is stored";

  auto verify = [&](const std::string& c) {
    return signup_codes::verify(
        *svc_, as("", {{"email", "new@clinic.test"}, {"phone", "919811112222"}, {"code", c}}));
  };
  // Must never equal the mailed code, so the one code that would collide is swapped for another.
  std::string wrong = code == "000000" ? "111111" : "000000";
  // Four wrong tries leave one of the five, and the right code on the next line takes it.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(verify(wrong).status, 400);
  EXPECT_EQ(verify(code).body, json({{"verified", true}}));
  EXPECT_EQ(verify(code).status, 400) << "a confirmed code is spent";

  EXPECT_EQ(signup_codes::send(*svc_, as("", who)).status, 429) << "one per minute per address";
  // One second past the minute between two sends to the same address.
  advance(61);
  ASSERT_EQ(signup_codes::send(*svc_, as("", who)).status, 200);
  code = mailed_code();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(verify(wrong).status, 400);
  EXPECT_EQ(verify(code).status, 400) << "five wrong tries spend the code";
  // Two codes exist by now. The second was spent by wrong tries, and being spent must not look
  // like being confirmed.
  EXPECT_EQ(text("SELECT count(*) FROM verification_codes WHERE verified_at IS NOT NULL", {}), "1")
      << "only the confirmed code is marked confirmed";

  advance(61);
  ASSERT_EQ(signup_codes::send(*svc_, as("", who)).status, 200);
  code = mailed_code();
  // A little over ten minutes, which is longer than a code lasts.
  advance(601);
  // A late code gets an answer that also covers a wrong one, so the reply does not tell which of
  // the two it was.
  EXPECT_EQ(verify(code).body, json({{"error", "Incorrect or expired code."}}));
}

TEST_F(functions_test, signup_sends_are_limited_per_client) {
  for (int i = 0; i < 10; ++i) {
    json who = {{"email", "p" + std::to_string(i) + "@x.test"}, {"phone", "9811112222"}};
    EXPECT_EQ(signup_codes::send(*svc_, as("", who)).status, 200);
  }
  json eleventh = {{"email", "p10@x.test"}, {"phone", "9811112222"}};
  EXPECT_EQ(signup_codes::send(*svc_, as("", eleventh)).status, 429);
  // The refused address goes through from another client, so the refusal belonged to the client
  // and not to the mail address.
  EXPECT_EQ(signup_codes::send(*svc_, as("", eleventh, "10.0.0.10")).status, 200);
}

TEST_F(functions_test, verification_email_is_for_signed_in_members) {
  json body = {{"email", "Me@Clinic.test"}, {"purpose", "recovery_email"}};
  EXPECT_EQ(send_verification_email(*svc_, as("", body)).status, 401);
  auto sent = send_verification_email(*svc_, as("nurse", body));
  ASSERT_EQ(sent.status, 200) << sent.body.dump();
  // The row ties the code to the lower-case address, the purpose, and the clinic and user of the
  // caller. The last two come from the claims, since the request names neither.
  EXPECT_EQ(text("SELECT target || '|' || purpose || '|' || clinic_id || '|' || user_id || '|' || "
                 "code_hash FROM verification_codes",
                 {}),
            "me@clinic.test|recovery_email|" + clinic("A") + "|" + user("nurse") + "|" +
                auth::to_hex(auth::hmac_sha256(key, mailed_code())));
}

// The flags go in the order read, write, edit, delete, which is also how the tests print them:
// rights(true, true, true, false) shows up as 1110.
json rights(bool r, bool w, bool e, bool d) {
  return {{"can_read", r}, {"can_write", w}, {"can_edit", e}, {"can_delete", d}};
}

TEST_F(functions_test, create_staff_account_makes_a_member_with_exactly_the_given_rights) {
  // A request the owner may make as it stands. The refusals below change either the caller or a
  // single field, so each has one possible cause.
  json body = {{"action", "create-staff-account"},
               {"email", "New.Doc@Clinic.test"},
               {"password", "long-enough-1"},
               {"name", "Meera Iyer"},
               {"role", "associate"},
               {"username", "meera"},
               {"phone", nullptr},
               {"signature_url", nullptr},
               {"permissions",
                {{"patients", rights(true, true, true, false)},
                 {"dashboard", rights(true, true, true, true)},
                 {"reports", rights(true, false, false, false)}}}};

  EXPECT_EQ(staff_accounts::manage(*svc_, as("", body)).status, 401);
  EXPECT_EQ(staff_accounts::manage(*svc_, as("nurse", body)).status, 403);
  json admin_role = body;
  admin_role["role"] = "admin";
  EXPECT_EQ(staff_accounts::manage(*svc_, as("owner", admin_role)).status, 400);
  json short_password = body;
  short_password["password"] = "short";
  EXPECT_EQ(staff_accounts::manage(*svc_, as("owner", short_password)).status, 400);

  // The same address as in the refused attempts, so this success also shows that none of them left
  // an account behind.
  auto made = staff_accounts::manage(*svc_, as("owner", body));
  ASSERT_EQ(made.status, 200) << made.body.dump();
  std::string staff_id = made.body["staff_id"];
  std::string user_id = made.body["user_id"];

  auth::service accounts(db(), core::settings{}, mail_, jwt_secret);
  std::chrono::milliseconds hold{0};
  // Signs in with the lower-case form of the address given, which shows that the stored login was
  // normalised and the password really set.
  auto session = accounts.sign_in("new.doc@clinic.test", "long-enough-1", "10.0.0.1", hold);
  ASSERT_TRUE(session.ok()) << session.err().message;
  // The single name given is split into a first and a last name for the user's profile.
  EXPECT_EQ((*session)["user"]["user_metadata"],
            json({{"first_name", "Meera"}, {"last_name", "Iyer"}}));

  // Resolves the new user's scope from claims alone, as a request would, to show that clinic A is
  // already the current one and no switch is needed.
  auto s = *db().read([&](store::connection& c) {
    return rules::resolve_scope(c, schema(), auth::claims{user_id, "new.doc@clinic.test", 0});
  });
  ASSERT_EQ(s.current_clinic, clinic("A"));
  EXPECT_EQ(s.role, "associate");
  // Prints one group of flags per module that has a right. The dashboard was asked for as 1111 and
  // is stored as 1000, since it has only a read right.
  EXPECT_EQ(text("SELECT group_concat(module || ':' || can_read || can_write || can_edit || "
                 "can_delete, ' ') FROM (SELECT * FROM staff_permissions WHERE staff_id = ? AND "
                 "(can_read OR can_write OR can_edit OR can_delete) ORDER BY module)",
                 {staff_id}),
            "dashboard:1000 patients:1110 reports:1000")
      << "flags a module lacks are stored false";
  // Three modules carry a right, so the other twelve rows exist with none set: a new member gets a
  // row for every module and not just for those in the request.
  EXPECT_EQ(text("SELECT count(*) FROM staff_permissions WHERE staff_id = ?", {staff_id}), "15");

  auto again = staff_accounts::manage(*svc_, as("owner", body));
  EXPECT_EQ(again.status, 409);
  EXPECT_NE(again.body["error"].get<std::string>().find("already"), std::string::npos);
}

TEST_F(functions_test, create_staff_account_allows_holders_of_the_staff_write_right) {
  // Adds read and write on staff to the nurse's own row, found through the user id. Without it the
  // same caller is refused, as the test before shows.
  exec(
      "INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read, can_write) "
      "SELECT id, clinic_id, 'staff', 1, 1 FROM staff WHERE user_id = ?",
      {user("nurse")});
  // The permissions are empty, so nothing is handed on and the call rests on the staff right
  // alone.
  json body = {{"action", "create-staff-account"},
               {"email", "helper@clinic.test"},
               {"password", "long-enough-1"},
               {"name", "Helper"},
               {"role", "assistant"},
               {"permissions", json::object()}};
  auto made = staff_accounts::manage(*svc_, as("nurse", body));
  EXPECT_EQ(made.status, 200) << made.body.dump();
  // Reads the id with a default, so a failed call shows as a wrong clinic here and does not throw
  // on a missing key.
  EXPECT_EQ(text("SELECT clinic_id FROM staff WHERE id = ?", {made.body.value("staff_id", "")}),
            clinic("A"));
}

TEST_F(functions_test, update_staff) {
  std::string nurse_staff = text("SELECT id FROM staff WHERE user_id = ?", {user("nurse")});
  std::string owner_staff = text("SELECT id FROM staff WHERE user_id = ? AND clinic_id = ?",
                                 {user("owner"), clinic("A")});
  auto update = [&](const std::string& who, json body) {
    body["action"] = "update-staff";
    return staff_accounts::manage(*svc_, as(who, body));
  };
  // A member of another clinic gets 404, as if the row did not exist, while a colleague without
  // the staff right gets 403 on the next line.
  EXPECT_EQ(update("other", {{"staff_id", nurse_staff}, {"name", "X"}}).status, 404);
  EXPECT_EQ(update("nurse", {{"staff_id", nurse_staff}, {"name", "X"}}).status, 403);
  // Not even the owner can make someone an admin through this call. The next two lines keep the
  // owner's own row from losing its role or being switched off.
  EXPECT_EQ(update("owner", {{"staff_id", nurse_staff}, {"role", "admin"}}).status, 403);
  EXPECT_EQ(update("owner", {{"staff_id", owner_staff}, {"role", "doctor"}}).status, 403);
  EXPECT_EQ(update("owner", {{"staff_id", owner_staff}, {"is_active", false}}).status, 403);
  EXPECT_EQ(update("owner", {{"staff_id", nurse_staff}, {"salary_pay_day", 32}}).status, 400);
  EXPECT_EQ(update("owner", {{"staff_id", nurse_staff}, {"monthly_salary", -1}}).status, 400);
  EXPECT_EQ(
      update("owner", {{"staff_id", owner_staff}, {"role", "admin"}, {"is_active", true}}).status,
      200)
      << "the owner's row may repeat its role";

  // Sets everything in one request, including a leap day as joining date, to show that the staff
  // row, the membership and the login all follow from one call.
  auto changed = update("owner", {{"staff_id", nurse_staff},
                                  {"name", "Nurse Joy"},
                                  {"role", "assistant"},
                                  {"email", "joy@clinic.test"},
                                  {"joined_on", "2024-02-29"},
                                  {"monthly_salary", 25000},
                                  {"salary_pay_day", 5},
                                  {"new_password", "another-password"}});
  ASSERT_EQ(changed.status, 200) << changed.body.dump();
  EXPECT_EQ(text("SELECT name || '|' || role || '|' || email || '|' || joined_on || '|' || "
                 "monthly_salary || '|' || salary_pay_day FROM staff WHERE id = ?",
                 {nurse_staff}),
            "Nurse Joy|assistant|joy@clinic.test|2024-02-29|25000|5");
  // The role is kept in two places, and a change has to reach the membership as well as the staff
  // row.
  EXPECT_EQ(text("SELECT role FROM clinic_members WHERE user_id = ?", {user("nurse")}),
            "assistant");
  auth::service accounts(db(), core::settings{}, mail_, jwt_secret);
  std::chrono::milliseconds hold{0};
  // The new address and the new password work together, so the update moved the login itself and
  // not only the contact address on the staff row.
  EXPECT_TRUE(accounts.sign_in("joy@clinic.test", "another-password", "10.0.0.1", hold).ok());

  // The address belongs to another user's login, so the change is a conflict and not a question of
  // rights.
  EXPECT_EQ(update("owner", {{"staff_id", nurse_staff}, {"email", "other@clinic.test"}}).status,
            409);
}

TEST_F(functions_test, update_staff_changes_a_login_only_where_the_caller_manages_it) {
  std::string nurse_staff = text("SELECT id FROM staff WHERE user_id = ?", {user("nurse")});
  // The nurse also runs a clinic of her own with the same login.
  std::string own = insert("INSERT INTO clinics (name) VALUES ('C') RETURNING id", {});
  exec(
      "INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, 'admin', 0)",
      {own, user("nurse")});
  auto update = [&](json body) {
    body["action"] = "update-staff";
    body["staff_id"] = nurse_staff;
    return staff_accounts::manage(*svc_, as("owner", body));
  };
  // Tried one at a time, since either change alone would affect the login she also uses in a
  // clinic the owner does not run.
  const json takeovers[] = {{{"new_password", "taken-over-1"}},
                            {{"email", "attacker@clinic.test"}}};
  for (const auto& body : takeovers) {
    auto r = update(body);
    EXPECT_EQ(r.status, 403) << body.dump() << ": " << r.body.dump();
  }
  // The refusals must also leave the stored login as it was.
  EXPECT_EQ(text("SELECT email FROM users WHERE id = ?", {user("nurse")}), "nurse@clinic.test");
  EXPECT_EQ(update({{"name", "Nurse Joy"}}).status, 200) << "the staff row itself stays editable";

  // A second membership in a clinic the caller runs too is no obstacle.
  exec("DELETE FROM clinic_members WHERE clinic_id = ?", {own});
  exec(
      "INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, "
      "'receptionist', 0)",
      {clinic("A1"), user("nurse")});
  // The same kind of change as refused above now passes: what counts is whether the caller manages
  // each clinic of the member, not how many there are.
  EXPECT_EQ(update({{"new_password", "another-password"}}).status, 200);
}

TEST_F(functions_test, a_staff_manager_changes_logins_only_of_members_within_their_rights) {
  // The nurse manages staff and reads patients, nothing more.
  exec("DELETE FROM staff_permissions WHERE staff_id IN (SELECT id FROM staff WHERE user_id = ?)",
       {user("nurse")});
  exec(
      "INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read, can_write, can_edit) "
      "SELECT id, clinic_id, 'staff', 1, 1, 1 FROM staff WHERE user_id = ? UNION ALL "
      "SELECT id, clinic_id, 'patients', 1, 0, 0 FROM staff WHERE user_id = ?",
      {user("nurse"), user("nurse")});
  // Makes a login, a membership in clinic A and a staff row with one read right, written straight
  // to the tables so that no rule on giving rights applies. The id returned is that of the staff
  // row.
  auto colleague = [&](const std::string& name, const std::string& module) {
    const std::string id =
        insert("INSERT INTO users (email, password_hash) VALUES (?, 'x') RETURNING id",
               {name + "@clinic.test"});
    exec("INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, ?, 1)",
         {clinic("A"), id, std::string("receptionist")});
    const std::string staff = insert(
        "INSERT INTO staff (user_id, clinic_id, name, role, email) VALUES (?, ?, ?, "
        "'receptionist', ?) RETURNING id",
        {id, clinic("A"), name, name + "@clinic.test"});
    exec(
        "INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read) VALUES (?, ?, ?, "
        "1)",
        {staff, clinic("A"), module});
    return staff;
  };
  // The nurse has no finance right, so the cashier lies outside her own rights, while the helper's
  // read on patients is one she holds herself.
  const std::string cashier = colleague("cashier", "finance");
  const std::string helper = colleague("helper", "patients");
  std::string owner_staff = text("SELECT id FROM staff WHERE user_id = ? AND clinic_id = ?",
                                 {user("owner"), clinic("A")});
  auto update = [&](const std::string& staff_id, json body) {
    body["action"] = "update-staff";
    body["staff_id"] = staff_id;
    return staff_accounts::manage(*svc_, as("nurse", body));
  };
  auth::service accounts(db(), core::settings{}, mail_, jwt_secret);
  std::chrono::milliseconds hold{0};

  struct attempt {
    const std::string* staff_id;
    json body;
  };
  // The password and the address are each tried alone, because either one decides who can sign in.
  // The owner's row stands for someone with far wider rights than the nurse.
  const attempt refused[] = {
      {&cashier, {{"new_password", "taken-over-1"}}},
      {&cashier, {{"email", "nurse.too@clinic.test"}}},
      {&owner_staff, {{"new_password", "taken-over-1"}}},
  };
  for (const auto& a : refused) {
    auto r = update(*a.staff_id, a.body);
    EXPECT_EQ(r.status, 403) << a.body.dump() << ": " << r.body.dump();
  }
  // The detail names the module that the member has and the caller lacks, so the caller can tell
  // what stands in the way.
  EXPECT_EQ(update(cashier, {{"new_password", "taken-over-1"}}).body,
            json({{"error",
                   "You can only change the email or password of a staff member whose access is "
                   "within your own"},
                  {"detail", "finance"}}));
  EXPECT_FALSE(accounts.sign_in("cashier@clinic.test", "taken-over-1", "10.0.0.1", hold).ok())
      << "the takeover road is closed";
  EXPECT_EQ(text("SELECT email FROM users WHERE email LIKE 'cashier%'", {}), "cashier@clinic.test");
  EXPECT_EQ(update(cashier, {{"name", "Cashier Two"}}).status, 200)
      << "the details stay the staff manager's to change";

  // The helper's only right is one the nurse holds, so the same two fields that were refused for
  // the cashier pass here, and in one request.
  auto allowed =
      update(helper, {{"new_password", "within-rights-1"}, {"email", "help@clinic.test"}});
  EXPECT_EQ(allowed.status, 200) << allowed.body.dump();
  EXPECT_TRUE(accounts.sign_in("help@clinic.test", "within-rights-1", "10.0.0.1", hold).ok());

  // Suspending takes access away; giving it back gives the member's rights again, so only a
  // member within the manager's own rights is let back in.
  for (const std::string* member : {&cashier, &helper})
    EXPECT_EQ(update(*member, {{"is_active", false}}).status, 200);
  // Switching the cashier off needed no such right, but switching back on would hand out finance
  // again, so it is checked like giving that access anew.
  EXPECT_EQ(update(cashier, {{"is_active", true}}).body,
            json({{"error", "You can only give access you have yourself"}, {"detail", "finance"}}));
  // A refused reactivation must leave the row suspended.
  EXPECT_EQ(text("SELECT is_active FROM staff WHERE id = ?", {cashier}), "0");
  EXPECT_EQ(update(helper, {{"is_active", true}}).status, 200);
  EXPECT_EQ(text("SELECT is_active FROM staff WHERE id = ?", {helper}), "1");
}

// Each road that ends an account's sessions, with two devices signed in: the other device's
// refresh token stops renewing and its access token is refused at once, or, for a suspension
// through the table API, within the token check's minute; the device that changed its own
// password stays signed in, and a new sign-in works.
TEST_F(functions_test, sessions_end_on_password_changes_sign_out_and_suspension) {
  // A minute behind the database's own clock, which stamps a suspension made by a table write.
  std::atomic<std::int64_t> clock_ms{(auth::unix_now() - 60) * 1000};
  auth::service::options opts;
  // The delays are set to zero because every road signs in three times for the same user, and
  // throttling must not slow or disturb that.
  opts.per_address.delay_step = opts.per_address.max_delay = std::chrono::milliseconds(0);
  opts.per_client.delay_step = opts.per_client.max_delay = std::chrono::milliseconds(0);
  opts.clock_ms = [&] { return clock_ms.load(); };
  auth::service accounts(db(), core::settings{}, mail_, jwt_secret, opts);
  // Built on this auth service's verifier and not on the fixture's, so that the functions ending a
  // session and the checks below work with the same verifier.
  service staff_functions(db(), schema(), accounts.verifier(), mail_, whatsapp_, *otp_, key,
                          service::options{});
  const std::string nurse_staff = text("SELECT id FROM staff WHERE user_id = ?", {user("nurse")});
  // Hashed once ahead of the loop and written back for every road, since two of the roads change
  // the password.
  auto first_hash = auth::hash_password("first-password");
  ASSERT_TRUE(first_hash.ok());

  enum class road { own_change, sign_out, managers_change, managers_suspension, table_suspension };
  for (road r : {road::own_change, road::sign_out, road::managers_change, road::managers_suspension,
                 road::table_suspension}) {
    // Reports the road by number when a check fails: 0 is own_change and 4 is table_suspension.
    SCOPED_TRACE(static_cast<int>(r));
    // Undoes what the road before may have left, a suspension here and a changed password on the
    // next line, so that each one starts from the same state.
    exec("UPDATE staff SET is_active = 1 WHERE id = ?", {nurse_staff});
    exec("UPDATE users SET password_hash = ? WHERE id = ?", {*first_hash, user("nurse")});
    // Moves on a second, so that the new sign-ins are clearly later than the end of the sessions
    // in the road before.
    clock_ms += 1000;
    std::chrono::milliseconds hold{0};
    // Two sign-ins of one user from two addresses: here is the device that acts, and there is the
    // one that must lose its session.
    auto here = accounts.sign_in("nurse@clinic.test", "first-password", "10.0.0.1", hold);
    auto there = accounts.sign_in("nurse@clinic.test", "first-password", "10.0.0.2", hold);
    ASSERT_TRUE(here.ok() && there.ok());
    auto here_claims = accounts.verifier().verify((*here)["access_token"].get<std::string>());
    ASSERT_TRUE(here_claims.ok());
    ASSERT_TRUE(accounts.verifier().verify((*there)["access_token"].get<std::string>()).ok());
    // Puts a few milliseconds between the sign-ins and the event that ends them, so their order
    // does not hang on equal timestamps.
    clock_ms += 5;

    // The password for the sign-in at the end. The roads that change it update this too.
    std::string password = "first-password";
    switch (r) {
      case road::own_change:
        password = "second-password";
        ASSERT_TRUE(accounts.change_password(*here_claims, password).ok());
        break;
      case road::sign_out:
        ASSERT_TRUE(accounts.sign_out(*here_claims).ok());
        break;
      case road::managers_change: {
        password = "set-by-the-owner";
        auto done =
            staff_accounts::manage(staff_functions, as("owner", {{"action", "update-staff"},
                                                                 {"staff_id", nurse_staff},
                                                                 {"new_password", password}}));
        ASSERT_EQ(done.status, 200) << done.body.dump();
        break;
      }
      case road::managers_suspension: {
        auto done = staff_accounts::manage(staff_functions, as("owner", {{"action", "update-staff"},
                                                                         {"staff_id", nurse_staff},
                                                                         {"is_active", false}}));
        ASSERT_EQ(done.status, 200) << done.body.dump();
        break;
      }
      case road::table_suspension:
        // As the table API writes it, stored by the schema's trigger alone: the token check
        // reads it within its minute.
        exec("UPDATE staff SET is_active = 0 WHERE id = ?", {nurse_staff});
        // One second more than the minute in which the token check may still go by what it read
        // before.
        clock_ms += 61'000;
        break;
    }
    clock_ms += 5;

    auto old_there = accounts.verifier().verify((*there)["access_token"].get<std::string>());
    ASSERT_FALSE(old_there.ok());
    EXPECT_EQ(old_there.err().http_status, 401);
    EXPECT_EQ(old_there.err().message, "This session has ended. Sign in again.");
    // Refusing the access token is not enough: a refresh that still worked would bring the session
    // back.
    EXPECT_FALSE(accounts.refresh((*there)["refresh_token"].get<std::string>()).ok());

    // Only the device that changed its own password stays in. Signing out ends both sessions, and
    // so do the manager's change and the two suspensions.
    const bool kept = r == road::own_change;
    EXPECT_EQ(accounts.verifier().verify((*here)["access_token"].get<std::string>()).ok(), kept);
    auto renewed = accounts.refresh((*here)["refresh_token"].get<std::string>());
    // The error is read only if the renewal failed, because this message is also built when a
    // renewal succeeds that should not have.
    ASSERT_EQ(renewed.ok(), kept) << (renewed.ok() ? "" : renewed.err().message);
    if (kept) {
      EXPECT_TRUE(accounts.verifier().verify((*renewed)["access_token"].get<std::string>()).ok())
          << "a renewed token of the kept session reads";
    }

    clock_ms += 5;
    // Holds after the two suspensions as well, where is_active is still 0: a suspension ends the
    // sessions but does not stop a new sign-in.
    auto again = accounts.sign_in("nurse@clinic.test", password, "10.0.0.3", hold);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(accounts.verifier().verify((*again)["access_token"].get<std::string>()).ok())
        << "a sign-in after the end is a new session";
  }
}

TEST_F(functions_test, create_staff_account_gives_no_more_than_the_caller_holds) {
  // The caller holds only read and write on staff and patients; drop the world's grants.
  exec("DELETE FROM staff_permissions WHERE staff_id IN (SELECT id FROM staff WHERE user_id = ?)",
       {user("nurse")});
  // Joining the nurse's staff row with a list of two modules gives two rows, each with read and
  // write but neither edit nor delete.
  exec(
      "INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read, can_write) "
      "SELECT id, clinic_id, m.module, 1, 1 FROM staff, (SELECT 'staff' AS module UNION ALL "
      "SELECT 'patients') AS m WHERE user_id = ?",
      {user("nurse")});
  auto body = [](const std::string& email, json permissions) {
    return json{{"action", "create-staff-account"},
                {"email", email},
                {"password", "long-enough-1"},
                {"name", "Helper"},
                {"role", "assistant"},
                {"permissions", std::move(permissions)}};
  };
  struct attempt {
    const char* who;
    json permissions;
    int status;
    const char* detail;
  };
  // The second case fails on three modules, each for its own reason: edit on patients, any right
  // on finance, and edit and delete on staff. The detail lists them in an order that is not
  // alphabetical, though the JSON object sorts its keys, so it does not follow the request.
  const attempt cases[] = {
      {"nurse", {{"patients", rights(true, true, false, false)}}, 200, ""},
      {"nurse",
       {{"patients", rights(true, true, true, false)},
        {"finance", rights(true, false, false, false)},
        {"staff", rights(true, true, true, true)}},
       403,
       "patients, finance, staff"},
      // The dashboard has only read: its other flags are dropped, its read still counts.
      {"nurse",
       {{"patients", rights(true, false, false, false)},
        {"dashboard", rights(true, true, true, true)}},
       403,
       "dashboard"},
      {"owner", {{"finance", rights(true, true, true, true)}}, 200, ""},
  };
  // Numbers the addresses made1 to made4, so that no case can fail on an address already taken.
  int n = 0;
  for (const auto& a : cases) {
    auto r = staff_accounts::manage(
        *svc_, as(a.who, body("made" + std::to_string(++n) + "@clinic.test", a.permissions)));
    EXPECT_EQ(r.status, a.status) << a.permissions.dump() << ": " << r.body.dump();
    if (a.status == 403) {
      EXPECT_EQ(r.body, json({{"error", "You can only give access you have yourself"},
                              {"detail", a.detail}}));
    }
  }
  // Only the first and the last case were accepted, so a refusal must not leave a login behind.
  EXPECT_EQ(text("SELECT count(*) FROM users WHERE email LIKE 'made%'", {}), "2");
}

TEST_F(functions_test, a_staff_editor_cannot_change_their_own_terms) {
  std::string nurse_staff = text("SELECT id FROM staff WHERE user_id = ?", {user("nurse")});
  // Gives the nurse's row known terms, so the requests below can repeat or change each of them.
  exec(
      "UPDATE staff SET email = 'nurse@clinic.test', joined_on = '2024-01-15', "
      "monthly_salary = 20000, salary_pay_day = 5 WHERE id = ?",
      {nurse_staff});
  exec(
      "INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read, can_write, can_edit) "
      "VALUES (?, ?, 'staff', 1, 1, 1)",
      {nurse_staff, clinic("A")});
  // Repeats the stored terms in other spellings, with capitals in the address, 20000.0 for 20000
  // and a null username, none of which may count as a change. Only the name is new.
  const json as_stored = {{"action", "update-staff"},  {"staff_id", nurse_staff},
                          {"name", "Nurse Joy"},       {"email", "Nurse@Clinic.test"},
                          {"role", "receptionist"},    {"is_active", true},
                          {"joined_on", "2024-01-15"}, {"monthly_salary", 20000.0},
                          {"salary_pay_day", 5},       {"username", nullptr}};
  // Each entry is laid over the repeated terms alone, so every refusal can be traced to one field.
  // Clearing the salary with null counts as a change just as a new figure does.
  const std::pair<const char*, json> changes[] = {
      {"role", "assistant"},       {"is_active", false},      {"email", "joy@clinic.test"},
      {"joined_on", "2023-01-01"}, {"monthly_salary", 90000}, {"monthly_salary", nullptr},
      {"salary_pay_day", 1},
  };
  for (const auto& [key, value] : changes) {
    json b = as_stored;
    b[key] = value;
    auto r = staff_accounts::manage(*svc_, as("nurse", b));
    EXPECT_EQ(r.status, 403) << key << " = " << value.dump() << ": " << r.body.dump();
  }
  // The refused requests carried the new name too, and the old one is still stored: one forbidden
  // field turns down the whole request.
  EXPECT_EQ(text("SELECT role || '|' || monthly_salary || '|' || name FROM staff WHERE id = ?",
                 {nurse_staff}),
            "receptionist|20000|nurse");
  // The form may send back all the fields it shows, as long as the terms match what is stored, and
  // the name change then goes through.
  auto same = staff_accounts::manage(*svc_, as("nurse", as_stored));
  EXPECT_EQ(same.status, 200) << same.body.dump();
  EXPECT_EQ(text("SELECT name FROM staff WHERE id = ?", {nurse_staff}), "Nurse Joy");

  // The owner's row stays the owner's, whoever edits it.
  std::string owner_staff = text("SELECT id FROM staff WHERE user_id = ? AND clinic_id = ?",
                                 {user("owner"), clinic("A")});
  for (const json& change : {json{{"role", "receptionist"}}, json{{"is_active", false}}}) {
    json b = change;
    b["action"] = "update-staff";
    b["staff_id"] = owner_staff;
    EXPECT_EQ(staff_accounts::manage(*svc_, as("nurse", b)).status, 403) << change.dump();
  }
  // The role and the active flag run together: admin and 1, as they were before.
  EXPECT_EQ(text("SELECT role || is_active FROM staff WHERE id = ?", {owner_staff}), "admin1");
}

TEST_F(functions_test, otp_widget_over_http) {
  http::router router;
  register_routes(router, *svc_);
  // Sends JSON through the router and returns the status with the parsed body. The client address
  // is the same every time, so limits per client would add up over the test.
  auto post = [&](const std::string& path, const json& body) {
    http::request req;
    req.method = "POST";
    req.path = req.raw_path = path;
    req.body = body.dump();
    req.client_address = "10.0.0.7";
    auto res = router.dispatch(req);
    return std::make_pair(res.status, json::parse(res.body));
  };

  http::request get;
  get.method = "GET";
  get.path = get.raw_path = "/otp/otp-provider.js";
  auto script = router.dispatch(get);
  EXPECT_EQ(script.status, 200);
  // The page calls these functions by name, so the script has to define both on window.
  EXPECT_NE(script.body.find("window.initSendOTP"), std::string::npos);
  EXPECT_NE(script.body.find("window.verifyOtp"), std::string::npos);

  auto [sent_status, sent] = post("/otp/send", {{"identifier", "919811112222"}});
  ASSERT_EQ(sent_status, 200) << sent.dump();
  ASSERT_EQ(whatsapp_.sent.size(), 1u);
  EXPECT_EQ(whatsapp_.sent[0].to, "919811112222");
  // The code is read from the recorded WhatsApp message, since the reply to the sender is not
  // where the test gets it.
  std::string code = whatsapp_.sent[0].variables["code"];
  std::string wrong = code == "000000" ? "111111" : "000000";
  // One wrong try leaves the code usable, as the next request shows.
  EXPECT_EQ(post("/otp/verify", {{"identifier", "919811112222"}, {"code", wrong}}).first, 400);
  // Passes back the request id from the send, tying the check to that one code. The wrong try
  // above left it out.
  auto [ok_status, ok] =
      post("/otp/verify",
           {{"identifier", "919811112222"}, {"code", code}, {"request_id", sent["request_id"]}});
  EXPECT_EQ(ok_status, 200) << ok.dump();
  EXPECT_EQ(ok["type"], "success");
  // Confirming the code does not lift the wait between two sends to the same number.
  EXPECT_EQ(post("/otp/send", {{"identifier", "919811112222"}}).first, 429);

  // The stand-in also confirms codes server-side for the security procedures.
  advance(61);
  ASSERT_EQ(post("/otp/send", {{"identifier", "919811112222"}}).first, 200);
  std::string later = whatsapp_.sent.back().variables["code"];
  advance(601);
  // Asked directly on the OTP service, without a request id, and more than ten minutes after the
  // send.
  EXPECT_FALSE(otp_->verify("919811112222", later, std::nullopt)) << "codes expire";

  http::request forged;
  forged.method = "POST";
  forged.path = forged.raw_path = "/functions/v1/send-whatsapp-message";
  forged.headers.set("Authorization", "Bearer not-a-token");
  forged.body = message("A", "invoice_sent").dump();
  EXPECT_EQ(router.dispatch(forged).status, 401);
  forged.path = forged.raw_path = "/functions/v1/no-such-function";
  // The same bad token gives 404 on an unknown name, so the name is looked up before the token
  // matters.
  EXPECT_EQ(router.dispatch(forged).status, 404);
}

}  // namespace
}  // namespace veltrano::functions
