// A signed-in user writing requests by hand: module rights on every table, references only to
// rows within reach, guarded deletes through cascades, bounded JSON and bounded queries, all
// through the public routes with the master-password guard in place.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "auth/crypto.h"
#include "auth/token_signer.h"
#include "http/router.h"
#include "rest/change_sink.h"
#include "rest/routes.h"
#include "rest/rpc_registry.h"
#include "rest/service.h"
#include "rpc/core_procedures.h"
#include "security/clinic_world.h"
#include "security/guarded_delete.h"
#include "security/procedures.h"
#include "security/service.h"

namespace veltrano::app {
namespace {

using nlohmann::json;

// Signs the tokens made in call() and builds the verifier in SetUp; the two must agree or no
// caller would be recognised.
const std::string hardening_jwt_secret = "hardening-routes-secret-0123456789abcdef";
// Keys the security service and, in the cascade test, the password hash written straight to the
// database; a different key there would make the right password fail.
const std::string digest_key = "hardening-digest-key";
const std::string refusal = "You do not have permission to do this.";

// Sends nothing and confirms no code. A test that needs a confirmed code writes its
// verification_codes row by SQL instead.
class no_otp : public outbound::otp_provider {
 public:
  core::result<std::string> send(std::string_view) override { return std::string("req"); }
  bool verify(std::string_view, std::string_view, std::optional<std::string_view>) override {
    return false;
  }
};

using answer = testing::route_answer;

// Wires the real router, REST service and procedures over the test world's database. Requests go
// through call(), which dispatches them in-process; exec, insert, text and count go round the
// routes, to seed what a route would refuse and to see what a request really left behind.
class hardening_routes : public testing::clinic_world {
 protected:
  void SetUp() override {
    // The base goes first: db(), schema() and clinic() come from it and are used below.
    clinic_world::SetUp();
    verifier_ = std::make_unique<auth::token_verifier>(hardening_jwt_secret);
    security_ = std::make_unique<security::service>(otp_, digest_key);
    rpc::register_core_procedures(procedures_);
    security::register_procedures(procedures_, *security_);
    // The last member is the delete guard, a callback given the connection, the table, the
    // caller's scope and the row about to go. The cascade test rests on its answer.
    rest_ = std::make_unique<rest::service>(
        rest::service{db(), schema(), *verifier_, procedures_, changes_,
                      [](store::connection& c, const catalog::table& t, const rules::scope& s,
                         const json& old_row) {
                        return security::guarded_row_delete_allowed(c, t, s, old_row);
                      }});
    rest::register_routes(router_, *rest_);
    // The tests count on exactly these rows: a patient in each of A and B, and in A one invoice of
    // 500 with a payment of 200 against it. A row added here changes the totals they expect.
    patient_a_ = insert("INSERT INTO patients (clinic_id, name) VALUES (?, 'Asha') RETURNING id",
                        {clinic("A")});
    patient_b_ = insert("INSERT INTO patients (clinic_id, name) VALUES (?, 'Bela') RETURNING id",
                        {clinic("B")});
    invoice_a_ = insert(
        "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount) "
        "VALUES (?, ?, 'INV-1', 500) RETURNING id",
        {clinic("A"), patient_a_});
    payment_a_ =
        insert("INSERT INTO invoice_payments (invoice_id, amount) VALUES (?, 200) RETURNING id",
               {invoice_a_});
  }

  // Replaces the member's rights in that clinic: module -> letters of RWED.
  void rights(const std::string& who, const std::string& where,
              const std::map<std::string, std::string>& modules) {
    // Permissions hang on the staff row, one per user and clinic, so the member must already be on
    // that clinic's staff.
    const std::string staff = text("SELECT id FROM staff WHERE user_id = ? AND clinic_id = ?",
                                   {user(who), clinic(where)});
    // Clearing first is what makes this a replacement: a module left out of the map loses its
    // rights, and an empty map leaves the member none.
    exec("DELETE FROM staff_permissions WHERE staff_id = ?", {staff});
    for (const auto& [module, letters] : modules) {
      // Gives 1 or 0 for the column, whatever the order of the letters: "RW" stores 1, 1, 0, 0.
      auto has = [&](char c) { return std::int64_t{letters.find(c) != std::string::npos}; };
      exec(
          "INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read, can_write, "
          "can_edit, can_delete) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {staff, clinic(where), module, has('R'), has('W'), has('E'), has('D')});
    }
  }

  // Sends one request as `who` and returns its status and parsed body. The body goes out as the
  // text given, so a test can send JSON that it would not want to build as a value first.
  answer call(const std::string& who, const std::string& method, const std::string& path,
              const std::string& query = "", const std::string& body = "") {
    http::request req;
    req.method = method;
    req.path = req.raw_path = path;
    req.query = query;
    req.client_address = "10.1.1.1";
    req.headers.set("apikey", "anon");
    // An empty name sends no Authorization header, which makes the request an anonymous one.
    if (!who.empty()) {
      auth::token_signer signer(hardening_jwt_secret);
      auto claims = *claims_of(who);
      // The expiry is set afresh for each request, ten minutes ahead, so a token cannot run out
      // during a slow test.
      claims.exp = auth::unix_now() + 600;
      req.headers.set("Authorization", "Bearer " + signer.sign(claims, auth::unix_now()));
    }
    req.body = body;
    auto res = router_.dispatch(req);
    // Parsing without exceptions turns a body that is not JSON into a discarded value, so the test
    // fails on its expectation instead of throwing. An empty body, as a 204 has, becomes null.
    json parsed = res.body.empty() ? json() : json::parse(res.body, nullptr, false);
    return {res.status, parsed};
  }
  answer call(const std::string& who, const std::string& method, const std::string& path,
              const std::string& query, const json& body) {
    return call(who, method, path, query, body.dump());
  }

  // A clinic of the user's own, made through the routes as sign-up makes one.
  bool own_clinic(const std::string& who, const std::string& id) {
    // The membership names the clinic, so it comes second, and && skips it unless the clinic
    // answered 201. It carries no user id: the routes have to take the member from the token.
    return call(who, "POST", "/rest/v1/clinics", "", json{{"id", id}, {"name", "Mine"}}).status ==
               201 &&
           call(who, "POST", "/rest/v1/clinic_members", "",
                json{{"clinic_id", id}, {"role", "admin"}, {"is_current", false}})
                   .status == 201;
  }

  std::string patient_a_, patient_b_, invoice_a_, payment_a_;
  no_otp otp_;

 private:
  // Members are destroyed in reverse order, so the router goes before the service whose routes it
  // holds, and the service before the procedures, sink and verifier it was built with. Keep that
  // order when adding one.
  std::unique_ptr<auth::token_verifier> verifier_;
  std::unique_ptr<security::service> security_;
  rest::rpc_registry procedures_;
  rest::no_change_sink changes_;
  std::unique_ptr<rest::service> rest_;
  http::router router_;
};

// A member holding only the dashboard's and the appointments' read rights, by hand.
TEST_F(hardening_routes, a_read_only_member_is_refused_every_write_of_other_modules) {
  rights("nurse", "A", {{"dashboard", "R"}, {"appointments", "R"}});
  struct attempt {
    const char* what;
    const char* method;
    std::string path, query;
    json body;
  };
  // Each case is a write that neither read right covers. The patient is refused here for want of a
  // write right on appointments; the next test grants one and the same kind of insert succeeds.
  const attempt cases[] = {
      {"an invoice",
       "POST",
       "/rest/v1/invoices",
       "",
       {{"patient_id", patient_a_}, {"invoice_number", "INV-2"}}},
      {"a payment",
       "POST",
       "/rest/v1/invoice_payments",
       "",
       {{"invoice_id", invoice_a_}, {"amount", 1}}},
      {"an invoice's total",
       "PATCH",
       "/rest/v1/invoices",
       "id=eq." + invoice_a_,
       {{"total_amount", 1}}},
      {"a cash-book entry",
       "POST",
       "/rest/v1/ledger_entries",
       "",
       {{"entry_date", "2025-01-01"}, {"amount", 10}, {"direction", "out"}}},
      {"the clinic's phone",
       "PATCH",
       "/rest/v1/clinic_settings",
       "clinic_id=eq." + clinic("A"),
       {{"phone", "919999999999"}}},
      {"WhatsApp notifications off",
       "POST",
       "/rest/v1/notification_preferences",
       "on_conflict=clinic_id,event_key",
       {{"clinic_id", clinic("A")}, {"event_key", "invoice_sent"}, {"whatsapp_enabled", false}}},
      {"a patient", "POST", "/rest/v1/patients", "", {{"name", "New"}}},
  };
  for (const auto& a : cases) {
    // A null json would be dumped as the text "null", so a case without a body takes the string
    // overload and sends nothing.
    auto r = a.body.is_null() ? call("nurse", a.method, a.path, a.query)
                              : call("nurse", a.method, a.path, a.query, a.body);
    EXPECT_EQ(r.status, 403) << a.what << ": " << r.body.dump();
    // 42501 is PostgreSQL's code for insufficient privilege.
    EXPECT_EQ(r.body.value("code", ""), "42501") << a.what;
    // Payments are refused to every caller, with the procedures to use instead.
    EXPECT_EQ(r.body.value("message", ""),
              a.path == "/rest/v1/invoice_payments"
                  ? "Payments are recorded with record_invoice_payment and removed with "
                    "remove_invoice_payment."
                  : refusal)
        << a.what;
  }
  // Read by SQL, since a 403 alone does not prove that nothing was written. "1/500" covers two
  // cases at once: a second invoice would change the count, and the patched total would change the
  // sum.
  EXPECT_EQ(text("SELECT count(*) || '/' || sum(total_amount) FROM invoices", {}), "1/500");
  EXPECT_EQ(count("invoice_payments"), 1);
  EXPECT_EQ(count("ledger_entries"), 0);
  EXPECT_EQ(count("notification_preferences"), 0);
  EXPECT_EQ(text("SELECT phone FROM clinic_settings WHERE clinic_id = ?", {clinic("A")}),
            "919800000001");
  // Reads answer what the rights reach: the appointment card's patients and bills, never the
  // cash book.
  exec(
      "INSERT INTO ledger_entries (clinic_id, entry_date, amount, direction) "
      "VALUES (?, '2025-01-01', 5, 'in')",
      {clinic("A")});
  // A read without the right is not refused but filtered: the nurse gets an empty array where the
  // owner, asking for the same table, gets the row.
  EXPECT_EQ(call("nurse", "GET", "/rest/v1/ledger_entries").body, json::array());
  EXPECT_EQ(call("owner", "GET", "/rest/v1/ledger_entries").body.size(), 1u);
  // One row is Asha of clinic A; Bela of clinic B would make it two.
  EXPECT_EQ(call("nurse", "GET", "/rest/v1/patients", "select=name").body.size(), 1u);
  rights("nurse", "A", {});
  EXPECT_EQ(call("nurse", "GET", "/rest/v1/patients").body, json::array());
  EXPECT_EQ(call("nurse", "GET", "/rest/v1/invoices").body, json::array());
}

TEST_F(hardening_routes, holders_of_a_right_and_admins_may_and_cross_module_writes_are_exact) {
  // No patients module is granted, so what the nurse may do to patients below comes from the
  // appointments rights. Finance has its write letter so that the refused payment cannot be put
  // down to a missing right.
  rights("nurse", "A", {{"dashboard", "R"}, {"appointments", "RWE"}, {"finance", "RW"}});
  auto booked = call("nurse", "POST", "/rest/v1/patients", "", json{{"name", "Walk In"}});
  EXPECT_EQ(booked.status, 201) << booked.body.dump();  // the booking form registers patients
  auto appt = call("nurse", "POST", "/rest/v1/appointments", "",
                   json{{"patient_id", patient_a_},
                        {"date", "2025-03-01"},
                        {"time", "10:00"},
                        {"status", "pending"}});
  EXPECT_EQ(appt.status, 201) << appt.body.dump();
  // No id is needed in the query, as the booking above is the one appointment in the table.
  const std::string appt_id = text("SELECT id FROM appointments", {});
  // Payments are written by record_invoice_payment alone, whatever rights the caller holds.
  auto paid = call("nurse", "POST", "/rest/v1/invoice_payments", "",
                   json{{"invoice_id", invoice_a_}, {"amount", 50}});
  EXPECT_EQ(paid.status, 403) << paid.body.dump();
  // The patient popover corrects a patient's details, and only those.
  EXPECT_EQ(
      call("nurse", "PATCH", "/rest/v1/patients", "id=eq." + patient_a_, json{{"city", "Pune"}})
          .status,
      204);
  // Same caller, same row and same rights as the accepted change of city: the column alone
  // decides.
  EXPECT_EQ(call("nurse", "PATCH", "/rest/v1/patients", "id=eq." + patient_a_,
                 json{{"address", "Elsewhere"}})
                .status,
            403);

  // The bell confirms a booking for any reader of the dashboard; nothing else of it.
  rights("nurse", "A", {{"dashboard", "R"}});
  EXPECT_EQ(call("nurse", "PATCH", "/rest/v1/appointments", "id=eq." + appt_id,
                 json{{"status", "confirmed"}})
                .status,
            204);
  // The patch is refused as a whole, so the status read next is still the "confirmed" of the
  // request before.
  EXPECT_EQ(call("nurse", "PATCH", "/rest/v1/appointments", "id=eq." + appt_id,
                 json{{"status", "cancelled"}, {"notes", "x"}})
                .status,
            403);
  EXPECT_EQ(text("SELECT status FROM appointments", {}), "confirmed");

  // Admins hold every right without any permission row.
  EXPECT_EQ(call("owner", "PATCH", "/rest/v1/invoices", "id=eq." + invoice_a_,
                 json{{"total_amount", 600}})
                .status,
            204);
  EXPECT_EQ(call("owner", "POST", "/rest/v1/ledger_entries", "",
                 json{{"entry_date", "2025-01-01"}, {"amount", 10}, {"direction", "out"}})
                .status,
            201);
}

TEST_F(hardening_routes, references_name_only_rows_within_reach_and_cannot_probe) {
  // Well formed, but no patient has it. What is answered for it is the yardstick for the rest of
  // the test: naming another clinic's patient must look exactly the same, or a caller could find
  // out which ids exist.
  const std::string missing = "00000000-0000-4000-8000-000000000001";
  auto foreign = call("other", "POST", "/rest/v1/appointments", "",
                      json{{"patient_id", patient_a_}, {"date", "2025-03-01"}});
  auto nowhere = call("other", "POST", "/rest/v1/appointments", "",
                      json{{"patient_id", missing}, {"date", "2025-03-01"}});
  EXPECT_EQ(foreign.status, 409);
  // 23503 is PostgreSQL's code for a foreign key violation, the answer a reference to a missing
  // row would get there.
  EXPECT_EQ(foreign.body.value("code", ""), "23503");
  EXPECT_EQ(foreign.status, nowhere.status);
  EXPECT_EQ(foreign.body, nowhere.body);

  // Written by SQL with B's own patient, so that the change below starts from a valid row and the
  // new reference is what gets it refused.
  const std::string appt_b = insert(
      "INSERT INTO appointments (clinic_id, patient_id, date) VALUES (?, ?, '2025-03-02') "
      "RETURNING id",
      {clinic("B"), patient_b_});
  auto repoint = call("other", "PATCH", "/rest/v1/appointments", "id=eq." + appt_b,
                      json{{"patient_id", patient_a_}});
  EXPECT_EQ(repoint.body, nowhere.body);
  auto upsert = call("other", "POST", "/rest/v1/invoices", "",
                     json{{"patient_id", patient_a_}, {"invoice_number", "INV-B"}});
  // The body is the same for an insert, an update and a different table, so it gives away nothing
  // about which check stopped the write.
  EXPECT_EQ(upsert.body, nowhere.body);
  EXPECT_EQ(text("SELECT patient_id FROM appointments WHERE id = ?", {appt_b}), patient_b_);
  // Deleting A's patient therefore cannot reach into B.
  EXPECT_EQ(count("appointments"), 1);

  // A branch member names its root's patient: patients are filed under the root.
  rights("branch", "A1", {{"appointments", "RW"}});
  auto branch = call("branch", "POST", "/rest/v1/appointments", "",
                     json{{"patient_id", patient_a_}, {"date", "2025-03-01"}});
  EXPECT_EQ(branch.status, 201) << branch.body.dump();
}

// A receptionist of A creates a clinic of their own, sets its master password, re-points A's
// invoice at that clinic's patient and deletes the patient: A's invoice and payment survive.
TEST_F(hardening_routes, a_cascade_cannot_sidestep_the_master_password) {
  // Edit on finance is what allows the invoice to be re-pointed below. The nurse holds no delete
  // right in A, so removing A's invoice directly is not open to them.
  rights("nurse", "A", {{"finance", "RWE"}});
  const std::string own = "6a1f0c3e-2b4d-4c5e-8f60-7a8b9c0d1e2f";
  ASSERT_TRUE(own_clinic("nurse", own));
  ASSERT_EQ(call("nurse", "POST", "/rest/v1/clinic_settings", "", json{{"clinic_id", own}}).status,
            201);
  // Stores the password as the hex HMAC-SHA256 of "123456" under the service's own key, the form
  // the procedure called next must be able to match.
  exec(
      "UPDATE clinic_settings SET master_password_hash = ?, master_password_set = 1 "
      "WHERE clinic_id = ?",
      {auth::to_hex(auth::hmac_sha256(digest_key, "123456")), own});
  const std::string own_settings =
      text("SELECT id FROM clinic_settings WHERE clinic_id = ?", {own});
  auto granted = call("nurse", "POST", "/rest/v1/rpc/verify_master_password", "",
                      json{{"p_settings_id", own_settings}, {"p_password", "123456"}});
  // Must hold for the test to mean anything: with the new clinic's password verified, the refusal
  // further down cannot come from that clinic's own guard.
  ASSERT_EQ(granted.body, json(true)) << granted.body.dump();
  const std::string own_patient =
      insert("INSERT INTO patients (clinic_id, name) VALUES (?, 'Decoy') RETURNING id", {own});

  auto repoint = call("nurse", "PATCH", "/rest/v1/invoices", "id=eq." + invoice_a_,
                      json{{"patient_id", own_patient}});
  // The nurse reaches both the invoice, through A, and the decoy, through the new clinic, so the
  // change is allowed. It has to succeed: otherwise the delete would have no row of A's to cascade
  // into.
  ASSERT_EQ(repoint.status, 204) << repoint.body.dump();
  auto removed = call("nurse", "DELETE", "/rest/v1/patients", "id=eq." + own_patient);
  // The password verified was the new clinic's, while the invoice behind the patient is A's. The
  // guard therefore has to follow the cascade and not stop at the clinic of the deleted row.
  EXPECT_EQ(removed.status, 403) << removed.body.dump();
  EXPECT_EQ(removed.body.value("message", ""), "Master password required.");
  EXPECT_EQ(text("SELECT count(*) FROM invoices WHERE id = ?", {invoice_a_}), "1");
  EXPECT_EQ(text("SELECT count(*) FROM invoice_payments WHERE id = ?", {payment_a_}), "1");
  // The decoy is still there too: the delete was refused outright, not carried out with the
  // invoice left behind.
  EXPECT_EQ(text("SELECT count(*) FROM patients WHERE id = ?", {own_patient}), "1");
}

// Well-formed JSON of empty arrays inside one another: nested(3) is "[[[]]]".
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// The sign-up wizard writes the owner's settings row after the e-mailed code was confirmed: the
// row starts with that address verified, and only a confirmed code of the account's own
// address does it.
TEST_F(hardening_routes, a_clinic_set_up_after_a_confirmed_sign_up_code_has_its_email_verified) {
  struct setup {
    const char* what;
    const char* code_target;  // nullptr: no code at all
    // Decides two columns of the code's row: true gives no failed attempts and a verified_at,
    // false gives five attempts and a null verified_at.
    bool confirmed;
    bool names_owner;
    bool verified;
  };
  const setup cases[] = {
      {"a confirmed code of the account's address", "nurse@clinic.test", true, true, true},
      {"a code spent by wrong guesses", "nurse@clinic.test", false, true, false},
      {"a confirmed code of another address", "other@clinic.test", true, true, false},
      {"no code", nullptr, false, true, false},
      {"a row that names no owner", "nurse@clinic.test", true, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A confirmed code left over from an earlier case could answer for a later one that expects
    // none.
    exec("DELETE FROM verification_codes", {});
    // `used` is 1 for confirmed and spent codes alike, so it cannot tell them apart; verified_at
    // and the attempts can. The dates lie long in the past, so the first case also shows that a
    // confirmation still counts after the code's expiry.
    if (c.code_target != nullptr)
      exec(
          "INSERT INTO verification_codes (purpose, target, phone, code_hash, expires_at, used, "
          "attempts, verified_at) VALUES ('signup', ?, '919800000009', 'h', "
          "'2000-01-01T00:00:00Z', 1, ?, ?)",
          {std::string(c.code_target), std::int64_t{c.confirmed ? 0 : 5},
           c.confirmed ? store::value(std::string("2000-01-01T00:00:00Z")) : store::value()});
    // The digit completes the id's last group to twelve characters and gives each case its own
    // clinic, as the earlier ones stay in the database. It works for up to ten cases.
    const std::string own = "6a1f0c3e-2b4d-4c5e-8f60-7a8b9c0d1e3" + std::to_string(n++);
    ASSERT_TRUE(own_clinic("nurse", own));
    json row{{"clinic_id", own}, {"email", "nurse@clinic.test"}};
    // Without owner_id the row is still created, but nothing in it ties the clinic to the account
    // whose code was confirmed.
    if (c.names_owner) row["owner_id"] = user("nurse");
    auto made = call("nurse", "POST", "/rest/v1/clinic_settings", "", row);
    ASSERT_EQ(made.status, 201) << c.what << ": " << made.body.dump();
    // The request never sends recovery_email, so a value here was set by the server. A null reads
    // as empty: an unverified row gives "/0", a verified one the address and "/1".
    EXPECT_EQ(text("SELECT coalesce(recovery_email, '') || '/' || recovery_email_verified FROM "
                   "clinic_settings WHERE clinic_id = ?",
                   {own}),
              c.verified ? "nurse@clinic.test/1" : "/0")
        << c.what;
  }
}

TEST_F(hardening_routes, deeply_nested_json_is_refused_and_the_server_keeps_answering) {
  // Far past the limit of 64, and deep enough that code recursing once per level could run out of
  // stack. It stays text all the way to the router.
  const std::string deep = nested(100000);
  struct attempt {
    const char* what;
    std::string path, body;
  };
  // The same depth arrives in three places: inside a column's value, as the body itself and in a
  // procedure's arguments. The expected message is identical, so the limit has to hold on each way
  // in.
  const attempt cases[] = {
      {"a column value", "/rest/v1/case_papers",
       "{\"patient_id\":\"" + patient_a_ + "\",\"dental_chart\":" + deep + "}"},
      {"a whole body", "/rest/v1/case_papers", deep},
      {"procedure arguments", "/rest/v1/rpc/clinic_role", "{\"p\":" + deep + "}"},
  };
  for (const auto& a : cases) {
    auto r = call("owner", "POST", a.path, "", a.body);
    EXPECT_EQ(r.status, 400) << a.what;
    EXPECT_EQ(r.body.value("message", ""), "The JSON is nested more than 64 levels deep.")
        << a.what;
  }
  // Just inside the limit: 60 arrays and the object around them make 61 levels, so an ordinary
  // deep chart is still stored.
  auto chart = call("owner", "POST", "/rest/v1/case_papers", "",
                    "{\"patient_id\":\"" + patient_a_ + "\",\"dental_chart\":" + nested(60) + "}");
  EXPECT_EQ(chart.status, 201) << chart.body.dump();
  EXPECT_EQ(call("owner", "GET", "/rest/v1/patients").status, 200);
}

TEST_F(hardening_routes, a_stored_value_too_deep_to_parse_fails_only_its_read) {
  // Goes in by SQL because the routes would refuse it: 2500 levels against their 64.
  exec("INSERT INTO case_papers (clinic_id, patient_id, dental_chart) VALUES (?, ?, ?)",
       {clinic("A"), patient_a_, nested(2500)});
  // Asking for every column by name of * and giving no query at all must fail in the same way.
  for (const char* query : {"select=*", ""}) {
    auto r = call("owner", "GET", "/rest/v1/case_papers", query);
    // A 500 and not a 400, as the fault lies in the stored row and not in the request.
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body.value("code", ""), "22032");
    EXPECT_EQ(r.body.value("message", ""), "A stored JSON value is nested too deeply to be read.");
  }
  // Embedding the patient does not hide the unreadable column: the whole read still fails, while
  // the patients table on its own answers next.
  EXPECT_EQ(call("owner", "GET", "/rest/v1/case_papers", "select=*,patients(*)").status, 500);
  EXPECT_EQ(call("owner", "GET", "/rest/v1/patients", "select=name").status, 200);
}

TEST_F(hardening_routes, queries_past_the_term_limit_answer_400) {
  // Joins n copies of one filter with "&": many(3, "a=b") is "a=b&a=b&a=b".
  auto many = [](std::size_t n, const std::string& one) {
    std::string q;
    for (std::size_t i = 0; i < n; ++i) q += (i ? "&" : "") + one;
    return q;
  };
  std::string in_list = "id=in.(";
  for (int i = 0; i < 1000; ++i) in_list += (i ? ",x" : "x") + std::to_string(i);
  in_list += ")";
  std::string or_group = "or=(";
  for (int i = 0; i < 300; ++i) or_group += (i ? ",name.eq.a" : "name.eq.a") + std::to_string(i);
  or_group += ")";
  // Terms can pile up in three shapes: 1000 separate filters, 1000 values in one list and 300
  // conditions in one group. Each has to be counted, or a caller could move the load to the shape
  // that is not.
  for (const std::string& q : {many(1000, "name=neq.x"), in_list, or_group}) {
    auto r = call("owner", "GET", "/rest/v1/patients", q);
    EXPECT_EQ(r.status, 400) << q.substr(0, 40);
    // PGRST100 is PostgREST's code for a query string it cannot parse.
    EXPECT_EQ(r.body.value("code", ""), "PGRST100");
  }
  // The same filter 200 times passes, so it was the number of terms that was refused above and not
  // the filter.
  EXPECT_EQ(call("owner", "GET", "/rest/v1/patients", many(200, "name=neq.x")).status, 200);
}

}  // namespace
}  // namespace veltrano::app
