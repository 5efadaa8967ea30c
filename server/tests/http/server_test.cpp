#include "http/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/log.h"
#include "live_server.h"

namespace veltrano::http {
namespace {

using namespace std::chrono_literals;
namespace bhttp = boost::beast::http;
using testkit::http_connection;
using testkit::live_server;

response text_answer(std::string body) {
  return response::text(200, std::move(body));
}

// Requests on many connections, answered by handlers on the loops and on the blocking pool:
// each answer is its own request's, and slow routes run off the loops.
TEST(HttpServer, AnswersOnTheLoopsAndThePoolEachToItsOwnConnection) {
  std::mutex seen_mutex;
  std::set<std::thread::id> loop_threads;
  std::set<std::thread::id> pool_threads;
  router routes;
  routes.add("/quick", [&](const request& req) {
    std::lock_guard lock(seen_mutex);
    loop_threads.insert(std::this_thread::get_id());
    return text_answer("quick " + req.query);
  });
  routes.add(
      "/slow",
      [&](const request& req) {
        std::lock_guard lock(seen_mutex);
        pool_threads.insert(std::this_thread::get_id());
        return text_answer("slow " + req.query);
      },
      router::default_body_limit, placement::blocking);
  live_server server(routes, 3, 2);

  std::vector<std::unique_ptr<http_connection>> conns;
  for (int i = 0; i < 6; ++i) conns.push_back(std::make_unique<http_connection>(server.port()));
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < conns.size(); ++i) {
      const std::string path = (i + round) % 2 ? "/slow" : "/quick";
      conns[i]->send(bhttp::verb::get, path + "?" + std::to_string(i));
    }
    for (std::size_t i = 0; i < conns.size(); ++i) {
      auto res = conns[i]->receive();
      const std::string path = (i + round) % 2 ? "slow" : "quick";
      EXPECT_EQ(res.result_int(), 200);
      EXPECT_EQ(res.body(), path + " " + std::to_string(i));
    }
  }
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(loop_threads.size(), 3u) << "six connections are dealt to all three loops";
  for (const auto& t : pool_threads) EXPECT_EQ(loop_threads.count(t), 0u);
}

TEST(HttpServer, EachRequestRunsWhereItsRoutePlacesIt) {
  router routes;
  const auto ok = [](const request&) { return text_answer("ok"); };
  routes.add("/quick", ok);
  routes.add("/slow", ok, router::default_body_limit, placement::blocking);
  routes.add("/rows", ok, router::default_body_limit, placement::reads_on_loop);
  struct item {
    const char* method;
    const char* path;
    bool blocking;
  };
  const item cases[] = {
      {"POST", "/quick", false}, {"GET", "/slow", true},    {"GET", "/rows/a", false},
      {"HEAD", "/rows", false},  {"POST", "/rows", true},   {"PATCH", "/rows/a", true},
      {"DELETE", "/rows", true}, {"POST", "/other", false},
  };
  for (const auto& c : cases) {
    request req;
    req.method = c.method;
    req.path = c.path;
    EXPECT_EQ(routes.runs_blocking(req), c.blocking) << c.method << " " << c.path;
  }
}

// Work deferred from a loop runs on that loop's own thread once its delay has passed; a pool
// thread or any other thread cannot defer.
TEST(HttpServer, LaterOnThisLoopRunsOnTheCallingLoopOnly) {
  router routes;
  live_server* running = nullptr;
  std::mutex m;
  std::condition_variable ran_cv;
  std::vector<std::pair<std::thread::id, std::thread::id>> ran;  // scheduled on, ran on
  const auto defer = [&](const request&) {
    const auto here = std::this_thread::get_id();
    const bool ok = running->get().later_on_this_loop(20ms, [&, here] {
      std::lock_guard lock(m);
      ran.emplace_back(here, std::this_thread::get_id());
      ran_cv.notify_all();
    });
    return text_answer(ok ? "deferred" : "refused");
  };
  routes.add("/loop", defer);
  routes.add("/pool", defer, router::default_body_limit, placement::blocking);
  live_server server(routes, 2, 1);
  running = &server;
  EXPECT_FALSE(server.get().later_on_this_loop(0ms, [] {}));

  http_connection a(server.port());
  http_connection b(server.port());
  const auto sent = std::chrono::steady_clock::now();
  for (auto* c : {&a, &b}) {
    c->send(bhttp::verb::get, "/loop");
    EXPECT_EQ(c->receive().body(), "deferred");
  }
  a.send(bhttp::verb::get, "/pool");
  EXPECT_EQ(a.receive().body(), "refused");
  std::unique_lock lock(m);
  ASSERT_TRUE(ran_cv.wait_for(lock, 5s, [&] { return ran.size() == 2; }));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 20ms);
  for (const auto& [scheduled_on, ran_on] : ran) EXPECT_EQ(scheduled_on, ran_on);
  EXPECT_NE(ran[0].first, ran[1].first) << "the two connections are on different loops";
}

// The bytes a client gets for `raw` sent on a fresh connection, up to the server's close (the
// client stops sending after `raw`).
std::string exchange(int port, const std::string& raw) {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket socket(ioc);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  boost::asio::write(socket, boost::asio::buffer(raw));
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send);
  std::string got;
  boost::system::error_code ec;
  char buf[4096];
  while (!ec) {
    const std::size_t n = socket.read_some(boost::asio::buffer(buf), ec);
    got.append(buf, n);
  }
  return got;
}

// The status line, headers and body as written for each kind of answer and connection.
TEST(HttpServer, WritesEachAnswerWithTheFramingItsRequestCallsFor) {
  router routes;
  routes.add("/text", [](const request&) { return text_answer("hello"); });
  routes.add("/empty", [](const request&) { return response::no_content(); });
  routes.add("/note", [](const request&) {
    response r = text_answer("x");
    r.headers.set("X-Note", "a\r\nSet-Cookie: b");
    r.headers.set("X-Kept", "yes");
    return r;
  });
  live_server server(routes, 1);
  const std::string type = "Content-Type: text/plain; charset=utf-8\r\n";
  struct item {
    const char* what;
    std::string request;
    std::string answer;
  };
  const item cases[] = {
      {"keep-alive, two requests",
       "GET /text HTTP/1.1\r\nHost: h\r\n\r\nGET /text HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\n" + type + "Content-Length: 5\r\n\r\nhello" + "HTTP/1.1 200 OK\r\n" +
           type + "Content-Length: 5\r\n\r\nhello"},
      {"asked to close", "GET /text HTTP/1.1\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\n" + type + "Content-Length: 5\r\nConnection: close\r\n\r\nhello"},
      {"HTTP/1.0", "GET /text HTTP/1.0\r\n\r\n",
       "HTTP/1.0 200 OK\r\n" + type + "Content-Length: 5\r\n\r\nhello"},
      {"HTTP/1.0 keep-alive", "GET /text HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
       "HTTP/1.0 200 OK\r\n" + type + "Content-Length: 5\r\nConnection: keep-alive\r\n\r\nhello"},
      {"HEAD", "HEAD /text HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\n" + type + "Content-Length: 5\r\n\r\n"},
      {"no content", "GET /empty HTTP/1.1\r\n\r\n", "HTTP/1.1 204 No Content\r\n\r\n"},
      {"a header with a line break is dropped", "GET /note HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\n" + type + "X-Kept: yes\r\nContent-Length: 1\r\n\r\nx"},
  };
  for (const auto& c : cases) EXPECT_EQ(exchange(server.port(), c.request), c.answer) << c.what;
}

// An answer held back (a slowed-down sign-in) waits on a timer: the one loop serving both
// connections answers the other meanwhile.
TEST(HttpServer, AHeldAnswerDoesNotDelayAnotherConnectionOnTheSameLoop) {
  router routes;
  routes.add("/held", [](const request&) {
    response r = text_answer("held");
    r.hold = 2s;
    return r;
  });
  routes.add("/quick", [](const request&) { return text_answer("quick"); });
  live_server server(routes, 1);
  http_connection held(server.port());
  http_connection other(server.port());

  const auto sent = std::chrono::steady_clock::now();
  held.send(bhttp::verb::get, "/held");
  for (int i = 0; i < 5; ++i) {
    other.send(bhttp::verb::get, "/quick");
    EXPECT_EQ(other.receive().body(), "quick");
  }
  EXPECT_FALSE(held.answer_waiting());
  EXPECT_EQ(held.receive().body(), "held");
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 2s);
}

TEST(HttpServer, StoppingWritesEveryBufferedAccessLine) {
  router routes;
  routes.add("/logged", [](const request&) { return text_answer("ok"); });
  routes.add(
      "/pooled", [](const request&) { return text_answer("ok"); }, router::default_body_limit,
      placement::blocking);
  core::flush_log();
  ::testing::internal::CaptureStderr();
  {
    live_server server(routes, 2);
    http_connection a(server.port());
    http_connection b(server.port());
    a.send(bhttp::verb::get, "/logged/one?token=secret");
    a.receive();
    b.send(bhttp::verb::post, "/pooled", "{}");
    b.receive();
    server.stop();
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("GET /logged/one 200 2 "), std::string::npos) << log;
  EXPECT_NE(log.find("POST /pooled 200 2 "), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << "query strings stay out of the log";
}

}  // namespace
}  // namespace veltrano::http
