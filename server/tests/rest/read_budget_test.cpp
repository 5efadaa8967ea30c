// Reads on a live server: a long one leaves its event loop, and one past its time budget stops.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "live_server.h"
#include "rest/rest_world.h"
#include "rest/table_reader.h"
#include "rules/scope.h"

namespace veltrano::rest::testing {
namespace {

using namespace std::chrono_literals;
namespace bhttp = boost::beast::http;

class read_budget : public rest_world {
 protected:
  void SetUp() override {
    rest_world::SetUp();
    // Enough rows that reading them all takes far longer than the loop's share or the budget.
    raw("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO patients (clinic_id, name, phone) SELECT ?, 'Patient ' || i, "
        "printf('9%09d', i) FROM n",
        {clinics_["A"]});
    svc_->loop_share = 5ms;
    // Counted from arrival: long enough for a quick read that waits its turn behind the long
    // one's share of the loop, far shorter than reading every row.
    svc_->read_budget = 500ms;
    // Holds the pool's one thread until released.
    router_.add(
        "/hold",
        [this](const http::request&) {
          std::unique_lock lock(hold_mutex_);
          held_ = true;
          hold_cv_.notify_all();
          hold_cv_.wait(lock, [&] { return released_; });
          return http::response::text(200, "released");
        },
        http::router::default_body_limit, http::placement::blocking);
  }

  void wait_until_held() {
    std::unique_lock lock(hold_mutex_);
    hold_cv_.wait(lock, [&] { return held_; });
  }
  void release() {
    {
      std::lock_guard lock(hold_mutex_);
      released_ = true;
    }
    hold_cv_.notify_all();
  }

  std::mutex hold_mutex_;
  std::condition_variable hold_cv_;
  bool held_ = false;
  bool released_ = false;
};

TEST_F(read_budget, a_long_read_leaves_the_loop_and_stops_at_its_budget) {
  testkit::live_server server(router_, 1, 1);
  testkit::http_connection holder(server.port()), slow(server.port()), quick(server.port());
  const std::string quick_read = "/rest/v1/clinics?select=name&order=name";
  quick.send(bhttp::verb::get, quick_read, "", token("alice"));
  ASSERT_EQ(quick.receive().result_int(), 200);
  holder.send(bhttp::verb::post, "/hold");
  wait_until_held();

  // The long read gives up the loop and waits for the pool, held above; the loop goes on
  // answering its other connection meanwhile.
  slow.send(bhttp::verb::get, "/rest/v1/patients?select=*", "", token("alice"));
  quick.send(bhttp::verb::get, quick_read, "", token("alice"));
  ASSERT_TRUE(quick.answer_within(5s));
  auto answered = quick.receive();
  EXPECT_EQ(answered.result_int(), 200) << answered.body();
  EXPECT_FALSE(slow.answer_waiting());

  // The long read waits for the pool past its budget (however slowly this machine runs): it
  // is answered without running.
  std::this_thread::sleep_for(800ms);
  release();
  EXPECT_EQ(holder.receive().body(), "released");
  auto stopped = slow.receive();
  EXPECT_EQ(stopped.result_int(), 503);
  EXPECT_EQ(json::parse(stopped.body())["code"], "57014") << stopped.body();

  // Within its budget the same read answers every row, wherever it finished.
  svc_->read_budget = 30s;
  slow.send(bhttp::verb::get, "/rest/v1/patients?select=*", "", token("alice"));
  auto whole = slow.receive();
  EXPECT_EQ(whole.result_int(), 200);
  EXPECT_EQ(json::parse(whole.body()).size(), 20000u);
}

// A read whose client has closed its connection stops at its next check, well before its end.
TEST_F(read_budget, a_read_whose_client_has_gone_stops) {
  std::optional<auth::claims> alice = auth::claims{users_["alice"], "alice@clinic.test", 0};
  auto q = checked("patients", "select=*");
  ASSERT_TRUE(q.ok()) << q.err().message;
  for (const bool gone : {false, true}) {
    std::atomic<bool> left{gone};
    read_time budget;
    budget.gone = &left;
    auto answer = db_->read([&](store::connection& conn) -> core::result<read_answer> {
      auto s = rules::resolve_scope(conn, *cat_, alice);
      if (!s.ok()) return std::move(s).err();
      return run_read(conn, *q, *s, true, false, {}, budget);
    });
    if (!gone) {
      ASSERT_TRUE(answer.ok()) << answer.err().message;
      EXPECT_EQ(answer->rows, 20000);
    } else {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.err().code, "57014");
    }
  }
}

}  // namespace
}  // namespace veltrano::rest::testing
