/*
 * Puts the operations procedures behind a router and dispatches requests to it in the same
 * process, so a test passes through routing, the token and the procedure without a socket. SetUp
 * builds on the rules world's data, registers the procedures and routes, then clears bob's rights.
 * A test calls rpc with a user name and JSON arguments and gets the status and the parsed body
 * back.
 */
#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "auth/token_signer.h"
#include "auth/token_verifier.h"
#include "http/router.h"
#include "operations/procedures.h"
#include "rest/change_sink.h"
#include "rest/routes.h"
#include "rest/service.h"
#include "rules/rules_world.h"

namespace veltrano::operations::testing {

using nlohmann::json;

// Both token_of and verifier_ take this value; a token signed with another secret would not
// verify.
inline constexpr const char* token_secret = "operations-test-secret";

struct answer {
  int status;
  json body;
};

// The rules world behind a live /rest/v1 with the operations procedures. bob (receptionist of
// the branch A1) has a staff row there whose rights the tests set with `grant`.
class operations_world : public rules::testing::rules_world {
 protected:
  void SetUp() override {
    rules_world::SetUp();
    register_procedures(procedures_);
    svc_ = std::make_unique<rest::service>(
        rest::service{*db_, cat_, verifier_, procedures_, changes_});
    rest::register_routes(router_, *svc_);
    // rules_world gives bob a staff row holding every right; these tests start him with none.
    auto r = db_->write([&](store::connection& c) -> core::result<std::string> {
      auto rows = c.query("SELECT id FROM staff WHERE user_id = ? AND clinic_id = ?",
                          {user("bob"), clinic("A1")});
      if (!rows.ok()) return rows.err();
      // Without this check the next line would index an empty result. The error reaches the ASSERT
      // below, which prints its message.
      if (rows->data.empty()) return core::error{500, "P0002", "bob has no staff row"};
      const std::string id = std::get<std::string>(rows->data[0][0]);
      auto gone = c.execute("DELETE FROM staff_permissions WHERE staff_id = ?", {id});
      if (!gone.ok()) return gone.err();
      return id;
    });
    ASSERT_TRUE(r.ok()) << r.err().message;
    bob_staff_ = *r;
  }

  // Inserts a row and does not replace one, so it relies on SetUp having emptied bob's rights.
  void grant(const std::string& module, bool read, bool write) {
    raw_insert("staff_permissions", {{"staff_id", bob_staff_},
                                     {"clinic_id", clinic("A1")},
                                     {"module", module},
                                     {"can_read", read},
                                     {"can_write", write}});
  }

  std::string token_of(const std::string& who) {
    // Whole seconds of the system clock; the claims carry a time 3600 seconds later, so a token
    // made at 1000 carries 4600.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return auth::token_signer(token_secret)
        .sign({user(who), who + "@clinic.test", now + 3600}, now);
  }

  // An empty who sends no Authorization header, which is how a test calls without signing in. An
  // empty reply comes back as null and one that is not JSON as a discarded value instead of an
  // exception, so the status can still be checked.
  answer rpc(const std::string& who, const std::string& name, const json& args) {
    http::request req;
    req.method = "POST";
    req.raw_path = "/rest/v1/rpc/" + name;
    req.path = req.raw_path;
    req.body = args.dump();
    if (!who.empty()) req.headers.set("Authorization", "Bearer " + token_of(who));
    req.client_address = "10.0.0.9";
    http::response res = router_.dispatch(req);
    return {res.status, res.body.empty() ? json() : json::parse(res.body, nullptr, false)};
  }

  auth::token_verifier verifier_{token_secret};
  rest::rpc_registry procedures_;
  rest::no_change_sink changes_;
  std::unique_ptr<rest::service> svc_;
  http::router router_;
  std::string bob_staff_;
};

}  // namespace veltrano::operations::testing
