#include <gtest/gtest.h>

#include "rest/rest_world.h"

namespace veltrano::rest::testing {
namespace {

class RpcEndpointTest : public rest_world {
 protected:
  void SetUp() override {
    rest_world::SetUp();
    procedures_.add(
        "whoami",
        [](rpc_context& ctx, const json& args) -> core::result<json> {
          return json{{"user", ctx.scope.user_id ? json(*ctx.scope.user_id) : json(nullptr)},
                      {"arg", args.value("p_x", json())},
                      {"address", ctx.client_address}};
        },
        true, rpc_access::read);
    procedures_.add(
        "members_only", [](rpc_context&, const json&) -> core::result<json> { return json(1); },
        false);
    procedures_.add(
        "write_then_fail",
        [](rpc_context& ctx, const json& args) -> core::result<json> {
          auto r = ctx.conn.execute("UPDATE clinics SET name = 'changed'");
          if (!r.ok()) return r.err();
          if (args.value("p_fail", false)) return core::bad_request("refused", "P0001");
          return json(nullptr);
        },
        false);
  }
};

TEST_F(RpcEndpointTest, dispatches_by_name_with_the_callers_scope) {
  auto anon = call("POST", "/rest/v1/rpc/whoami", "", R"({"p_x":"y"})");
  ASSERT_EQ(anon.status, 200) << anon.body;
  EXPECT_EQ(body(anon), (json{{"user", nullptr}, {"arg", "y"}, {"address", "127.0.0.1"}}));
  auto signed_in = call("POST", "/rest/v1/rpc/whoami", "alice");
  EXPECT_EQ(body(signed_in)["user"], users_["alice"]);

  struct tc {
    std::string method, name, who, body;
    int status;
    std::string code;
  } cases[] = {
      {"POST", "nope", "alice", "", 404, "PGRST202"},
      {"POST", "members_only", "", "", 401, "42501"},
      {"GET", "whoami", "alice", "", 405, "PGRST117"},
      {"POST", "whoami", "alice", "[1]", 400, "PGRST102"},
  };
  for (const auto& c : cases) {
    auto r = call(c.method, "/rest/v1/rpc/" + c.name, c.who, c.body);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(body(r)["code"], c.code) << c.name;
  }
  EXPECT_EQ(call("POST", "/rest/v1/rpc/members_only", "alice").body, "1");
}

TEST_F(RpcEndpointTest, a_failed_write_procedure_changes_nothing) {
  auto failed = call("POST", "/rest/v1/rpc/write_then_fail", "alice", R"({"p_fail":true})");
  EXPECT_EQ(failed.status, 400);
  EXPECT_EQ(body(failed)["code"], "P0001");
  EXPECT_EQ(count("SELECT count(*) FROM clinics WHERE name = 'changed'"), 0);
  auto ok = call("POST", "/rest/v1/rpc/write_then_fail", "alice", "{}");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(body(ok), json(nullptr));
  EXPECT_EQ(count("SELECT count(*) FROM clinics WHERE name = 'changed'"), 3);
}

}  // namespace
}  // namespace veltrano::rest::testing
