#include <gtest/gtest.h>

#include <map>
#include <string>

#include "auth/crypto.h"
#include "rest/change_sink.h"
#include "rest/rpc_registry.h"
#include "security/clinic_world.h"
#include "security/guarded_delete.h"
#include "security/procedures.h"
#include "security/service.h"

namespace veltrano::security {
namespace {

using nlohmann::json;

// A provider that confirms the codes the test hands out, each once.
class fake_otp : public outbound::otp_provider {
 public:
  // Sending does not create a code. A test puts the live code into codes itself, under the full
  // number with its country prefix.
  core::result<std::string> send(std::string_view identifier) override {
    return "req-" + std::string(identifier);
  }
  // A wrong code leaves the stored one live, so a test can fail first and then succeed with the
  // same code. A match erases it, so a second use fails. The request id is ignored.
  bool verify(std::string_view identifier, std::string_view code,
              std::optional<std::string_view>) override {
    auto it = codes.find(std::string(identifier));
    if (it == codes.end() || it->second != code) return false;
    codes.erase(it);
    return true;
  }
  std::map<std::string, std::string> codes;  // identifier -> live code
};

// The service is built with this key and the tests make their digests with it. If the two
// differed, no stored password or code would match.
const std::string key = "test-digest-key";

class security_test : public testing::clinic_world {
 protected:
  void SetUp() override {
    clinic_world::SetUp();
    // The service gets a function, not a time, so a later advance() reaches it without rebuilding
    // it.
    svc_ = std::make_unique<service>(otp_, key, [this] { return now(); });
    register_procedures(registry_, *svc_);
  }

  // The scope is resolved anew for each call, in a read that finishes before the write begins.
  // Each procedure called here must also be registered as closed to anonymous callers. A wrong
  // password or code comes back as an ordinary value, while a caller without the right gets an
  // error, so tests check ok() before reading the answer.
  core::result<json> call(const std::string& who, const std::string& name, const json& args) {
    auto s = scope_of(who);
    const rest::rpc_registry::entry* e = registry_.find(name);
    EXPECT_NE(e, nullptr) << name;
    EXPECT_FALSE(e->anonymous_ok);
    return db().write([&](store::connection& c) {
      rest::rpc_context ctx{c, s, "127.0.0.1", schema(), sink_};
      return e->fn(ctx, args);
    });
  }

  core::result<json> check_password(const std::string& who, const std::string& clinic_key,
                                    const std::string& password) {
    return call(who, "verify_master_password",
                {{"p_settings_id", settings(clinic_key)}, {"p_password", password}});
  }

  // Skips the confirmation code and writes the digest and the flag straight to the row. The digest
  // must have the form set_master_password stores, which the first test below compares.
  void store_master_password(const std::string& clinic_key, const std::string& digits) {
    exec(
        "UPDATE clinic_settings SET master_password_hash = ?, master_password_set = 1 WHERE id = ?",
        {auth::to_hex(auth::hmac_sha256(key, digits)), settings(clinic_key)});
  }

  // The moment is a parameter, so a test can ask about a later time without moving the clock for
  // everything else.
  core::status delete_check(const std::string& who, const std::string& table, const json& row,
                            std::int64_t at) {
    auto s = scope_of(who);
    return db().read([&](store::connection& c) {
      return guarded_row_delete_allowed(c, *schema().find(table), s, row, at);
    });
  }

  fake_otp otp_;
  rest::no_change_sink sink_;
  rest::rpc_registry registry_;
  std::unique_ptr<service> svc_;
};

TEST_F(security_test, set_master_password_needs_the_owner_and_a_confirmed_code) {
  struct attempt {
    const char* who;
    const char* clinic;
    const char* password;
    const char* code;
    int status;              // 0: answered a value
    const char* error_code;  // or the answer
  };
  otp_.codes["919800000001"] = "424242";
  // The rows run in order against one live code. The first five carry the right code yet must not
  // use it up, or the last row would answer "refused". The sixth has a wrong code and is answered
  // as a value, not an error.
  const attempt cases[] = {
      {"nurse", "A", "123456", "424242", 403, "42501"},
      {"other", "A", "123456", "424242", 403, "42501"},
      {"branch", "A", "123456", "424242", 403, "42501"},
      {"owner", "A", "12345", "424242", 400, "P0001"},
      {"owner", "A", "12345a", "424242", 400, "P0001"},
      {"owner", "A", "123456", "000000", 0, "refused"},
      {"owner", "A", "123456", "424242", 0, "ok"},
  };
  for (const auto& a : cases) {
    auto r = call(a.who, "set_master_password",
                  {{"p_settings_id", settings(a.clinic)},
                   {"p_password", a.password},
                   {"p_otp_code", a.code},
                   {"p_request_id", nullptr}});
    SCOPED_TRACE(std::string(a.who) + " " + a.password + " " + a.code);
    if (a.status == 0) {
      ASSERT_TRUE(r.ok()) << r.err().message;
      EXPECT_EQ(*r, a.error_code);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.err().http_status, a.status);
      EXPECT_EQ(r.err().code, a.error_code);
    }
  }
  EXPECT_EQ(text("SELECT master_password_hash FROM clinic_settings WHERE id = ?", {settings("A")}),
            auth::to_hex(auth::hmac_sha256(key, "123456")));
  EXPECT_EQ(text("SELECT master_password_set FROM clinic_settings WHERE id = ?", {settings("A")}),
            "1");
  // The refused code was counted; the validation refusals were not.
  EXPECT_EQ(text("SELECT count(*) FROM password_failures WHERE kind = 'set_master'", {}), "0")
      << "a success clears the count";
}

TEST_F(security_test, set_master_password_takes_the_recovery_phone_and_needs_one) {
  // With phone cleared, only the recovery number can be the one that is checked. It is stored as
  // ten digits but looked up with 91 in front, hence the twelve-digit entry in codes.
  exec("UPDATE clinic_settings SET phone = NULL, recovery_phone = '9811111111' WHERE id = ?",
       {settings("A")});
  otp_.codes["919811111111"] = "111222";
  auto r =
      call("owner", "set_master_password",
           {{"p_settings_id", settings("A")}, {"p_password", "654321"}, {"p_otp_code", "111222"}});
  ASSERT_TRUE(r.ok()) << r.err().message;
  EXPECT_EQ(*r, "ok");

  // Clinic B was set up without a recovery phone, so clearing phone leaves no number at all. The
  // message shows that this is reported rather than a bad code.
  exec("UPDATE clinic_settings SET phone = NULL WHERE id = ?", {settings("B")});
  auto none =
      call("other", "set_master_password",
           {{"p_settings_id", settings("B")}, {"p_password", "654321"}, {"p_otp_code", "1"}});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.err().message, "No phone number on file for this clinic.");
}

TEST_F(security_test, verify_master_password_answers_members_only) {
  store_master_password("A", "246810");
  // A receptionist may check the password; setting it is what takes the owner.
  EXPECT_EQ(*check_password("nurse", "A", "246810"), true);
  auto branch = check_password("branch", "A", "246810");
  ASSERT_FALSE(branch.ok()) << "a member of the branch only is no member of A";
  EXPECT_EQ(branch.err().code, "42501");
  EXPECT_EQ(*check_password("owner", "A", "111111"), false);
  auto outsider = check_password("other", "A", "246810");
  ASSERT_FALSE(outsider.ok());
  EXPECT_EQ(outsider.err().code, "42501");
  // This user still has a membership row for A, but the staff row is inactive, and that is enough
  // to be refused.
  auto inactive = check_password("lost", "A", "246810");
  ASSERT_FALSE(inactive.ok());
  EXPECT_EQ(inactive.err().code, "42501");
  EXPECT_EQ(*check_password("other", "B", "246810"), false) << "no master password: false";
}

TEST_F(security_test, five_failures_lock_the_clinic_for_fifteen_minutes) {
  store_master_password("A", "246810");
  // The failures fall at 60, 120, 180, 240 and 300 seconds after the start, so the fifth is at
  // 300.
  for (int i = 0; i < 5; ++i) {
    advance(60);
    EXPECT_EQ(*check_password("nurse", "A", "000000"), false);
  }
  advance(60);
  // The nurse made the failures and the owner is refused: the lock belongs to the clinic, not to
  // the user who failed.
  auto locked = check_password("owner", "A", "246810");
  ASSERT_FALSE(locked.ok()) << "even the right password is refused while locked";
  EXPECT_EQ(locked.err().http_status, 429);
  EXPECT_EQ(locked.err().code, "rate_limited");
  EXPECT_EQ(*check_password("other", "B", "000000"), false) << "other clinics are not locked";

  // The clock stands at 360, and 360 + 839 = 1199, which is 899 seconds after the fifth failure
  // and still locked. One second more makes 900, and the right password passes.
  advance(15 * 60 - 61);
  EXPECT_FALSE(check_password("owner", "A", "246810").ok())
      << "refused until 15 minutes after the fifth failure";
  advance(1);
  EXPECT_EQ(*check_password("owner", "A", "246810"), true);
  // This counts the whole table, so neither the tries refused during the lock nor the attempt on B
  // have left a row behind.
  EXPECT_EQ(count("password_failures"), 0) << "a success clears the count";
}

TEST_F(security_test, guarded_deletes_need_a_live_grant_for_the_rows_clinic) {
  store_master_password("A", "246810");
  std::string patient = insert(
      "INSERT INTO patients (clinic_id, name) VALUES (?, 'Ravi') RETURNING id", {clinic("A")});
  std::string invoice = insert(
      "INSERT INTO invoices (clinic_id, patient_id, invoice_number) VALUES (?, ?, 'INV-1') "
      "RETURNING id",
      {clinic("A"), patient});
  std::string payment = insert(
      "INSERT INTO invoice_payments (invoice_id, amount) VALUES (?, 100) RETURNING id", {invoice});
  const json patient_row = {{"id", patient}, {"clinic_id", clinic("A")}};
  // A payment row has no clinic_id, so its clinic has to be found through the invoice. That is why
  // a real invoice is inserted above.
  const json payment_row = {{"id", payment}, {"invoice_id", invoice}};
  // No patient has this id. The row matters only for its clinic.
  const json b_row = {{"id", "x"}, {"clinic_id", clinic("B")}};

  auto refused = delete_check("nurse", "patients", patient_row, now());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.err().code, "42501");
  EXPECT_EQ(refused.err().message, "Master password required.");
  EXPECT_TRUE(delete_check("nurse", "appointments", patient_row, now()).ok())
      << "unguarded tables need no grant";

  // This success creates the grant. The clock is not moved afterwards, so now() is still the
  // moment it was given, and the offsets below are exact ages.
  ASSERT_EQ(*check_password("nurse", "A", "246810"), true);
  EXPECT_TRUE(delete_check("nurse", "patients", patient_row, now()).ok());
  EXPECT_TRUE(delete_check("nurse", "invoice_payments", payment_row, now()).ok());
  EXPECT_FALSE(delete_check("owner", "patients", patient_row, now()).ok())
      << "the grant is the caller's own";
  EXPECT_FALSE(delete_check("nurse", "patients", b_row, now()).ok())
      << "the grant covers the checked clinic only";
  // A grant aged 299 seconds is accepted and one aged 300 is refused, so the limit itself is
  // already too late.
  EXPECT_TRUE(delete_check("nurse", "case_papers", patient_row, now() + 299).ok());
  EXPECT_FALSE(delete_check("nurse", "invoices", patient_row, now() + 300).ok())
      << "grants last 5 minutes";

  auto s = scope_of("nurse");
  // The check for a whole table has no row to take a clinic from, but it must respect the same
  // expiry.
  auto table_level = db().read([&](store::connection& c) {
    return guarded_delete_allowed(c, *schema().find("patients"), s, now() + 301);
  });
  EXPECT_FALSE(table_level.ok());
}

TEST_F(security_test, a_branch_grant_covers_its_root) {
  // The shared set-up gives settings to A and B only, so the branch needs its own row before it
  // can have a password.
  std::string a1 = insert(
      "INSERT INTO clinic_settings (clinic_id, phone) VALUES (?, '919800000003') RETURNING id",
      {clinic("A1")});
  exec("UPDATE clinic_settings SET master_password_hash = ?, master_password_set = 1 WHERE id = ?",
       {auth::to_hex(auth::hmac_sha256(key, "135790")), a1});
  auto r =
      call("branch", "verify_master_password", {{"p_settings_id", a1}, {"p_password", "135790"}});
  ASSERT_TRUE(r.ok()) << r.err().message;
  ASSERT_EQ(*r, true);
  // This user cannot check A's own password, being a member of A1 only, yet the grant earned at A1
  // reaches rows filed under A.
  EXPECT_TRUE(delete_check("branch", "patients", {{"clinic_id", clinic("A")}}, now()).ok())
      << "patients are filed under the root";
  EXPECT_TRUE(delete_check("branch", "patients", {{"clinic_id", clinic("A1")}}, now()).ok());
}

TEST_F(security_test, recovery_phone_is_stored_only_after_the_code) {
  otp_.codes["919822222222"] = "998877";
  auto bad = call("owner", "verify_recovery_phone",
                  {{"p_settings_id", settings("A")}, {"p_phone", "98222"}, {"p_code", "998877"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.err().code, "P0001");
  auto nurse =
      call("nurse", "verify_recovery_phone",
           {{"p_settings_id", settings("A")}, {"p_phone", "9822222222"}, {"p_code", "998877"}});
  ASSERT_FALSE(nurse.ok());
  EXPECT_EQ(nurse.err().code, "42501");
  // The two errors before this and the wrong code here all leave 998877 unused, which is why the
  // last call can succeed.
  auto wrong =
      call("owner", "verify_recovery_phone",
           {{"p_settings_id", settings("A")}, {"p_phone", "9822222222"}, {"p_code", "123123"}});
  EXPECT_EQ(*wrong, "refused");
  // text() gives "" for NULL, so this shows that the refused attempt stored no number.
  EXPECT_EQ(text("SELECT recovery_phone FROM clinic_settings WHERE id = ?", {settings("A")}), "");
  auto right =
      call("owner", "verify_recovery_phone",
           {{"p_settings_id", settings("A")}, {"p_phone", "9822222222"}, {"p_code", "998877"}});
  EXPECT_EQ(*right, "ok");
  // The number is kept as ten digits although the code was checked under 919822222222. Joining the
  // columns checks value and flag together.
  EXPECT_EQ(text("SELECT recovery_phone || '/' || recovery_phone_verified FROM clinic_settings "
                 "WHERE id = ?",
                 {settings("A")}),
            "9822222222/1");
}

TEST_F(security_test, recovery_email_codes_answer_each_outcome) {
  // Inserts a code as the service would find it: only its digest is stored, for one fixed address
  // and user, while expiry, use and clinic vary.
  auto code_row = [&](const std::string& code, std::int64_t expires, bool used,
                      const std::string& clinic_key) {
    exec(
        "INSERT INTO verification_codes (purpose, target, code_hash, expires_at, used, clinic_id, "
        "user_id) VALUES ('recovery_email', 'me@clinic.test', ?, ?, ?, ?, ?)",
        {auth::to_hex(auth::hmac_sha256(key, code)), auth::timestamp_text(expires),
         std::int64_t{used ? 1 : 0}, clinic(clinic_key), user("owner")});
  };
  // 111111 is the usable code. The others each differ from it in one respect, so each answer has a
  // single cause: already used, one second past expiry, or issued for clinic B.
  code_row("111111", now() + 600, false, "A");
  code_row("222222", now() + 600, true, "A");
  code_row("333333", now() - 1, false, "A");
  code_row("444444", now() + 600, false, "B");
  struct attempt {
    const char* code;
    const char* answer;
  };
  // Order matters for 111111, which succeeds once and is then reported as used. A five-digit code
  // is simply no match here, not a validation error, and B's code is not revealed as existing.
  const attempt cases[] = {
      {"999999", "no_match"}, {"12345", "no_match"}, {"444444", "no_match"}, {"222222", "used"},
      {"333333", "expired"},  {"111111", "success"}, {"111111", "used"},
  };
  for (const auto& a : cases) {
    // The address is sent with spaces and capitals but must match the stored lower-case one. The
    // last check shows that the tidied form is what gets saved.
    auto r = call("owner", "verify_recovery_email",
                  {{"p_settings_id", settings("A")},
                   {"p_email", "  Me@Clinic.test "},
                   {"p_code", a.code},
                   {"p_purpose", "recovery_email"}});
    ASSERT_TRUE(r.ok()) << r.err().message;
    EXPECT_EQ(*r, a.answer) << a.code;
  }
  EXPECT_EQ(text("SELECT recovery_email || '/' || recovery_email_verified FROM clinic_settings "
                 "WHERE id = ?",
                 {settings("A")}),
            "me@clinic.test/1");
}

}  // namespace
}  // namespace veltrano::security
