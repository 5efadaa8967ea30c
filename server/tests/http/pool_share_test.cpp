// The blocking pool shared between clinics on a live server.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http/server.h"
#include "live_server.h"

namespace veltrano::http {
namespace {

using namespace std::chrono_literals;
namespace bhttp = boost::beast::http;
using testkit::http_connection;
using testkit::live_server;

// A route on the blocking pool standing in for slow reads, and one whose writes run on the
// writers' pool: clinic A's calls, and those sent with x-hold, hold their thread until the gate
// opens, every other call answers at once. Each call's name is recorded. A group named
// "address ..." is a caller without a clinic; every other is a clinic.
class shared_pool : public ::testing::Test {
 protected:
  shared_pool() {
    const auto run = [this](const request& req, int status) {
      const std::string id(req.headers.get("x-id").value_or(""));
      std::unique_lock lock(m_);
      ran_.insert(id);
      if (req.share.group == "A" || req.headers.get("x-hold"))
        cv_.wait(lock, [&] { return open_; });
      return response::text(status, id);
    };
    routes.add(
        "/read", [run](const request& req) { return run(req, 200); }, router::default_body_limit,
        placement::blocking);
    routes.add(
        "/write", [run](const request& req) { return run(req, 201); }, router::default_body_limit,
        placement::reads_on_loop);
    // Refused before the pool when sent with x-refuse, as a limit is.
    routes.add(
        "/limited", [run](const request& req) { return run(req, 200); }, router::default_body_limit,
        placement::blocking,
        [](const request& req) -> std::optional<response> {
          if (!req.headers.get("x-refuse")) return std::nullopt;
          return response::text(429, "over");
        });
    routes.set_share_rule([](const request& req) {
      const std::string clinic(req.headers.get("x-clinic").value_or("?"));
      return share{clinic, clinic, !clinic.starts_with("address")};
    });
  }

  // One loop, so that a client's close is seen before a request sent after it.
  static server_options options(std::chrono::milliseconds budget = 30s) {
    server_options o;
    o.group_threads = 1;
    o.group_queue = 2;
    o.budget = budget;
    return o;
  }

  static void send(http_connection& c, const std::string& clinic, const std::string& id,
                   bhttp::verb verb = bhttp::verb::get, const std::string& path = "/read",
                   bool hold = false) {
    c.write_raw(std::string(bhttp::to_string(verb)) + " " + path +
                " HTTP/1.1\r\nHost: x\r\nx-clinic: " + clinic + "\r\nx-id: " + id +
                (hold ? "\r\nx-hold: 1" : "") + "\r\nContent-Length: 0\r\n\r\n");
  }

  // Opens the gate when it goes, before the server it is declared after: a failed assertion
  // leaves no call held while the server stops.
  struct opens_on_exit {
    shared_pool& pool;
    ~opens_on_exit() { pool.open(); }
  };

  void open() {
    {
      std::lock_guard lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  bool ran(const std::string& id) {
    std::lock_guard lock(m_);
    return ran_.count(id) > 0;
  }
  // Until clinic A's first call holds its thread.
  void wait_until_ran(const std::string& id) {
    while (!ran(id)) std::this_thread::sleep_for(1ms);
  }

  router routes;

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  std::set<std::string> ran_;
};

TEST_F(shared_pool, AClinicFloodingThePoolHoldsUpNoOtherAndItsExcessIsRefusedAtOnce) {
  live_server server(routes, 1, 2, options());
  opens_on_exit gate{*this};
  http_connection a1(server.port()), a2(server.port()), a3(server.port()), a4(server.port());
  send(a1, "A", "a1");
  wait_until_ran("a1");
  send(a2, "A", "a2");
  send(a3, "A", "a3");
  // Past its share: answered now, while its other calls wait or hold their thread.
  send(a4, "A", "a4");
  auto refused = a4.receive();
  EXPECT_EQ(refused.result_int(), 503);
  EXPECT_EQ(refused[bhttp::field::retry_after], "1");

  // The other clinic is answered though clinic A's calls fill what A may have.
  http_connection b(server.port());
  for (const char* id : {"b1", "b2", "b3"}) {
    send(b, "B", id);
    EXPECT_EQ(b.receive().body(), id);
  }

  // A client that leaves takes its call out of the queue: a place is free again, and the call
  // never runs. The close and a new call may reach the loop in either order: a call seen first
  // finds the queue still full and is refused, and is sent again. Once a5 waits, a6 finds the
  // queue full again.
  a3.close();
  std::unique_ptr<http_connection> a5;
  for (int tries = 0; tries < 50; ++tries) {
    a5 = std::make_unique<http_connection>(server.port());
    send(*a5, "A", "a5");
    if (!a5->answer_within(1s)) break;
    ASSERT_EQ(a5->receive().result_int(), 503);
  }
  ASSERT_FALSE(a5->answer_waiting()) << "no call took the place a3 left";
  http_connection a6(server.port());
  send(a6, "A", "a6");
  ASSERT_TRUE(a6.answer_within(30s));
  EXPECT_EQ(a6.receive().result_int(), 503);
  open();
  EXPECT_EQ(a1.receive().body(), "a1");
  EXPECT_EQ(a2.receive().body(), "a2");
  EXPECT_EQ(a5->receive().body(), "a5");
  EXPECT_FALSE(ran("a3"));
  EXPECT_FALSE(ran("a4"));
  EXPECT_FALSE(ran("a6"));
}

// Callers without a clinic, however many addresses they come from, fill only their part of the
// pool: a clinic's calls and writes are answered beside them.
TEST_F(shared_pool, CallersWithoutAClinicNeverTakeWhatTheClinicsNeed) {
  server_options o = options();
  o.group_queue = 8;
  // A quarter of 16 for callers without a clinic: two waiting for the blocking pool, two
  // writes, and one of its two threads.
  o.pool_queue = 16;
  live_server server(routes, 1, 2, o);
  opens_on_exit gate{*this};
  std::vector<std::unique_ptr<http_connection>> held;
  const auto crowd = [&](const std::string& id, bhttp::verb verb, const std::string& path) {
    held.push_back(std::make_unique<http_connection>(server.port()));
    send(*held.back(), "address " + id, id, verb, path, true);
    return held.back().get();
  };
  crowd("r1", bhttp::verb::get, "/read");
  wait_until_ran("r1");
  crowd("r2", bhttp::verb::get, "/read");
  crowd("r3", bhttp::verb::get, "/read");
  crowd("w1", bhttp::verb::post, "/write");
  crowd("w2", bhttp::verb::post, "/write");
  wait_until_ran("w1");
  wait_until_ran("w2");
  auto* over_read = crowd("r4", bhttp::verb::get, "/read");
  EXPECT_EQ(over_read->receive().result_int(), 503);
  auto* over_write = crowd("w3", bhttp::verb::post, "/write");
  EXPECT_EQ(over_write->receive().result_int(), 503);

  http_connection clinic(server.port());
  for (int i = 0; i < 10; ++i) {
    const std::string id = std::to_string(i);
    send(clinic, "clinic C", "write " + id, bhttp::verb::post, "/write");
    EXPECT_EQ(clinic.receive().result_int(), 201) << i;
    send(clinic, "clinic C", "read " + id);
    EXPECT_EQ(clinic.receive().result_int(), 200) << i;
  }
  open();
  for (std::size_t i = 0; i + 2 < held.size(); ++i) EXPECT_LT(held[i]->receive().result_int(), 300);
  EXPECT_FALSE(ran("r4"));
  EXPECT_FALSE(ran("w3"));
}

// One clinic's writes take only its part of the places for writes: past it its next write is
// refused at once, and another clinic's writes are answered beside them, never refused.
TEST_F(shared_pool, AClinicsBurstOfWritesTakesOnlyItsOwnPlaces) {
  server_options o = options();
  // A quarter of 8 for one clinic's writes.
  o.pool_queue = 8;
  live_server server(routes, 1, 2, o);
  opens_on_exit gate{*this};
  http_connection a1(server.port()), a2(server.port()), a3(server.port());
  send(a1, "A", "a1", bhttp::verb::post, "/write");
  send(a2, "A", "a2", bhttp::verb::post, "/write");
  wait_until_ran("a1");
  wait_until_ran("a2");
  send(a3, "A", "a3", bhttp::verb::post, "/write");
  auto refused = a3.receive();
  EXPECT_EQ(refused.result_int(), 503);
  EXPECT_EQ(refused[bhttp::field::retry_after], "1");

  http_connection b(server.port());
  for (int i = 0; i < 5; ++i) {
    const std::string id = "b" + std::to_string(i);
    send(b, "B", id, bhttp::verb::post, "/write");
    EXPECT_EQ(b.receive().result_int(), 201) << id;
  }
  open();
  EXPECT_EQ(a1.receive().body(), "a1");
  EXPECT_EQ(a2.receive().body(), "a2");
  EXPECT_FALSE(ran("a3"));
  // Answered, its writes give their places back.
  http_connection a4(server.port());
  send(a4, "A", "a4", bhttp::verb::post, "/write");
  EXPECT_EQ(a4.receive().result_int(), 201);
}

// A route's own refusal is answered on the loop: it waits for no thread, even with every one
// of them held.
TEST_F(shared_pool, ARoutesRefusalWaitsForNoThread) {
  live_server server(routes, 1, 2, options());
  opens_on_exit gate{*this};
  http_connection h1(server.port()), h2(server.port()), let_in(server.port()),
      refused(server.port());
  send(h1, "H1", "h1", bhttp::verb::get, "/read", true);
  send(h2, "H2", "h2", bhttp::verb::get, "/read", true);
  wait_until_ran("h1");
  wait_until_ran("h2");
  send(let_in, "C", "let in", bhttp::verb::get, "/limited");
  refused.write_raw(
      "GET /limited HTTP/1.1\r\nHost: x\r\nx-clinic: C\r\nx-id: refused\r\nx-refuse: 1\r\n"
      "Content-Length: 0\r\n\r\n");
  auto answer = refused.receive();
  EXPECT_EQ(answer.result_int(), 429);
  EXPECT_FALSE(let_in.answer_waiting()) << "admitted, it waits for a thread";
  open();
  EXPECT_EQ(let_in.receive().body(), "let in");
  EXPECT_FALSE(ran("refused"));
}

// A call that waited out its budget for the pool is answered without running: a read with
// 57014, anything else 503.
TEST_F(shared_pool, ACallThatWaitedPastItsBudgetIsAnsweredWithoutRunning) {
  live_server server(routes, 1, 2, options(50ms));
  opens_on_exit gate{*this};
  http_connection a1(server.port()), read(server.port()), write(server.port());
  send(a1, "A", "a1");
  wait_until_ran("a1");
  send(read, "A", "read");
  send(write, "A", "write", bhttp::verb::post);
  // Well past the budget, however slowly this machine runs.
  std::this_thread::sleep_for(200ms);
  open();
  EXPECT_EQ(a1.receive().body(), "a1");
  auto late_read = read.receive();
  EXPECT_EQ(late_read.result_int(), 503);
  EXPECT_EQ(nlohmann::json::parse(late_read.body())["code"], "57014") << late_read.body();
  auto late_write = write.receive();
  EXPECT_EQ(late_write.result_int(), 503);
  EXPECT_EQ(late_write[bhttp::field::retry_after], "1");
  EXPECT_FALSE(ran("read"));
  EXPECT_FALSE(ran("write"));
}

}  // namespace
}  // namespace veltrano::http
