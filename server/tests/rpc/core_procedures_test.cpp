/*
 * Sends requests through the router as signed-in or anonymous callers and checks what the core
 * procedures and the table routes answer. The fixture builds the service over the rules world's
 * database and catalogue, and call() turns a name, a method and a target into one request whose
 * answer comes back as a status and parsed JSON. Each test gets a fresh fixture, so rows it
 * inserts through the raw helpers are its own setup. Where a status alone would prove little, the
 * tests read the stored state again afterwards.
 */
#include "rpc/core_procedures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "auth/token_signer.h"
#include "auth/token_verifier.h"
#include "http/router.h"
#include "rest/change_sink.h"
#include "rest/routes.h"
#include "rest/service.h"
#include "rules/rules_world.h"

namespace veltrano::rpc {
namespace {

using nlohmann::json;

// Signer and verifier must share this value, or the tokens made by token_of would not verify and
// named callers would be turned away.
constexpr const char* secret = "rpc-test-secret";

struct answer {
  int status;
  json body;
};

// The rules world behind a live /rest/v1 with the core procedures, called as a client would.
class RestRulesTest : public rules::testing::rules_world {
 protected:
  // The base runs first because the service is built on its db_, and the procedures are registered
  // before any request can look one up. The routes come last, since they need the finished
  // service.
  void SetUp() override {
    rules_world::SetUp();
    register_core_procedures(procedures_);
    svc_ = std::make_unique<rest::service>(
        rest::service{*db_, cat_, verifier_, procedures_, changes_});
    rest::register_routes(router_, *svc_);
  }

  std::string token_of(const std::string& who) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return auth::token_signer(secret).sign({user(who), who + "@clinic.test", now + 3600}, now);
  }

  // An empty who leaves out the Authorization header, which makes the caller anonymous. A null
  // body sends nothing at all, while json::object() sends "{}". The path is passed on without
  // decoding, so targets must be written in plain form.
  answer call(const std::string& who, std::string method, const std::string& target,
              const json& body = nullptr) {
    http::request req;
    req.method = std::move(method);
    const auto q = target.find('?');
    req.raw_path = target.substr(0, q);
    req.path = req.raw_path;
    // Without the check, npos + 1 would wrap to 0 and a target with no '?' would be sent again,
    // whole, as its own query.
    req.query = q == std::string::npos ? "" : target.substr(q + 1);
    if (!body.is_null()) req.body = body.dump();
    if (!who.empty()) req.headers.set("Authorization", "Bearer " + token_of(who));
    req.client_address = "10.0.0.9";
    http::response res = router_.dispatch(req);
    // An empty body becomes null, and text that is not JSON becomes a discarded value instead of
    // an exception, so a bad answer fails a comparison and the test goes on.
    return {res.status, res.body.empty() ? json() : json::parse(res.body, nullptr, false)};
  }

  // Members are destroyed in reverse order: the router goes first, then the service, and only then
  // the verifier, registry and sink the service was built from. Keep svc_ below those three.
  auth::token_verifier verifier_{secret};
  rest::rpc_registry procedures_;
  rest::no_change_sink changes_;
  std::unique_ptr<rest::service> svc_;
  http::router router_;
};

TEST_F(RestRulesTest, ClinicRoleAnswersTheRoleAtTheCurrentClinic) {
  struct case_row {
    const char* who;
    int status;
    json body;
  } cases[] = {
      {"alice", 200, "admin"},
      {"bob", 200, "receptionist"},
      {"erin", 200, nullptr},  // deactivated: no current clinic
  };
  for (const auto& c : cases) {
    auto a = call(c.who, "POST", "/rest/v1/rpc/clinic_role", json::object());
    EXPECT_EQ(a.status, c.status) << c.who;
    EXPECT_EQ(a.body, c.body) << c.who;
  }
  auto anonymous = call("", "POST", "/rest/v1/rpc/clinic_role");
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(anonymous.body["code"], "42501");
}

TEST_F(RestRulesTest, ClinicAccessTellsASuspendedMemberFromOneWithoutAClinic) {
  // Frank gets a user row but no membership, which is what separates his "none" from erin's
  // "suspended".
  users_["frank"] = raw_insert("users", {{"email", "frank@clinic.test"}, {"password_hash", "x"}});
  struct case_row {
    const char* who;
    json body;
  } cases[] = {
      {"alice", "member"},
      {"bob", "member"},
      {"erin", "suspended"},  // her one membership's staff row is inactive
      {"frank", "none"},      // no clinic at all
  };
  for (const auto& c : cases) {
    const std::string who = c.who;
    auto a = call(who, "POST", "/rest/v1/rpc/clinic_access", json::object());
    EXPECT_EQ(a.status, 200) << who << " " << a.body.dump();
    EXPECT_EQ(a.body, c.body) << who;
  }
  EXPECT_EQ(call("", "POST", "/rest/v1/rpc/clinic_access").status, 401);
}

TEST_F(RestRulesTest, SwitchCurrentClinicMovesTheCurrentMark) {
  auto role_of = [&](const std::string& who) {
    return call(who, "POST", "/rest/v1/rpc/clinic_role", json::object()).body;
  };
  auto to_branch =
      call("alice", "POST", "/rest/v1/rpc/switch_current_clinic", {{"p_clinic_id", clinic("A1")}});
  ASSERT_EQ(to_branch.status, 200) << to_branch.body.dump();
  // Reads the mark back through the table route. A mark left behind on the former clinic would
  // show as a second row and break the comparison.
  auto current = call(
      "alice", "GET",
      "/rest/v1/clinic_members?select=clinic_id&is_current=is.true&user_id=eq." + user("alice"));
  EXPECT_EQ(current.body, json::array({{{"clinic_id", clinic("A1")}}}));

  // These run after a switch that worked, so there is a known mark, A1, that a refused call could
  // wrongly move.
  struct case_row {
    const char* who;
    json args;
    int status;
  } refused[] = {
      {"alice", {{"p_clinic_id", clinic("B")}}, 403},  // not a member
      {"erin", {{"p_clinic_id", clinic("A")}}, 403},   // deactivated membership
      {"alice", {{"p_clinic_id", 7}}, 400},
      {"", {{"p_clinic_id", clinic("A")}}, 401},
  };
  for (const auto& c : refused) {
    auto a = call(c.who, "POST", "/rest/v1/rpc/switch_current_clinic", c.args);
    EXPECT_EQ(a.status, c.status) << c.who << " " << c.args.dump();
  }
  current = call(
      "alice", "GET",
      "/rest/v1/clinic_members?select=clinic_id&is_current=is.true&user_id=eq." + user("alice"));
  EXPECT_EQ(current.body, json::array({{{"clinic_id", clinic("A1")}}}))
      << "a refused switch keeps the current clinic";
  EXPECT_EQ(role_of("alice"), "admin");
}

TEST_F(RestRulesTest, TableRequestsSeeOnlyTheCallersClinics) {
  raw_insert("patients", {{"clinic_id", clinic("A")}, {"name", "Root patient"}});
  raw_insert("patients", {{"clinic_id", clinic("A1")}, {"name", "Branch patient"}});
  const std::string foreign =
      raw_insert("patients", {{"clinic_id", clinic("B")}, {"name", "Other"}});

  auto bob = call("bob", "GET", "/rest/v1/patients?select=name");
  ASSERT_EQ(bob.status, 200) << bob.body.dump();
  // Arrays compare in order and the request names none, so the branch patient must come first
  // although it was inserted second.
  EXPECT_EQ(bob.body, json::parse(R"([{"name":"Branch patient"},{"name":"Root patient"}])"));

  auto named = call("alice", "GET", "/rest/v1/patients?select=name&clinic_id=eq." + clinic("B"));
  ASSERT_EQ(named.status, 200);
  EXPECT_TRUE(named.body.empty());

  // Another clinic's row is simply not matched, so both writes still answer with a success status.
  // Only the read of the stored row below shows that nothing was changed or deleted.
  auto patch = call("alice", "PATCH", "/rest/v1/patients?id=eq." + foreign, {{"name", "Mine"}});
  EXPECT_LT(patch.status, 300) << patch.body.dump();
  auto gone = call("alice", "DELETE", "/rest/v1/patients?id=eq." + foreign);
  EXPECT_LT(gone.status, 300) << gone.body.dump();
  EXPECT_EQ(raw_get("patients", foreign)["name"], "Other");

  // Unlike the procedures, which answer 401 without a token, a table read answers 200 with no
  // rows.
  auto anonymous = call("", "GET", "/rest/v1/patients");
  EXPECT_EQ(anonymous.status, 200);
  EXPECT_EQ(anonymous.body, json::array());
}

TEST_F(RestRulesTest, EscalationAttemptsFailWith42501) {
  const std::string settings = raw_insert("clinic_settings", {{"clinic_id", clinic("A")}});
  // The digest is written straight to the database because the table route refuses this column, as
  // the last step shows. The probe below filters on the same 'ff'.
  ASSERT_TRUE(db_->write([&](store::connection& c) {
                   return c.execute(
                       "UPDATE \"clinic_settings\" SET \"master_password_hash\" = 'ff' "
                       "WHERE \"id\" = ?",
                       {settings});
                 })
                  .ok());

  auto promote = call("dave", "POST", "/rest/v1/clinic_members",
                      {{"clinic_id", clinic("A")}, {"user_id", user("dave")}, {"role", "admin"}});
  EXPECT_EQ(promote.status, 403);
  EXPECT_EQ(promote.body["code"], "42501");

  auto role = call("dave", "PATCH", "/rest/v1/clinic_members?id=eq." + membership("dave", "A"),
                   {{"role", "admin"}});
  EXPECT_EQ(role.body["code"], "42501") << role.body.dump();

  // The column may be selected, but the answer says only that a value is set and never shows 'ff'.
  auto digest =
      call("dave", "GET",
           "/rest/v1/clinic_settings?select=master_password_hash&clinic_id=eq." + clinic("A"));
  ASSERT_EQ(digest.status, 200) << digest.body.dump();
  EXPECT_EQ(digest.body, json::parse(R"([{"master_password_hash":"set"}])"));

  // Whether a row came back would reveal if the guessed value was right, so filtering on the
  // column is refused too.
  auto probe = call("dave", "GET", "/rest/v1/clinic_settings?master_password_hash=eq.ff");
  EXPECT_EQ(probe.body["code"], "42501") << probe.body.dump();

  auto write = call("alice", "PATCH", "/rest/v1/clinic_settings?id=eq." + settings,
                    {{"master_password_hash", "00"}});
  EXPECT_EQ(write.body["code"], "42501") << write.body.dump();
}

}  // namespace
}  // namespace veltrano::rpc
