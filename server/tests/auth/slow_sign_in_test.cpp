// The sign-in slow-down as a client meets it over a real connection.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "migrations_dir.h"
#include "auth/routes.h"
#include "auth/service.h"
#include "live_server.h"
#include "outbound/mail_drop.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::auth {
namespace {

using namespace std::chrono_literals;
namespace bhttp = boost::beast::http;
using nlohmann::json;
using testkit::http_connection;

// One event loop, so both connections share it: a guesser's held answer must not hold up
// another user's read.
TEST(SlowSignIn, AHeldFailureDoesNotDelayAReadOnAnotherConnectionOfTheSameLoop) {
  testkit::temp_dir tmp;
  auto db = store::database::open(tmp.path() / "veltrano.db");
  ASSERT_TRUE(db.ok()) << db.err().message;
  ASSERT_TRUE(store::run_migrations(**db, testkit::migrations_dir()).ok());
  core::settings s;
  s.data_dir = tmp.path();
  outbound::mail_drop mail(tmp.path() / "mail", s.mail_from);
  service::options opts;
  // Every failure for the address is held for two seconds.
  opts.per_address = {1, 100, 2000ms, 2000ms, std::chrono::minutes(15), std::chrono::minutes(15)};
  service svc(**db, s, mail, "slow-sign-in-secret", opts);
  http::router routes;
  register_routes(routes, svc);
  testkit::live_server server(routes, 1);

  http_connection reader(server.port());
  reader.send(bhttp::verb::post, "/auth/v1/signup",
              json{{"email", "asha@example.org"}, {"password", "secret-pass"}}.dump());
  auto signed_up = reader.receive();
  ASSERT_EQ(signed_up.result_int(), 200) << signed_up.body();
  const std::string token = json::parse(signed_up.body())["session"]["access_token"];

  http_connection guesser(server.port());
  const auto sent = std::chrono::steady_clock::now();
  guesser.send(bhttp::verb::post, "/auth/v1/token?grant_type=password",
               json{{"email", "asha@example.org"}, {"password", "wrong-guess"}}.dump());
  // Long enough for the wrong password to have been checked and the answer to be held.
  std::this_thread::sleep_for(500ms);

  for (int i = 0; i < 3; ++i) {
    reader.send(bhttp::verb::get, "/auth/v1/user", "", token);
    auto user = reader.receive();
    EXPECT_EQ(user.result_int(), 200) << user.body();
    EXPECT_EQ(json::parse(user.body())["email"], "asha@example.org");
  }
  EXPECT_FALSE(guesser.answer_waiting()) << "the failure is still held back";
  auto refused = guesser.receive();
  EXPECT_EQ(refused.result_int(), 400) << refused.body();
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 2s);
}

}  // namespace
}  // namespace veltrano::auth
