/*
 * Gives each test a freshly migrated database with the REST routes on top, and lets it act as a
 * named user by dispatching requests straight into the router, without a network connection. SetUp
 * builds the database, catalog, verifier, service and routes in that order, then seeds users,
 * clinics and memberships, keeping the generated ids by name in two maps that the later helpers
 * look up. The SQL helpers write to the database directly and so bypass the service and its rules,
 * while call() takes the whole route path. Changes reported by the service collect in a sink that
 * tests read back.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "auth/token_signer.h"
#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "http/router.h"
#include "migrated_database.h"
#include "rest/query_checker.h"
#include "rest/query_parser.h"
#include "rest/routes.h"
#include "rest/service.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::rest::testing {

using nlohmann::json;

// Remembers the changes reported after commits.
class recording_sink : public change_sink {
 public:
  // Only the table's name is kept, so an event does not depend on the catalog object after the
  // call. The lock covers the append alone; tests read and clear `events` directly, between their
  // calls.
  void on_change(const catalog::table& t, std::string event, json record,
                 json old_record) override {
    std::lock_guard lock(mutex_);
    events.push_back({t.name, std::move(event), std::move(record), std::move(old_record)});
  }
  struct event {
    std::string table, kind;
    json record, old_record;
  };
  std::vector<event> events;

 private:
  std::mutex mutex_;
};

// A migrated database behind the /rest/v1 routes, with two clinic groups:
//   A (root, current for alice) with branch A1; B (root) of carol. alice is admin of A and
//   A1, carol admin of B. Each root has patients; A has an appointment.
class rest_world : public ::testing::Test {
 protected:
  // SetUp gives this key to the verifier and token() signs with it; if the two differed, signed
  // requests would fail verification.
  static constexpr const char* secret = "test-secret-test-secret-test-secret";
  static constexpr const char* anon_key = "anon-key";

  void SetUp() override {
    auto m = testkit::open_migrated(tmp_.path() / "rest.db");
    ASSERT_TRUE(m.ok()) << m.err().message;
    db_ = std::move(m->db);
    cat_ = std::make_unique<catalog::catalog>(std::move(m->schema));
    verifier_ = std::make_unique<auth::token_verifier>(secret);
    // The registry is still empty here. RpcEndpointTest adds procedures after this SetUp and
    // reaches them through the routes, so the service has to see this member and not a copy of it.
    svc_ = std::make_unique<service>(service{*db_, *cat_, *verifier_, procedures_, sink_});
    register_routes(router_, *svc_);

    // The hash only has to be present: token() signs for a user id directly, so no password is
    // checked.
    for (const char* name : {"alice", "carol"}) {
      users_[name] = raw("INSERT INTO users (email, password_hash) VALUES (?, 'x') RETURNING id",
                         {std::string(name) + "@clinic.test"});
    }
    clinics_["A"] = raw("INSERT INTO clinics (name, created_by) VALUES ('A', ?) RETURNING id",
                        {users_["alice"]});
    // The parent id is bound from the map, so A has to be inserted before its branch.
    clinics_["A1"] =
        raw("INSERT INTO clinics (name, parent_clinic_id, created_by) VALUES ('A1', ?, ?) "
            "RETURNING id",
            {clinics_["A"], users_["alice"]});
    clinics_["B"] = raw("INSERT INTO clinics (name, created_by) VALUES ('B', ?) RETURNING id",
                        {users_["carol"]});
    // A is alice's current clinic, which is where her inserts land when they name no clinic_id.
    member("alice", "A", true);
    member("alice", "A1", false);
    member("carol", "B", true);
  }

  // Returns the first cell of the first row if it is text, which suits `RETURNING id`; no rows, a
  // null or a number give an empty string. A failed statement marks the test as failed but lets it
  // run on.
  std::string raw(const std::string& sql, std::vector<store::value> params = {}) {
    auto r = db_->write([&](store::connection& c) { return c.query(sql, params); });
    EXPECT_TRUE(r.ok()) << sql << ": " << r.err().message;
    if (!r.ok() || r->data.empty()) return {};
    const auto* s = std::get_if<std::string>(&r->data[0][0]);
    return s ? *s : std::string();
  }

  // `query` of `table` checked as the endpoint checks it.
  core::result<checked_query> checked(const std::string& table, const std::string& query) {
    auto params = http::parse_query(query);
    if (!params) return core::bad_request("The query string is malformed.");
    auto tree = parse_query_tree(*params);
    if (!tree.ok()) return tree.err();
    // `table` has to name a catalog table, as the result of find() is dereferenced at once.
    return check_query(*cat_, *cat_->find(table), *tree);
  }

  // The query has to answer at least one row with an integer in its first cell, so `SELECT age`
  // works as well as a count. A failed query gives -1, which no row count equals.
  std::int64_t count(const std::string& sql, std::vector<store::value> params = {}) {
    auto r = db_->read([&](store::connection& c) { return c.query(sql, params); });
    EXPECT_TRUE(r.ok()) << sql;
    return r.ok() ? std::get<std::int64_t>(r->data[0][0]) : -1;
  }

  // Both names must already be in the maps: operator[] would add an unknown one with an empty id.
  void member(const std::string& who, const std::string& where, bool current) {
    raw("INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, "
        "'admin', ?)",
        {clinics_[where], users_[who], std::int64_t{current ? 1 : 0}});
  }

  // A receptionist of `clinic` (their current clinic) named `who`, with a staff row holding no
  // right; answers the staff row's id, for grant().
  std::string receptionist(const std::string& who, const std::string& clinic) {
    // Kept in users_ so that token() and call() can act as this user afterwards.
    users_[who] = raw("INSERT INTO users (email, password_hash) VALUES (?, 'x') RETURNING id",
                      {who + "@clinic.test"});
    raw("INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, "
        "'receptionist', 1)",
        {clinics_[clinic], users_[who]});
    return raw(
        "INSERT INTO staff (user_id, clinic_id, name, role, is_active) VALUES (?, ?, ?, "
        "'receptionist', 1) RETURNING id",
        {users_[who], clinics_[clinic], who});
  }

  // The read right of `module` for the staff row at `clinic`.
  void grant_read(const std::string& staff, const std::string& clinic, const std::string& module) {
    raw("INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read) VALUES (?, ?, ?, 1)",
        {staff, clinics_[clinic], module});
  }

  std::string patient(const std::string& clinic, const std::string& name,
                      const std::string& phone) {
    return raw("INSERT INTO patients (clinic_id, name, phone) VALUES (?, ?, ?) RETURNING id",
               {clinics_[clinic], name, phone});
  }

  std::string token(const std::string& who) {
    auth::token_signer signer(secret);
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    return signer.sign({users_[who], who + "@clinic.test", now + 3600}, now);
  }

  // A request as the listener hands it over; `who` empty: anonymous.
  http::response call(const std::string& method, const std::string& target, const std::string& who,
                      const std::string& body = "", const std::string& prefer = "") {
    return router_.dispatch(request(method, target, who, body, prefer));
  }
  // Separate from call() so that a test can change the request before dispatching it, as the
  // stopped-read test does with `gone` and `arrived`.
  http::request request(const std::string& method, const std::string& target,
                        const std::string& who, const std::string& body = "",
                        const std::string& prefer = "") {
    http::request req;
    req.method = method;
    // Splits at the first `?`: "/rest/v1/patients?limit=2" gives the path "/rest/v1/patients" and
    // the query "limit=2". Without one, substr(0, npos) keeps the whole target. Only the path is
    // decoded here; the query stays encoded for its parser.
    auto q = target.find('?');
    req.raw_path = target.substr(0, q);
    req.path = *http::percent_decode(req.raw_path);
    req.query = q == std::string::npos ? "" : target.substr(q + 1);
    req.body = body;
    req.client_address = "127.0.0.1";
    req.headers.set("apikey", anon_key);
    if (!who.empty()) req.headers.set("Authorization", "Bearer " + token(who));
    if (!prefer.empty()) req.headers.set("Prefer", prefer);
    return req;
  }

  // An empty body becomes a JSON null, since parsing empty text would throw.
  static json body(const http::response& r) {
    return r.body.empty() ? json() : json::parse(r.body);
  }

  // Members are destroyed in reverse order, so the service goes before the database, catalog and
  // verifier it was built on, and the database goes before the directory that holds its file.
  testkit::temp_dir tmp_;
  std::unique_ptr<store::database> db_;
  std::unique_ptr<catalog::catalog> cat_;
  std::unique_ptr<auth::token_verifier> verifier_;
  rpc_registry procedures_;
  recording_sink sink_;
  std::unique_ptr<service> svc_;
  http::router router_;
  std::map<std::string, std::string> users_, clinics_;
};

}  // namespace veltrano::rest::testing
