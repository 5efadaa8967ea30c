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
    bob_staff_ = raw_insert("staff", {{"user_id", user("bob")},
                                      {"clinic_id", clinic("A1")},
                                      {"name", "Bob"},
                                      {"role", "receptionist"},
                                      {"is_active", true}});
  }

  void grant(const std::string& module, bool read, bool write) {
    raw_insert("staff_permissions", {{"staff_id", bob_staff_},
                                     {"clinic_id", clinic("A1")},
                                     {"module", module},
                                     {"can_read", read},
                                     {"can_write", write}});
  }

  std::string token_of(const std::string& who) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return auth::token_signer(token_secret)
        .sign({user(who), who + "@clinic.test", now + 3600}, now);
  }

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
