/*
 * Registers small procedures after the base setup and calls them through the router to check
 * dispatch by name, access, rollback and early stopping. The two walking procedures share one
 * lambda and the fixture's counters: it counts rows in walked_ and raises left_ at row leave_at_,
 * and the test points the request's `gone` flag at left_. The counters must therefore be set
 * before a request is dispatched and read after it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "rest/rest_world.h"

namespace veltrano::rest::testing {
namespace {

class RpcEndpointTest : public rest_world {
 protected:
  void SetUp() override {
    rest_world::SetUp();
    // The third argument opens a procedure to anonymous callers: whoami, registered with true,
    // answers without a token, while members_only, registered with false, answers 401.
    procedures_.add(
        "whoami",
        [](rpc_context& ctx, const json& args) -> core::result<json> {
          // value() throws on JSON that is not an object, so a request without a body has to
          // arrive here as an empty object; `arg` is then null.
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
          // The update comes before the failure check, so a refusal leaves a change that has to be
          // rolled back. Having no WHERE, it renames the three seeded clinics.
          auto r = ctx.conn.execute("UPDATE clinics SET name = 'changed'");
          if (!r.ok()) return r.err();
          if (args.value("p_fail", false)) return core::bad_request("refused", "P0001");
          return json(nullptr);
        },
        false);
    // Walks a long run of numbers row by row and says how far it got, whatever stopped it; at
    // row `leave_at_` its client leaves.
    const auto walk = [this](rpc_context& ctx, const json&) -> core::result<json> {
      walked_ = 0;
      // The recursive query yields 1 to walk_rows without needing a table. Its status goes into
      // the answer instead of being returned, so an error status for the request has to come from
      // outside this lambda.
      auto st = ctx.conn.for_each_row(
          "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
          "SELECT x FROM n",
          {walk_rows}, [this](const store::row_view&) -> core::status {
            // Rows count from 1, so a leave_at_ of 0 never matches and the client stays.
            if (++walked_ == leave_at_) left_.store(true);
            return core::ok_v;
          });
      return json{{"walked", walked_}, {"stopped", !st.ok()}};
    };
    procedures_.add("read_walk", walk, false, rpc_access::read);
    procedures_.add("write_walk", walk, false, rpc_access::write);
  }

  // Far more rows than the 10,000 steps between two checks, so a stopped walk is clearly told from
  // a finished one.
  static constexpr std::int64_t walk_rows = 200'000;
  std::int64_t walked_ = 0, leave_at_ = 0;
  std::atomic<bool> left_{false};
};

TEST_F(RpcEndpointTest, dispatches_by_name_with_the_callers_scope) {
  auto anon = call("POST", "/rest/v1/rpc/whoami", "", R"({"p_x":"y"})");
  ASSERT_EQ(anon.status, 200) << anon.body;
  EXPECT_EQ(body(anon), (json{{"user", nullptr}, {"arg", "y"}, {"address", "127.0.0.1"}}));
  auto signed_in = call("POST", "/rest/v1/rpc/whoami", "alice");
  EXPECT_EQ(body(signed_in)["user"], users_["alice"]);

  // GET is refused even for a procedure registered as a read, and a body of valid JSON that is not
  // an object, such as [1], is refused with 400.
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
  // A, A1 and B are all renamed, which shows that the 0 above came from the rollback and not from
  // an update that matched nothing.
  EXPECT_EQ(count("SELECT count(*) FROM clinics WHERE name = 'changed'"), 3);
}

// A read procedure stops within a few rows of its client leaving or its budget running out,
// and answers so even though the procedure itself made an answer of what it had; a write goes
// on to its end.
TEST_F(RpcEndpointTest, a_read_procedure_stops_once_its_client_has_gone_or_its_budget_is_spent) {
  struct tc {
    const char* name;
    const char* procedure;
    std::int64_t leave_at;
    bool late;
    int status;
    std::string message;
  } cases[] = {
      {"client stays", "read_walk", 0, false, 200, ""},
      {"client leaves", "read_walk", 50, false, 503, "The read was stopped: its client has gone."},
      {"budget spent", "read_walk", 0, true, 503,
       "The read took longer than the server allows. Ask for less at a time."},
      {"a write goes on", "write_walk", 50, false, 200, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have raised the flag, and a read would then stop without reaching its
    // own leave_at.
    left_.store(false);
    leave_at_ = c.leave_at;
    auto req = request("POST", std::string("/rest/v1/rpc/") + c.procedure, "alice");
    // The flag is a member of the fixture, so the shared pointer gets a deleter that does nothing.
    req.gone = std::shared_ptr<const std::atomic<bool>>(&left_, [](const std::atomic<bool>*) {});
    // Moving the arrival back by the whole budget means it is already spent at dispatch, so the
    // test need not wait.
    if (c.late) req.arrived -= svc_->read_budget;
    auto r = router_.dispatch(req);
    ASSERT_EQ(r.status, c.status) << r.body;
    if (c.status == 200) {
      // For write_walk the flag does go up at row 50, yet the walk still has to count 200,000
      // rows.
      EXPECT_EQ(body(r), (json{{"walked", walk_rows}, {"stopped", false}}));
    } else {
      EXPECT_EQ(body(r)["code"], "57014");
      EXPECT_EQ(body(r)["message"], c.message);
      // Checked every 10,000 steps of the statement, and each row takes several.
      EXPECT_LT(walked_, c.leave_at + 10000);
    }
  }
}

}  // namespace
}  // namespace veltrano::rest::testing
