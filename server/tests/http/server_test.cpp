#include "http/server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "http/security_headers.h"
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

// A route on the blocking pool whose calls hold their thread until the gate opens.
class held_route {
 public:
  held_route(router& routes, const std::string& path, std::string answer) {
    routes.add(
        path,
        [this, answer = std::move(answer)](const request&) {
          std::unique_lock lock(m_);
          ++entered_;
          cv_.notify_all();
          cv_.wait(lock, [&] { return open_; });
          return text_answer(answer);
        },
        router::default_body_limit, placement::blocking);
  }
  // Waits until `n` requests have reached the handler: they hold a thread, no longer a queue's
  // place.
  void wait_entered(int n) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return entered_ >= n; });
  }
  void open() {
    {
      std::lock_guard lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  int entered_ = 0;
};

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
    bool writes;
  };
  const item cases[] = {
      {"POST", "/quick", false, false}, {"GET", "/slow", true, false},
      {"POST", "/slow", true, false},   {"GET", "/rows/a", false, false},
      {"HEAD", "/rows", false, false},  {"POST", "/rows", true, true},
      {"PATCH", "/rows/a", true, true}, {"DELETE", "/rows", true, true},
      {"POST", "/other", false, false},
  };
  for (const auto& c : cases) {
    request req;
    req.method = c.method;
    req.path = c.path;
    const runs_on where = routes.where_runs(req);
    EXPECT_EQ(where != runs_on::loop, c.blocking) << c.method << " " << c.path;
    EXPECT_EQ(where == runs_on::writers_pool, c.writes) << c.method << " " << c.path;
  }
}

// Writes wait for the database's writer on a pool of their own: a blocking pool held by slow
// calls (or reads handed to it) delays no write.
TEST(HttpServer, AWriteIsAnsweredWhileTheBlockingPoolIsHeld) {
  router routes;
  held_route slow_route(routes, "/slow", "slow");
  routes.add(
      "/rows", [](const request& req) { return text_answer(req.method + " " + req.body); },
      router::default_body_limit, placement::reads_on_loop);
  live_server server(routes, 1, 1);
  http_connection slow(server.port()), writes(server.port());
  slow.send(bhttp::verb::post, "/slow");
  ASSERT_FALSE(slow.answer_within(30ms));
  for (const auto verb : {bhttp::verb::post, bhttp::verb::patch, bhttp::verb::delete_}) {
    writes.send(verb, "/rows", "{}");
    auto res = writes.receive();
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(res.body(), std::string(bhttp::to_string(verb)) + " {}");
  }
  slow_route.open();
  EXPECT_EQ(slow.receive().body(), "slow");
}

// Reads on a loop take turns with its other connections: a write that arrives behind five long
// reads on the same loop is under way before the last of them has run.
TEST(HttpServer, ALoopsLongReadsTakeTurnsWithItsOtherConnections) {
  std::mutex m;
  std::vector<std::string> order;
  const auto note = [&](std::string what) {
    std::lock_guard lock(m);
    order.push_back(std::move(what));
  };
  router routes;
  routes.add("/read", [&](const request&) {
    const auto until = std::chrono::steady_clock::now() + 60ms;
    while (std::chrono::steady_clock::now() < until) {
    }
    note("read");
    return text_answer("read");
  });
  routes.add(
      "/rows",
      [&](const request&) {
        note("write");
        return text_answer("written");
      },
      router::default_body_limit, placement::reads_on_loop);
  routes.add("/hello", [](const request&) { return text_answer("hello"); });
  live_server server(routes, 1, 1);
  // Every connection is open and answered once before the reads begin.
  std::vector<std::unique_ptr<http_connection>> readers;
  for (int i = 0; i < 5; ++i) readers.push_back(std::make_unique<http_connection>(server.port()));
  http_connection writer(server.port());
  for (auto* c : {readers[0].get(), readers[1].get(), readers[2].get(), readers[3].get(),
                  readers[4].get(), &writer}) {
    c->send(bhttp::verb::get, "/hello");
    ASSERT_EQ(c->receive().body(), "hello");
  }
  for (auto& r : readers) r->send(bhttp::verb::get, "/read");
  writer.send(bhttp::verb::post, "/rows", "{}");
  EXPECT_EQ(writer.receive().body(), "written");
  for (auto& r : readers) EXPECT_EQ(r->receive().body(), "read");
  std::lock_guard lock(m);
  ASSERT_EQ(order.size(), 6u);
  const auto at = std::find(order.begin(), order.end(), "write") - order.begin();
  EXPECT_LT(at, 4) << "the write waited for every read its loop had been handed";
}

// Requests sent together in one packet, with and without bodies, are each answered in turn.
TEST(HttpServer, AnswersRequestsThatArriveTogetherInOrder) {
  router routes;
  routes.add("/echo", [](const request& req) { return text_answer(req.method + ":" + req.body); });
  live_server server(routes, 1, 1);
  http_connection c(server.port());
  c.write_raw(
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\none"
      "DELETE /echo HTTP/1.1\r\nHost: x\r\n\r\n"
      "PATCH /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nthree"
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nfo");
  EXPECT_EQ(c.receive().body(), "POST:one");
  EXPECT_EQ(c.receive().body(), "DELETE:");
  EXPECT_EQ(c.receive().body(), "PATCH:three");
  ASSERT_FALSE(c.answer_within(30ms)) << "the last body is not all there yet";
  c.write_raw("ur");
  EXPECT_EQ(c.receive().body(), "POST:four");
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
  // Every answer's policies follow the route's own headers.
  const std::string policies = "Content-Security-Policy: " + std::string(kContentSecurityPolicy) +
                               "\r\nReferrer-Policy: strict-origin-when-cross-origin\r\n"
                               "Permissions-Policy: geolocation=(self)\r\n";
  const std::string type = "Content-Type: text/plain; charset=utf-8\r\n" + policies;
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
      {"no content", "GET /empty HTTP/1.1\r\n\r\n",
       "HTTP/1.1 204 No Content\r\n" + policies + "\r\n"},
      {"a header with a line break is dropped", "GET /note HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nX-Kept: yes\r\n" + policies +
           "Content-Length: 1\r\n\r\nx"},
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

TEST(HttpServer, BodiesAndAnswersGetTimeByTheirSizeAndClientsComeFromTheTrustedProxyOnly) {
  server_options o;
  o.transfer_floor = 30s;
  o.lowest_bytes_per_second = 32 * 1024;
  const std::pair<std::uint64_t, std::chrono::milliseconds> sizes[] = {
      {0, 30s}, {32 * 1024, 31s}, {48ull * 1024 * 1024, 30s + 1536s}};
  for (const auto& [bytes, time] : sizes) EXPECT_EQ(transfer_time(o, bytes), time) << bytes;

  o.trusted_proxy = "10.0.0.2";
  struct tc {
    const char* peer;
    const char* forwarded;
    const char* client;
  } cases[] = {
      {"10.0.0.2", "203.0.113.7", "203.0.113.7"},
      {"10.0.0.2", "1.2.3.4, 203.0.113.7", "203.0.113.7"},  // the proxy's entry is the last
      {"10.0.0.2", "", "10.0.0.2"},
      {"10.0.0.2", "not-an-address", "10.0.0.2"},
      {"10.0.0.2", " 2001:db8::1 ", "2001:db8::1"},
      {"198.51.100.9", "203.0.113.7", "198.51.100.9"},  // anyone else may not name a client
  };
  for (const auto& c : cases)
    EXPECT_EQ(client_address(o, c.peer, c.forwarded), c.client) << c.peer << " " << c.forwarded;
  EXPECT_EQ(client_address({}, "10.0.0.2", "203.0.113.7"), "10.0.0.2");
}

// An answer far larger than the kernel's buffers, to a client that reads nothing: the write
// stalls, and once its time is up the connection is let go rather than held for the client.
TEST(HttpServer, AnAnswerTheClientDoesNotTakeIsLetGoAtItsDeadline) {
  router routes;
  const std::string large(32 * 1024 * 1024, 'x');
  routes.add("/large", [&](const request&) { return text_answer(large); });
  server_options o;
  o.transfer_floor = 100ms;
  o.lowest_bytes_per_second = 1ull << 30;
  live_server server(routes, 1, 1, o);

  boost::asio::io_context io;
  boost::asio::ip::tcp::socket client(io);
  client.open(boost::asio::ip::tcp::v4());
  client.set_option(boost::asio::socket_base::receive_buffer_size(4096));
  client.connect(
      {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port())});
  const std::string ask = "GET /large HTTP/1.1\r\nHost: x\r\n\r\n";
  boost::asio::write(client, boost::asio::buffer(ask));
  // Far past the answer's time of about 130 ms, however slowly this machine runs.
  std::this_thread::sleep_for(1500ms);
  std::size_t received = 0;
  std::array<char, 64 * 1024> chunk;
  boost::system::error_code ec;
  while (!ec) received += client.read_some(boost::asio::buffer(chunk), ec);
  EXPECT_LT(received, large.size()) << "the whole answer waited for the client";
}

// The keep-alive wait, the body and the answer each have their own deadline: a body that begins
// near the end of the wait still has its whole time, and one that stalls is let go.
TEST(HttpServer, ABodyBegunLateInAKeepAliveHasItsOwnTime) {
  router routes;
  routes.add(
      "/echo", [](const request& req) { return text_answer(std::to_string(req.body.size())); },
      8 << 20);
  server_options o;
  o.idle = 600ms;
  o.transfer_floor = 300ms;
  o.lowest_bytes_per_second = 1 << 20;
  live_server server(routes, 1, 1, o);

  http_connection late(server.port());
  late.send(bhttp::verb::post, "/echo", "x");
  EXPECT_EQ(late.receive().body(), "1");
  std::this_thread::sleep_for(450ms);
  const std::size_t size = 2 << 20;  // 300 ms + 2 s at the lowest rate
  late.write_raw("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(size) +
                 "\r\n\r\n");
  const std::string part(size / 8, 'b');
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(60ms);  // the whole body lands well past the keep-alive's end
    late.write_raw(part);
  }
  EXPECT_EQ(late.receive().body(), std::to_string(size));

  http_connection stalled(server.port());
  stalled.write_raw("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc");
  EXPECT_TRUE(stalled.closed_within(5s));
}

// Past its bound the blocking pool answers 503 at once; what it holds still completes.
TEST(HttpServer, AFullPoolAnswersBusyWithRetryAfter) {
  router routes;
  held_route slow(routes, "/slow", "done");
  server_options o;
  o.pool_queue = 2;
  live_server server(routes, 1, 1, o);
  http_connection first(server.port()), second(server.port()), third(server.port());
  first.send(bhttp::verb::post, "/slow");
  slow.wait_entered(1);
  second.send(bhttp::verb::post, "/slow");
  third.send(bhttp::verb::post, "/slow");
  // The loop may read either first: that one waits for the thread, the other finds no room.
  http_connection* refused = nullptr;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (refused == nullptr && std::chrono::steady_clock::now() < until) {
    if (second.answer_waiting())
      refused = &second;
    else if (third.answer_waiting())
      refused = &third;
    else
      std::this_thread::sleep_for(2ms);
  }
  ASSERT_NE(refused, nullptr) << "neither was answered at once";
  http_connection& waiting = refused == &second ? third : second;
  auto busy = refused->receive();
  EXPECT_EQ(busy.result_int(), 503);
  EXPECT_EQ(busy[bhttp::field::retry_after], "1");
  EXPECT_FALSE(waiting.answer_within(50ms));
  slow.open();
  EXPECT_EQ(first.receive().body(), "done");
  EXPECT_EQ(waiting.receive().body(), "done");
  refused->send(bhttp::verb::post, "/slow");
  EXPECT_EQ(refused->receive().body(), "done") << "room again once the pool has drained";
}

// A handler on a loop may hand its request to the pool, which answers it instead.
TEST(HttpServer, AnAnswerOnALoopMayAskForThePool) {
  router routes;
  routes.add("/long", [](const request&) {
    if (on_event_loop()) {
      response again;
      again.again_on_pool = true;
      return again;
    }
    return text_answer("from the pool");
  });
  live_server server(routes, 1, 1);
  http_connection c(server.port());
  c.send(bhttp::verb::get, "/long");
  EXPECT_EQ(c.receive().body(), "from the pool");
  EXPECT_FALSE(on_event_loop());
}

// A handler may leave its answer for later (a write waiting for the database's writer): the loop
// serves others meanwhile, the answer is made on the loop whichever thread replies, and what
// waits counts against the pool's bound.
TEST(HttpServer, AnAnswerLeftForLaterIsMadeOnTheLoop) {
  router routes;
  std::mutex m;
  std::vector<response::reply_fn> waiting;
  routes.add("/later", [&](const request&) {
    response res;
    res.later = [&](response::reply_fn reply) {
      std::lock_guard lock(m);
      waiting.push_back(std::move(reply));
    };
    return res;
  });
  routes.add("/now", [](const request&) { return text_answer("now"); });
  server_options o;
  o.pool_queue = 1;
  live_server server(routes, 1, 1, o);
  auto reply_first = [&](std::string text) {
    response::reply_fn reply;
    {
      std::lock_guard lock(m);
      ASSERT_EQ(waiting.size(), 1u);
      reply = std::move(waiting.front());
      waiting.clear();
    }
    reply([text] {
      EXPECT_TRUE(on_event_loop());
      return text_answer(text);
    });
  };

  http_connection first(server.port()), second(server.port()), other(server.port());
  first.send(bhttp::verb::post, "/later", "{}");
  ASSERT_FALSE(first.answer_within(50ms));
  second.send(bhttp::verb::post, "/later", "{}");
  EXPECT_EQ(second.receive().result_int(), 503);
  other.send(bhttp::verb::get, "/now");
  EXPECT_EQ(other.receive().body(), "now") << "the loop is free while an answer waits";

  reply_first("made later");
  EXPECT_EQ(first.receive().body(), "made later");
  second.send(bhttp::verb::post, "/later", "{}");
  ASSERT_FALSE(second.answer_within(50ms)) << "room again once the answer went";
  reply_first("second");
  EXPECT_EQ(second.receive().body(), "second");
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
