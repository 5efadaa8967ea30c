#include "realtime/hub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "auth/session_cutoffs.h"
#include "auth/token_signer.h"
#include "core/wake_batch.h"
#include "http/router.h"
#include "http/server.h"
#include "storage/seeded_clinics.h"

namespace veltrano::realtime {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using testkit::seeded_clinics;
using json = nlohmann::json;

constexpr const char* anon_key = "realtime-test-anon-key";
// Only a guard against a hung test: every frame the tests wait for is already on its way.
constexpr auto guard = std::chrono::seconds(30);

// A blocking WebSocket client whose reads give up after the guard time.
class ws_client {
 public:
  // rcvbuf: a small receive buffer makes a client that stops reading fall behind sooner.
  bool connect(int port, const std::string& key, int rcvbuf = 0) {
    auto& sock = ws_.next_layer();
    beast::error_code ec;
    sock.open(asio::ip::tcp::v4(), ec);
    if (rcvbuf) sock.set_option(asio::socket_base::receive_buffer_size(rcvbuf), ec);
    sock.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    if (ec) return false;
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/realtime/v1/websocket?apikey=" + key, ec);
    return !ec;
  }

  void send(const json& frame) { send_text(frame.dump()); }
  void send_text(const std::string& text) { ws_.write(asio::buffer(text)); }

  // The next frame, or nullopt when the connection ended (or the guard ran out).
  std::optional<json> read() {
    beast::flat_buffer buf;
    std::optional<beast::error_code> result;
    ws_.async_read(buf, [&](beast::error_code ec, std::size_t) { result = ec; });
    ioc_.restart();
    ioc_.run_for(guard);
    if (!result) {
      ADD_FAILURE() << "no frame within the guard time";
      beast::error_code ignored;
      ws_.next_layer().close(ignored);
      ioc_.restart();
      ioc_.run();
      return std::nullopt;
    }
    if (*result) return std::nullopt;
    return json::parse(beast::buffers_to_string(buf.data()));
  }

  // A clean close: the server answers the close frame and ends the connection.
  beast::error_code close() {
    beast::error_code ec;
    ws_.close(websocket::close_code::normal, ec);
    return ec;
  }

  websocket::stream<asio::ip::tcp::socket>& stream() { return ws_; }

 private:
  asio::io_context ioc_;
  websocket::stream<asio::ip::tcp::socket> ws_{ioc_};
};

json subscribe_frame(const std::string& topic, const std::string& token,
                     std::optional<std::string> filter, const std::string& table = "appointments") {
  json change = {{"event", "*"}, {"schema", "public"}, {"table", table}};
  if (filter) change["filter"] = *filter;
  return {{"type", "subscribe"}, {"topic", topic}, {"access_token", token}, {"changes", {change}}};
}

json appointment(const std::string& id, const std::string& clinic, const std::string& notes = "") {
  return {{"id", id},
          {"clinic_id", clinic},
          {"patient_id", "dddddddd-0000-4000-8000-000000000009"},
          {"doctor_id", nullptr},
          {"date", "2026-12-20"},
          {"time", "10:30"},
          {"duration_minutes", 30},
          {"status", "pending"},
          {"source", "online"},
          {"notes", notes},
          {"cancellation_reason", nullptr},
          {"checked_in_at", nullptr},
          {"created_at", "2026-12-15T06:00:00.000Z"}};
}

class RealtimeHub : public ::testing::Test {
 protected:
  void start(hub_options options = {}, unsigned loops = 2) {
    ctx_.emplace(hub_context{*seed.db, *seed.schema, tokens});
    changes = std::make_shared<hub>(*ctx_, anon_key, options);
    server_ = std::make_unique<http::server>(routes_, "127.0.0.1", 0, loops);
    server_->set_upgrade_handler("/realtime/v1/websocket", changes);
    ASSERT_TRUE(server_->start().ok());
    runner_ = std::thread([this] { server_->run(); });
  }

  ~RealtimeHub() override {
    if (server_) {
      // Every change offered so far reaches its sessions before the server's loops go.
      changes->wait_idle();
      server_->stop();
      runner_.join();
    }
  }

  // A client subscribed to `topic` as `user`, its subscription confirmed.
  std::unique_ptr<ws_client> subscribed(const std::string& user, const std::string& topic,
                                        std::optional<std::string> filter, int rcvbuf = 0) {
    auto c = std::make_unique<ws_client>();
    EXPECT_TRUE(c->connect(server_->port(), anon_key, rcvbuf));
    c->send(subscribe_frame(topic, seed.token_for(user), filter));
    auto answer = c->read();
    EXPECT_TRUE(answer && (*answer)["type"] == "subscribed") << (answer ? answer->dump() : "");
    return c;
  }

  void offer(const std::string& event, const json& record, const json& old_record = nullptr) {
    changes->on_change(*seed.schema->find("appointments"), event, record, old_record);
  }

  // Every change offered so far has been queued; a pong now comes after all of them.
  static void expect_nothing_more(ws_client& c, hub& h) {
    h.wait_idle();
    c.send({{"type", "ping"}});
    auto next = c.read();
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)["type"], "pong") << next->dump();
  }

  int port() const { return server_->port(); }
  http::router& routes() { return routes_; }

  // A token of `user`'s sign-in `session`, issued now on the cutoffs' clock.
  std::string token_now(const std::string& user, const std::string& session) const {
    const std::int64_t ms = clock_ms, now = ms / 1000;
    return auth::token_signer(seeded_clinics::secret)
        .sign({user, user.substr(0, 8) + "@example.test", now + 3600, ms, session}, now);
  }
  // Ends stored by another writer (a suspension through the table API), read once a minute.
  void store_end(const std::string& user, const auth::session_cutoff& cutoff) {
    std::lock_guard lock(stored_mutex_);
    stored_.emplace_back(user, cutoff);
  }

  seeded_clinics seed;
  // The token check as the server makes it, over ended sessions whose store and clock the
  // test holds.
  std::atomic<std::int64_t> clock_ms{std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count()};
  auth::session_cutoffs cutoffs{
      [this](
          std::int64_t) -> core::result<std::vector<std::pair<std::string, auth::session_cutoff>>> {
        std::lock_guard lock(stored_mutex_);
        return stored_;
      },
      [this] { return clock_ms.load(); }, std::chrono::hours(1)};
  auth::token_verifier tokens{seeded_clinics::secret, &cutoffs};
  std::shared_ptr<hub> changes;

 private:
  std::mutex stored_mutex_;
  std::vector<std::pair<std::string, auth::session_cutoff>> stored_;
  std::optional<hub_context> ctx_;
  http::router routes_;
  std::unique_ptr<http::server> server_;
  std::thread runner_;
};

// The answer's header to a connection upgrade in WebSocket `version`.
beast::http::response_header<> upgrade_answer(int port, const std::string& version = "13") {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  beast::http::request<beast::http::empty_body> req{
      beast::http::verb::get, std::string("/realtime/v1/websocket?apikey=") + anon_key, 11};
  req.set(beast::http::field::host, "127.0.0.1");
  req.set(beast::http::field::connection, "Upgrade");
  req.set(beast::http::field::upgrade, "websocket");
  req.set(beast::http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  req.set(beast::http::field::sec_websocket_version, version);
  beast::http::write(stream, req);
  beast::flat_buffer buf;
  beast::http::response_parser<beast::http::empty_body> parser;
  parser.skip(true);
  beast::http::read_header(stream, buf, parser);
  return parser.get().base();
}

const std::string appt_a = "aaaaaaaa-2222-4000-8000-000000000001";
const std::string appt_b = "bbbbbbbb-2222-4000-8000-000000000002";

TEST_F(RealtimeHub, EachClinicSeesOnlyItsOwnAppointmentChanges) {
  start();
  auto a = subscribed(seeded_clinics::user_a, "dashboard:appointments",
                      std::string("clinic_id=eq.") + seeded_clinics::clinic_a);
  // No filter: narrowed to the user's current clinic.
  auto b = subscribed(seeded_clinics::user_b, "appointments-page:appointments", std::nullopt);

  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  offer("INSERT", appointment(appt_b, seeded_clinics::clinic_b));
  json updated = appointment(appt_a, seeded_clinics::clinic_a);
  updated["status"] = "confirmed";
  offer("UPDATE", updated, appointment(appt_a, seeded_clinics::clinic_a));
  offer("DELETE", nullptr, appointment(appt_b, seeded_clinics::clinic_b));

  auto first = a->read();
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["type"], "change");
  EXPECT_EQ((*first)["topic"], "dashboard:appointments");
  EXPECT_EQ((*first)["event"], "INSERT");
  EXPECT_EQ((*first)["table"], "appointments");
  EXPECT_EQ((*first)["record"]["id"], appt_a);
  EXPECT_EQ((*first)["record"]["duration_minutes"], 30);
  EXPECT_TRUE((*first)["old_record"].is_null());
  EXPECT_TRUE((*first)["commit_timestamp"].is_string());
  auto second = a->read();
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)["event"], "UPDATE");
  EXPECT_EQ((*second)["record"]["status"], "confirmed");
  EXPECT_EQ((*second)["old_record"]["status"], "pending");
  expect_nothing_more(*a, *changes);

  auto b_first = b->read();
  ASSERT_TRUE(b_first);
  EXPECT_EQ((*b_first)["event"], "INSERT");
  EXPECT_EQ((*b_first)["record"]["id"], appt_b);
  auto b_second = b->read();
  ASSERT_TRUE(b_second);
  EXPECT_EQ((*b_second)["event"], "DELETE");
  EXPECT_TRUE((*b_second)["record"].is_null());
  EXPECT_EQ((*b_second)["old_record"]["id"], appt_b);
  expect_nothing_more(*b, *changes);
}

// The listener deals connections to its event loops in turn, so eight subscribers sit on all
// four loops; the dispatcher thread reaches each one on its own loop.
// Change frames go out on the hub's own loop: a subscriber keeps receiving while the event
// loop that accepted its connection is busy with other work.
TEST_F(RealtimeHub, ChangesReachASubscriberWhileItsAcceptingLoopIsBusy) {
  std::mutex m;
  std::condition_variable cv;
  bool holding = false, released = false;
  routes().add("/hold", [&](const http::request&) {
    std::unique_lock lock(m);
    holding = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
    return http::response::text(200, "released");
  });
  start({}, 1);
  auto client = subscribed(seeded_clinics::user_a, "dashboard:appointments", std::nullopt);
  std::thread holder([&] {
    asio::io_context ioc;
    asio::ip::tcp::socket sock(ioc);
    sock.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port())});
    const std::string req = "GET /hold HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    asio::write(sock, asio::buffer(req));
    beast::error_code ec;
    std::string answer(4096, '\0');
    sock.read_some(asio::buffer(answer), ec);
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return holding; });
  }
  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  auto got = client->read();
  {
    std::lock_guard lock(m);
    released = true;
  }
  cv.notify_all();
  holder.join();
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["record"]["id"], appt_a);
}

// Subscribers accepted on every event loop and written to by each of the hub's threads get
// every change, each in the order of the reports.
TEST_F(RealtimeHub, SubscribersOnEveryEventLoopGetTheChangesInOrder) {
  hub_options three_writers;
  three_writers.io_threads = 3;
  start(three_writers, 4);
  std::vector<std::unique_ptr<ws_client>> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(subscribed(seeded_clinics::user_a, "dashboard:appointments", std::nullopt));
  }
  constexpr int offered = 40;
  for (int n = 0; n < offered; ++n) {
    offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, std::to_string(n)));
  }
  for (std::size_t i = 0; i < clients.size(); ++i) {
    for (int n = 0; n < offered; ++n) {
      auto got = clients[i]->read();
      ASSERT_TRUE(got) << "subscriber " << i;
      EXPECT_EQ((*got)["event"], "INSERT") << "subscriber " << i;
      ASSERT_EQ((*got)["record"]["notes"], std::to_string(n)) << "subscriber " << i;
    }
  }
  for (auto& c : clients) expect_nothing_more(*c, *changes);
}

TEST_F(RealtimeHub, RefusesSubscriptionsTheUserMayNotHave) {
  start();
  const std::string token_b = seed.token_for(seeded_clinics::user_b);
  struct item {
    std::string what;
    json frame;
  };
  const item cases[] = {
      {"another clinic's filter",
       subscribe_frame("spy", token_b, std::string("clinic_id=eq.") + seeded_clinics::clinic_a)},
      {"a table that is not published", subscribe_frame("spy", token_b, std::nullopt, "patients")},
      {"an internal table", subscribe_frame("spy", token_b, std::nullopt, "users")},
      {"no token", subscribe_frame("spy", "", std::nullopt)},
      {"an expired token",
       subscribe_frame("spy", seed.token_for(seeded_clinics::user_b, -10), std::nullopt)},
      {"a forged token", subscribe_frame("spy", token_b + "x", std::nullopt)},
      {"a filter that is not eq",
       subscribe_frame("spy", token_b, std::string("clinic_id=neq.") + seeded_clinics::clinic_a)},
      {"a filter on an unknown column", subscribe_frame("spy", token_b, "secret=eq.1")},
  };
  ws_client c;
  ASSERT_TRUE(c.connect(port(), anon_key));
  for (const auto& item : cases) {
    c.send(item.frame);
    auto answer = c.read();
    ASSERT_TRUE(answer) << item.what;
    EXPECT_EQ((*answer)["type"], "error") << item.what;
    EXPECT_EQ((*answer)["topic"], "spy") << item.what;
  }
  c.send(json{{"type", "nonsense"}});
  EXPECT_EQ((*c.read())["type"], "error");
  // A frame nested far too deep is refused before it is parsed; the connection stays.
  c.send_text(std::string(30000, '[') + std::string(30000, ']'));
  auto deep = c.read();
  ASSERT_TRUE(deep);
  EXPECT_EQ((*deep)["type"], "error");
  EXPECT_EQ((*deep)["message"], "The JSON is nested more than 64 levels deep.");
  c.send(json{{"type", "ping"}});
  EXPECT_EQ((*c.read())["type"], "pong");

  // None of the refused subscriptions took hold.
  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  expect_nothing_more(c, *changes);

  ws_client keyless;
  EXPECT_FALSE(keyless.connect(port(), "wrong-key"));
}

TEST_F(RealtimeHub, ARefreshedTokenIsCheckedAgain) {
  start();
  auto a = subscribed(seeded_clinics::user_a, "dashboard:appointments",
                      std::string("clinic_id=eq.") + seeded_clinics::clinic_a);
  a->send({{"type", "access_token"}, {"access_token", seed.token_for(seeded_clinics::user_a)}});
  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  auto kept = a->read();
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)["type"], "change");

  // The same socket now carries another clinic's user: the subscription ends.
  a->send({{"type", "access_token"}, {"access_token", seed.token_for(seeded_clinics::user_b)}});
  auto ended = a->read();
  ASSERT_TRUE(ended);
  EXPECT_EQ((*ended)["type"], "error");
  EXPECT_EQ((*ended)["topic"], "dashboard:appointments");
  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  expect_nothing_more(*a, *changes);
}

// The subscriptions of an ended session end with the refusal a token of it gets, before the
// next change; every other subscription, the kept session's too, keeps every change.
TEST_F(RealtimeHub, AnEndedSessionsSubscriptionsEndAndOthersKeepEveryChange) {
  start();
  const std::string ended = "This session has ended. Sign in again.";
  auto subscribe = [&](const std::string& user, const std::string& session) {
    auto c = std::make_unique<ws_client>();
    EXPECT_TRUE(c->connect(port(), anon_key));
    c->send(subscribe_frame("appointments", token_now(user, session), std::nullopt));
    auto answer = c->read();
    EXPECT_TRUE(answer && (*answer)["type"] == "subscribed") << (answer ? answer->dump() : "");
    return c;
  };
  auto phone = subscribe(seeded_clinics::user_a, "phone");
  auto laptop = subscribe(seeded_clinics::user_a, "laptop");
  auto other = subscribe(seeded_clinics::user_b, "desk");
  auto expect_change = [&](ws_client& c, const std::string& id) {
    auto got = c.read();
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["type"], "change") << got->dump();
    EXPECT_EQ((*got)["record"]["id"], id);
  };
  auto expect_ended = [&](ws_client& c) {
    auto got = c.read();
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["type"], "error") << got->dump();
    EXPECT_EQ((*got)["topic"], "appointments");
    EXPECT_EQ((*got)["message"], ended);
  };
  auto offer_both = [&] {
    offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
    offer("INSERT", appointment(appt_b, seeded_clinics::clinic_b));
  };

  // A password change that keeps the laptop's session, as this server makes it: at once.
  clock_ms += 10;
  tokens.sessions_ended(seeded_clinics::user_a, {clock_ms, "laptop"});
  offer_both();
  expect_ended(*phone);
  expect_nothing_more(*phone, *changes);
  expect_change(*laptop, appt_a);
  expect_change(*other, appt_b);

  // A suspension through the table API: known with the stored ends' next read, within a minute.
  clock_ms += 10;
  store_end(seeded_clinics::user_b, {clock_ms, ""});
  offer_both();
  expect_change(*laptop, appt_a);
  expect_change(*other, appt_b);
  clock_ms += 60'000;
  offer_both();
  expect_ended(*other);
  expect_nothing_more(*other, *changes);
  expect_change(*laptop, appt_a);
  expect_nothing_more(*laptop, *changes);
}

// An open screen learns that its session ended though its clinic changes nothing meanwhile.
TEST_F(RealtimeHub, AnEndedSessionIsToldWithoutWaitingForAChange) {
  start();
  ws_client c;
  ASSERT_TRUE(c.connect(port(), anon_key));
  c.send(subscribe_frame("appointments", token_now(seeded_clinics::user_a, "phone"), std::nullopt));
  ASSERT_EQ((*c.read())["type"], "subscribed");
  clock_ms += 10;
  tokens.sessions_ended(seeded_clinics::user_a, {clock_ms, ""});
  auto told = c.read();
  ASSERT_TRUE(told);
  EXPECT_EQ((*told)["type"], "error");
  EXPECT_EQ((*told)["topic"], "appointments");
  EXPECT_EQ((*told)["message"], "This session has ended. Sign in again.");
}

// A token sent later on the channel is refused when its session has ended, though it was
// never seen before; a later sign-in's token subscribes again.
TEST_F(RealtimeHub, ATokenOfAnEndedSessionIsRefusedOnTheChannel) {
  start();
  const std::string ended = "This session has ended. Sign in again.";
  ws_client c;
  ASSERT_TRUE(c.connect(port(), anon_key));
  c.send(subscribe_frame("appointments", token_now(seeded_clinics::user_a, "phone"), std::nullopt));
  ASSERT_EQ((*c.read())["type"], "subscribed");
  clock_ms += 5;
  const std::string renewed = token_now(seeded_clinics::user_a, "phone");
  clock_ms += 5;
  tokens.sessions_ended(seeded_clinics::user_a, {clock_ms, ""});

  c.send({{"type", "access_token"}, {"access_token", renewed}});
  auto refused = c.read();
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["type"], "error");
  EXPECT_EQ((*refused)["topic"], "appointments");
  EXPECT_EQ((*refused)["message"], ended);
  c.send(subscribe_frame("again", renewed, std::nullopt));
  auto again = c.read();
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["type"], "error");
  EXPECT_EQ((*again)["message"], ended);
  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  expect_nothing_more(c, *changes);

  clock_ms += 1;
  c.send(subscribe_frame("appointments", token_now(seeded_clinics::user_a, "phone"), std::nullopt));
  ASSERT_EQ((*c.read())["type"], "subscribed");
  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  auto got = c.read();
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["type"], "change");
}

TEST_F(RealtimeHub, AConsumerThatFallsBehindIsCutOff) {
  hub_options small;
  small.max_queued_frames = 16;
  small.max_queued_bytes = 256 * 1024;
  small.stall_limit = std::chrono::milliseconds(50);
  start(small);
  auto slow = subscribed(seeded_clinics::user_a, "dashboard:appointments", std::nullopt, 4096);
  auto steady = subscribed(seeded_clinics::user_b, "dashboard:appointments", std::nullopt);

  // Far more than the socket buffers and the queue hold, while the slow client reads nothing.
  constexpr int offered = 1500;
  const std::string notes(16 * 1024, 'n');
  for (int i = 0; i < offered; ++i) {
    offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, notes));
  }
  changes->wait_idle();

  int received = 0;
  while (received < offered && slow->read()) ++received;
  EXPECT_LT(received, offered) << received;

  // The cut concerns only the slow client.
  offer("INSERT", appointment(appt_b, seeded_clinics::clinic_b));
  auto other = steady->read();
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)["record"]["id"], appt_b);
}

// A burst far beyond the queue's 256 frames and 4 MiB: the client that reads receives every
// change in order, while the one that reads nothing is cut off once its queue passes 16 MiB.
TEST_F(RealtimeHub, AReadingClientKeepsUpWithABurstAndAStalledOneIsCutOff) {
  start();
  auto reading = subscribed(seeded_clinics::user_a, "dashboard:appointments", std::nullopt);
  auto stalled = subscribed(seeded_clinics::user_a, "dashboard:appointments", std::nullopt, 4096);
  constexpr int offered = 10000;
  // About 20 MB in all.
  const auto note = [](int i) { return std::to_string(i) + std::string(2048, '.'); };
  std::vector<std::string> notes;
  std::thread reader([&] {
    while (notes.size() < offered) {
      auto frame = reading->read();
      if (!frame) return;
      notes.push_back((*frame)["record"]["notes"]);
    }
  });
  for (int i = 0; i < offered; ++i) {
    offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, note(i)));
  }
  reader.join();
  ASSERT_EQ(notes.size(), static_cast<std::size_t>(offered));
  for (int i = 0; i < offered; ++i) {
    if (notes[static_cast<std::size_t>(i)] != note(i)) {
      ADD_FAILURE() << "change " << i << " arrived as "
                    << notes[static_cast<std::size_t>(i)].substr(0, 8);
      break;
    }
  }
  changes->wait_idle();
  int received = 0;
  while (received < offered && stalled->read()) ++received;
  EXPECT_LT(received, offered);
}

// A subscriber that never reads, past its queue's bound and not yet cut off (its stall limit
// is far off), holds up no one: the dispatcher moves on, and the one that reads gets every
// change in order. Were the dispatcher to wait for the stuck one, the reader's frames would
// wait with it past the client's guard time.
TEST_F(RealtimeHub, ASubscriberThatNeverReadsHoldsUpNoOtherSubscriber) {
  hub_options stuck;
  stuck.max_queued_frames = 8;
  stuck.max_queued_bytes = 4 * 1024 * 1024;
  stuck.stall_limit = std::chrono::hours(1);
  start(stuck);
  auto never_reads =
      subscribed(seeded_clinics::user_b, "dashboard:appointments", std::nullopt, 4096);
  auto reads = subscribed(seeded_clinics::user_a, "dashboard:appointments", std::nullopt);
  // Each change is for both clinics' subscribers in turn; the stuck one's socket buffers fill
  // with the first megabytes and its queue goes past its bound, short of the hard one.
  constexpr int offered = 100;
  const std::string notes(64 * 1024, 'n');
  for (int i = 0; i < offered; ++i) {
    offer("INSERT", appointment(appt_b, seeded_clinics::clinic_b, notes));
    offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, std::to_string(i)));
  }
  for (int i = 0; i < offered; ++i) {
    auto frame = reads->read();
    ASSERT_TRUE(frame) << "change " << i << " never arrived";
    EXPECT_EQ((*frame)["record"]["notes"], std::to_string(i));
  }
  expect_nothing_more(*reads, *changes);
}

// The database's writer reports a group's changes inside one wake batch, which holds the
// dispatcher's wake back until it closes; more changes than may wait must still go through.
TEST_F(RealtimeHub, ChangesReportedInOneWakeBatchAllArriveInOrder) {
  hub_options few;
  few.max_pending_changes = 8;
  start(few);
  auto c = subscribed(seeded_clinics::user_a, "dashboard:appointments", std::nullopt);
  constexpr int offered = 50;
  {
    core::wake_batch wakes;
    for (int i = 0; i < offered; ++i) {
      offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, std::to_string(i)));
    }
  }
  for (int i = 0; i < offered; ++i) {
    auto frame = c->read();
    ASSERT_TRUE(frame) << "change " << i << " never arrived";
    EXPECT_EQ((*frame)["record"]["notes"], std::to_string(i));
  }
  expect_nothing_more(*c, *changes);
}

TEST_F(RealtimeHub, AReconnectedClientSubscribesAgain) {
  start();
  const std::string filter = std::string("clinic_id=eq.") + seeded_clinics::clinic_a;
  auto first = subscribed(seeded_clinics::user_a, "public:appointments", filter);
  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  ASSERT_TRUE(first->read());
  first->close();

  auto second = subscribed(seeded_clinics::user_a, "public:appointments", filter);
  json updated = appointment(appt_a, seeded_clinics::clinic_a);
  updated["status"] = "cancelled";
  offer("UPDATE", updated, appointment(appt_a, seeded_clinics::clinic_a));
  auto change = second->read();
  ASSERT_TRUE(change);
  EXPECT_EQ((*change)["event"], "UPDATE");
  EXPECT_EQ((*change)["record"]["status"], "cancelled");

  second->send({{"type", "unsubscribe"}, {"topic", "public:appointments"}});
  // Frames of one connection are handled in order: once the pong is back, the unsubscribe
  // has been too, and the next change must not reach this client.
  second->send({{"type", "ping"}});
  auto pong = second->read();
  ASSERT_TRUE(pong);
  ASSERT_EQ((*pong)["type"], "pong") << pong->dump();
  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  expect_nothing_more(*second, *changes);
}

// The browser's side of the wire, spoken by an independent client: fragments, control frames
// and the close handshake, and text that is not UTF-8.
TEST_F(RealtimeHub, SpeaksTheWebSocketProtocol) {
  start();
  ws_client c;
  ASSERT_TRUE(c.connect(port(), anon_key));
  const std::string subscribe =
      subscribe_frame("dashboard:appointments", seed.token_for(seeded_clinics::user_a),
                      std::nullopt)
          .dump();
  auto& ws = c.stream();
  bool ponged = false;
  ws.control_callback([&](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::pong) ponged = true;
  });
  ws.write_some(false, asio::buffer(subscribe.substr(0, 10)));
  ws.ping({});
  ws.write_some(true, asio::buffer(subscribe.substr(10)));
  auto answer = c.read();
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["type"], "subscribed") << answer->dump();
  EXPECT_TRUE(ponged);

  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a));
  auto change = c.read();
  ASSERT_TRUE(change);
  EXPECT_EQ((*change)["record"]["id"], appt_a);
  EXPECT_FALSE(c.close());

  ws_client bad;
  ASSERT_TRUE(bad.connect(port(), anon_key));
  bad.send_text("caf\xC3");
  EXPECT_FALSE(bad.read());
  EXPECT_EQ(bad.stream().reason().code, websocket::close_code::bad_payload);
}

// A client that sends nothing is pinged at half the idle time and closed after it; one that
// keeps talking stays.
TEST_F(RealtimeHub, ASilentClientIsClosedAfterTheIdleTime) {
  hub_options quick;
  quick.idle_timeout = std::chrono::seconds(1);
  start(quick);
  ws_client talking, silent;
  ASSERT_TRUE(talking.connect(port(), anon_key));
  ASSERT_TRUE(silent.connect(port(), anon_key));
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  while (std::chrono::steady_clock::now() < until) {
    talking.send({{"type", "ping"}});
    auto pong = talking.read();
    ASSERT_TRUE(pong);
    EXPECT_EQ((*pong)["type"], "pong");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_FALSE(silent.read());
}

// Pings whose answers the client never reads cannot grow the server's memory: past a bound
// of waiting pongs the client counts as not reading and is cut off.
TEST_F(RealtimeHub, AClientThatPingsWithoutReadingIsCutOff) {
  start();
  ws_client flood;
  ASSERT_TRUE(flood.connect(port(), anon_key, 4096));
  const websocket::ping_data payload(std::string(125, 'p'));
  beast::error_code ec;
  for (int i = 0; i < 100000 && !ec; ++i) flood.stream().ping(payload, ec);
  EXPECT_TRUE(ec) << "the server took every ping without its answers being read";
}

TEST_F(RealtimeHub, RefusesAnUpgradeInAnotherVersion) {
  start();
  const auto res = upgrade_answer(port(), "8");
  EXPECT_EQ(res.result_int(), 426);
  EXPECT_EQ(res[beast::http::field::sec_websocket_version], "13");
}

// A change costs by its clinic: the subscriptions of other clinics, of a user of no clinic and
// filters its row does not meet are passed over without a row check, however many there are.
TEST_F(RealtimeHub, AChangeIsCheckedOnlyForTheSubscriptionsThatMaySeeItsClinic) {
  start();
  std::vector<std::unique_ptr<ws_client>> others;
  for (int i = 0; i < 20; ++i) {
    others.push_back(subscribed(seeded_clinics::user_b, "b:" + std::to_string(i), std::nullopt));
    others.push_back(
        subscribed(seeded_clinics::user_none, "none:" + std::to_string(i), std::nullopt));
    others.push_back(
        subscribed(seeded_clinics::user_none, "none-id:" + std::to_string(i), "id=eq." + appt_a));
  }
  auto all = subscribed(seeded_clinics::user_a, "a:all", std::nullopt);
  auto this_one = subscribed(seeded_clinics::user_a, "a:this", "id=eq." + appt_a);
  auto other_ids = subscribed(seeded_clinics::user_a, "a:other", "id=eq." + appt_b);
  auto other_status = subscribed(seeded_clinics::user_a, "a:status", "status=eq.confirmed");
  auto other_length = subscribed(seeded_clinics::user_a, "a:length", "duration_minutes=eq.45");

  struct item {
    std::string event;
    json record, old_record;
  };
  json confirmed = appointment(appt_a, seeded_clinics::clinic_a);
  confirmed["status"] = "confirmed";
  const item cases[] = {
      {"INSERT", appointment(appt_a, seeded_clinics::clinic_a), nullptr},
      {"DELETE", nullptr, appointment(appt_a, seeded_clinics::clinic_a)},
  };
  for (const auto& c : cases) {
    changes->wait_idle();
    const std::uint64_t before = changes->row_checks();
    offer(c.event, c.record, c.old_record);
    for (auto* recipient : {all.get(), this_one.get()}) {
      auto got = recipient->read();
      ASSERT_TRUE(got) << c.event;
      EXPECT_EQ((*got)["event"], c.event);
    }
    changes->wait_idle();
    // The clinic's unfiltered subscription and the one on this row's id: nothing else.
    EXPECT_EQ(changes->row_checks() - before, 2u) << c.event;
  }
  // The status filter is met by an update, whose old row is masked too.
  changes->wait_idle();
  const std::uint64_t before = changes->row_checks();
  offer("UPDATE", confirmed, appointment(appt_a, seeded_clinics::clinic_a));
  for (auto* recipient : {all.get(), this_one.get(), other_status.get()}) {
    auto got = recipient->read();
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["event"], "UPDATE");
  }
  changes->wait_idle();
  EXPECT_EQ(changes->row_checks() - before, 6u);
  for (auto* quiet : {other_ids.get(), other_length.get()}) expect_nothing_more(*quiet, *changes);
  for (auto& c : others) expect_nothing_more(*c, *changes);
}

// One user's and one address's connections and subscriptions are bounded; a topic given up
// gives its place back.
TEST_F(RealtimeHub, BoundsEachUsersAndAddresssConnectionsAndSubscriptions) {
  hub_options small;
  small.limits = {.address_connections = 3,
                  .address_subscriptions = 5,
                  .user_connections = 2,
                  .user_subscriptions = 3};
  start(small);
  std::vector<std::unique_ptr<ws_client>> conns(3);
  for (auto& c : conns) {
    c = std::make_unique<ws_client>();
    ASSERT_TRUE(c->connect(port(), anon_key));
  }
  const auto refused = upgrade_answer(port());
  EXPECT_EQ(refused.result_int(), 429);
  EXPECT_EQ(refused[beast::http::field::retry_after], "5");

  const std::string a = seeded_clinics::user_a, b = seeded_clinics::user_b;
  struct item {
    std::size_t conn;
    std::string user, topic;
    std::string refusal;  // empty: subscribed
  };
  const item steps[] = {
      {0, a, "a1", ""},
      {0, a, "a1", ""},  // the same topic again takes no second place
      {1, a, "a2", ""},
      {2, a, "a3", "This user's change subscriptions are open on too many connections."},
      {1, a, "a3", ""},
      {0, a, "a4", "Too many change subscriptions of this user."},
      {2, b, "b1", ""},
      {2, b, "b2", ""},
      {2, b, "b3", "Too many change subscriptions from this address."},
  };
  for (const auto& step : steps) {
    auto& c = *conns[step.conn];
    c.send(subscribe_frame(step.topic, seed.token_for(step.user), std::nullopt));
    auto answer = c.read();
    ASSERT_TRUE(answer) << step.topic;
    if (step.refusal.empty()) {
      EXPECT_EQ((*answer)["type"], "subscribed") << step.topic << ": " << answer->dump();
    } else {
      EXPECT_EQ((*answer)["type"], "error") << step.topic;
      EXPECT_EQ((*answer)["message"], step.refusal) << step.topic;
    }
  }
  // Given up, a topic's place is another's.
  conns[0]->send({{"type", "unsubscribe"}, {"topic", "a1"}});
  // An unsubscribe has no answer; a ping behind it on its connection shows it was handled.
  conns[0]->send({{"type", "ping"}});
  auto pong = conns[0]->read();
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["type"], "pong");
  conns[2]->send(subscribe_frame("b3", seed.token_for(b), std::nullopt));
  auto answer = conns[2]->read();
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["type"], "subscribed") << answer->dump();

  // A closed connection's place is given back once it has ended.
  EXPECT_FALSE(conns[0]->close());
  const auto until = std::chrono::steady_clock::now() + guard;
  int status = 429;
  while (status == 429 && std::chrono::steady_clock::now() < until) {
    status = upgrade_answer(port()).result_int();
    if (status == 429) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(status, 101);
}

// A dispatcher behind with changes closes the connections of the user whose subscriptions
// cost it the most, and holds no writer of a clinic with few changes waiting.
TEST_F(RealtimeHub, ABehindDispatcherShedsTheCostliestSubscriberAndHoldsNoWriter) {
  hub_options few;
  few.max_pending_changes = 4;
  start(few);
  auto cheap = subscribed(seeded_clinics::user_a, "a", std::nullopt);
  // Every one of its filters meets every change of its clinic: a row check each.
  ws_client costly;
  ASSERT_TRUE(costly.connect(port(), anon_key));
  const std::string filters[] = {"status=eq.pending",  "source=eq.online", "duration_minutes=eq.30",
                                 "date=eq.2026-12-20", "time=eq.10:30",    ""};
  for (const auto& f : filters) {
    costly.send(subscribe_frame("b:" + f, seed.token_for(seeded_clinics::user_b),
                                f.empty() ? std::nullopt : std::optional(f)));
    ASSERT_EQ((*costly.read())["type"], "subscribed") << f;
  }
  offer("INSERT", appointment(appt_b, seeded_clinics::clinic_b));
  offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, "0"));
  for (std::size_t i = 0; i < std::size(filters); ++i) ASSERT_TRUE(costly.read());
  ASSERT_TRUE(cheap->read());
  changes->wait_idle();

  const std::uint64_t checks = changes->row_checks();
  {
    // Held back, the dispatcher sees all of them waiting at once: more than one clinic may
    // have, none of them more than its own clinic may.
    core::wake_batch wakes;
    for (int i = 1; i <= 3; ++i) {
      offer("INSERT", appointment(appt_b, seeded_clinics::clinic_b));
      offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, std::to_string(i)));
    }
    // Every writer went on without the dispatcher having run.
    EXPECT_EQ(changes->row_checks(), checks);
  }
  auto told = costly.read();
  ASSERT_TRUE(told);
  EXPECT_EQ((*told)["type"], "error") << told->dump();
  EXPECT_TRUE((*told)["topic"].is_null());
  EXPECT_FALSE(costly.read());
  for (int i = 1; i <= 3; ++i) {
    auto got = cheap->read();
    ASSERT_TRUE(got) << i;
    EXPECT_EQ((*got)["record"]["notes"], std::to_string(i));
  }
  expect_nothing_more(*cheap, *changes);
}

// A table filed through its parent: the row's clinic is looked up once, whoever subscribed,
// and only that clinic's subscribers are checked; a row whose parent is gone reaches no one.
TEST_F(RealtimeHub, AChildRowsChangeIsCheckedOnlyForItsParentsClinic) {
  const std::string invoice = "aaaaaaaa-3333-4000-8000-000000000001";
  ASSERT_TRUE(seed.db
                  ->write([&](store::connection& c) -> core::status {
                    return c.exec_script(
                        std::string(R"(INSERT INTO "patients" ("id", "clinic_id", "name") VALUES
                          ('aaaaaaaa-4444-4000-8000-000000000001', ')") +
                        seeded_clinics::clinic_a + R"(', 'P');
                        INSERT INTO "invoices" ("id", "clinic_id", "patient_id", "invoice_number")
                        VALUES (')" +
                        invoice + "', '" + seeded_clinics::clinic_a +
                        R"(', 'aaaaaaaa-4444-4000-8000-000000000001', 'INV-1');)");
                  })
                  .ok());
  start();
  auto mine = std::make_unique<ws_client>();
  ASSERT_TRUE(mine->connect(port(), anon_key));
  mine->send(subscribe_frame("a", seed.token_for(seeded_clinics::user_a), std::nullopt,
                             "invoice_discounts"));
  ASSERT_EQ((*mine->read())["type"], "subscribed");
  std::vector<std::unique_ptr<ws_client>> others;
  for (const char* user : {seeded_clinics::user_b, seeded_clinics::user_none}) {
    others.push_back(std::make_unique<ws_client>());
    ASSERT_TRUE(others.back()->connect(port(), anon_key));
    others.back()->send(
        subscribe_frame("b", seed.token_for(user), std::nullopt, "invoice_discounts"));
    ASSERT_EQ((*others.back()->read())["type"], "subscribed");
  }
  const auto& discounts = *seed.schema->find("invoice_discounts");
  const auto discount = [](const std::string& id, const std::string& of) {
    return json{{"id", id},
                {"invoice_id", of},
                {"amount", 10},
                {"discount_amount", 10},
                {"discount_value", 10},
                {"value", 10},
                {"discount_type", "fixed"},
                {"reason", nullptr},
                {"created_at", "2026-12-15T06:00:00.000Z"}};
  };
  const std::uint64_t before = changes->row_checks();
  changes->on_change(discounts, "INSERT", discount("aaaaaaaa-5555-4000-8000-000000000001", invoice),
                     nullptr);
  auto got = mine->read();
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["record"]["invoice_id"], invoice);
  changes->wait_idle();
  EXPECT_EQ(changes->row_checks() - before, 1u);

  changes->on_change(
      discounts, "INSERT",
      discount("aaaaaaaa-5555-4000-8000-000000000002", "aaaaaaaa-3333-4000-8000-00000000dead"),
      nullptr);
  changes->wait_idle();
  EXPECT_EQ(changes->row_checks() - before, 1u);
  expect_nothing_more(*mine, *changes);
  for (auto& c : others) expect_nothing_more(*c, *changes);
}

// No writer waits for the dispatcher, even far past its bound: the changes of a clinic that
// has many waiting are dropped instead, and its subscribers are told and closed so that their
// screens read again; another clinic's change still arrives.
TEST_F(RealtimeHub, NoWriterWaitsAndAClinicWhoseChangesAreDroppedIsToldSo) {
  hub_options few;
  few.max_pending_changes = 4;
  start(few);
  auto a = subscribed(seeded_clinics::user_a, "a", std::nullopt);
  auto b = subscribed(seeded_clinics::user_b, "b", std::nullopt);
  {
    // Held back, the dispatcher takes none of them until all are reported.
    core::wake_batch wakes;
    for (int i = 0; i < 70; ++i)
      offer("INSERT", appointment(appt_b, seeded_clinics::clinic_b, std::to_string(i)));
    offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, "a"));
  }
  auto told = b->read();
  while (told && (*told)["type"] == "change") told = b->read();
  ASSERT_TRUE(told);
  EXPECT_EQ((*told)["type"], "error");
  EXPECT_NE((*told)["message"].get<std::string>().find("some were lost"), std::string::npos);
  EXPECT_FALSE(b->read());
  auto got = a->read();
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["record"]["notes"], "a");
  expect_nothing_more(*a, *changes);
}

// The change entries of a clinic's staff that ask only for deletes and updates cost the
// dispatcher nothing while their clinic only inserts: behind with that flood, it closes no one,
// and another clinic's subscriber, whose cost is small beside the flood's, hears every change.
TEST_F(RealtimeHub, AFloodNoOneAsksForNeverGetsAQuietSubscriberShed) {
  hub_options few;
  few.max_pending_changes = 16;
  start(few);
  auto quiet = subscribed(seeded_clinics::user_a, "a", std::nullopt);
  std::vector<std::unique_ptr<ws_client>> crowd;
  for (int c = 0; c < 4; ++c) {
    auto& conn = *crowd.emplace_back(std::make_unique<ws_client>());
    ASSERT_TRUE(conn.connect(port(), anon_key));
    for (int i = 0; i < 16; ++i) {
      json frame = subscribe_frame("b" + std::to_string(c) + ":" + std::to_string(i),
                                   seed.token_for(seeded_clinics::user_b), std::nullopt);
      frame["changes"] = json::array();
      for (const char* event : {"DELETE", "UPDATE", "DELETE", "UPDATE"})
        frame["changes"].push_back(
            {{"event", event}, {"schema", "public"}, {"table", "appointments"}});
      conn.send(frame);
      ASSERT_EQ((*conn.read())["type"], "subscribed");
    }
  }
  const std::uint64_t checks = changes->row_checks();
  // Each round held back until all of it is reported: behind, but short of dropping any.
  for (int round = 1; round <= 3; ++round) {
    {
      core::wake_batch wakes;
      for (int i = 0; i < 200; ++i)
        offer("INSERT", appointment(appt_b, seeded_clinics::clinic_b, std::to_string(i)));
      offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, std::to_string(round)));
    }
    changes->wait_idle();
  }
  for (int round = 1; round <= 3; ++round) {
    auto got = quiet->read();
    ASSERT_TRUE(got) << round;
    ASSERT_EQ((*got)["type"], "change") << got->dump();
    EXPECT_EQ((*got)["record"]["notes"], std::to_string(round));
  }
  changes->wait_idle();
  EXPECT_EQ(changes->row_checks() - checks, 3u);
  expect_nothing_more(*quiet, *changes);
  for (auto& c : crowd) expect_nothing_more(*c, *changes);
}

// A batch that fails part-way loses the changes it did not offer: the subscribers of their
// tables (and clinics) are told and closed so that their screens read again; a subscriber
// whose changes were all offered keeps its connection.
TEST_F(RealtimeHub, ABatchThatFailsPartWayClosesTheSubscribersOfWhatItLost) {
  start();
  auto a = subscribed(seeded_clinics::user_a, "a", std::nullopt);
  auto b = subscribed(seeded_clinics::user_b, "b", std::nullopt);
  ws_client discounts_of_a;
  ASSERT_TRUE(discounts_of_a.connect(port(), anon_key));
  discounts_of_a.send(subscribe_frame("d", seed.token_for(seeded_clinics::user_a), std::nullopt,
                                      "invoice_discounts"));
  ASSERT_EQ((*discounts_of_a.read())["type"], "subscribed");
  // The discount's invoice cannot be looked up any more: offering it fails.
  ASSERT_TRUE(seed.db
                  ->write([](store::connection& c) -> core::status {
                    return c.exec_script(R"(ALTER TABLE "invoices" RENAME TO "invoices_gone";)");
                  })
                  .ok());
  {
    core::wake_batch wakes;
    offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, "1"));
    offer("INSERT", appointment(appt_b, seeded_clinics::clinic_b, "1"));
    changes->on_change(*seed.schema->find("invoice_discounts"), "INSERT",
                       {{"id", "aaaaaaaa-5555-4000-8000-000000000001"},
                        {"invoice_id", "aaaaaaaa-3333-4000-8000-000000000001"},
                        {"amount", 10}},
                       nullptr);
    offer("INSERT", appointment(appt_a, seeded_clinics::clinic_a, "2"));
  }
  for (auto* lost : {a.get(), &discounts_of_a}) {
    auto told = lost->read();
    while (told && (*told)["type"] == "change") {
      EXPECT_EQ((*told)["record"]["notes"], "1");
      told = lost->read();
    }
    ASSERT_TRUE(told);
    EXPECT_EQ((*told)["type"], "error");
    EXPECT_NE((*told)["message"].get<std::string>().find("some were lost"), std::string::npos);
    EXPECT_FALSE(lost->read());
  }
  auto got = b->read();
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["record"]["notes"], "1");
  expect_nothing_more(*b, *changes);
}

// Each clinic's changes keep their commit order, but the clinics' waiting changes are taken in
// turns: one clinic's backlog holds another's change back by one batch (256) at most, and an
// appointment moved to another clinic is sent after its earlier changes all the same.
TEST_F(RealtimeHub, OneClinicsBacklogHoldsAnothersChangesBackByOneBatchAtMost) {
  const std::string a = seeded_clinics::clinic_a, b = seeded_clinics::clinic_b;
  ASSERT_TRUE(
      seed.db
          ->write([&](store::connection& c) -> core::status {
            return c.exec_script(
                R"(INSERT INTO "clinic_members" ("clinic_id", "user_id", "role") VALUES (')" + b +
                "', '" + seeded_clinics::user_a + "', 'admin');");
          })
          .ok());
  start();
  // One connection hearing both clinics: its frames come in the order they were offered.
  ws_client both;
  ASSERT_TRUE(both.connect(port(), anon_key));
  for (const auto& clinic : {a, b}) {
    both.send(
        subscribe_frame(clinic, seed.token_for(seeded_clinics::user_a), "clinic_id=eq." + clinic));
    ASSERT_EQ((*both.read())["type"], "subscribed");
  }
  const auto notes_heard = [&](std::size_t n) {
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < n; ++i) {
      auto got = both.read();
      if (!got) break;
      notes.push_back((*got)["record"]["notes"]);
    }
    return notes;
  };
  const auto at = [](const std::vector<std::string>& notes, const std::string& note) {
    return std::find(notes.begin(), notes.end(), note) - notes.begin();
  };
  const std::string moved = "aaaaaaaa-2222-4000-8000-00000000000f";
  struct round {
    int backlog;  // b's changes first
    bool move;    // then an appointment of b moved to a
  };
  for (const round r : {round{1000, false}, round{300, true}}) {
    {
      // Held back, the dispatcher finds them waiting together: fewer than put it behind.
      core::wake_batch wakes;
      for (int i = 0; i < r.backlog; ++i)
        offer("INSERT", appointment(appt_b, b, "b" + std::to_string(i)));
      if (r.move) offer("UPDATE", appointment(moved, a, "moved"), appointment(moved, b, "b"));
      offer("INSERT", appointment(appt_a, a, "a"));
    }
    const auto notes = notes_heard(static_cast<std::size_t>(r.backlog) + (r.move ? 2 : 1));
    ASSERT_EQ(notes.size(), static_cast<std::size_t>(r.backlog) + (r.move ? 2 : 1));
    std::vector<std::string> of_b;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(of_b),
                 [](const std::string& n) { return n.size() > 1 && n[0] == 'b'; });
    ASSERT_EQ(of_b.size(), static_cast<std::size_t>(r.backlog)) << r.backlog;
    for (int i = 0; i < r.backlog; ++i) EXPECT_EQ(of_b[i], "b" + std::to_string(i));
    if (r.move) {
      // After every earlier change of b, and before a's later one.
      EXPECT_GT(at(notes, "moved"), at(notes, "b" + std::to_string(r.backlog - 1)));
      EXPECT_LT(at(notes, "moved"), at(notes, "a"));
    } else {
      // At most a batch of b's (the dispatcher may wake while they are being reported), then
      // a's in the next.
      EXPECT_LE(at(notes, "a"), 257);
    }
  }
  expect_nothing_more(both, *changes);
}

}  // namespace
}  // namespace veltrano::realtime
