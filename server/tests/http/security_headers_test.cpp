// Every kind of answer carries the security headers, Strict-Transport-Security only over HTTPS;
// a site reached over HTTPS only redirects or refuses what arrives over plain HTTP, and only
// the trusted proxy can say a request came over HTTPS.
#include "http/security_headers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "http/static_files.h"
#include "live_server.h"
#include "temp_dir.h"

namespace veltrano::http {
namespace {

using testkit::http_connection;
using testkit::live_server;
namespace bhttp = boost::beast::http;

// The client's pages and assets as the server's fallback, an API answer, an API error, a stored
// file sent from disk, and a slowed-down answer.
class answers_of_each_kind : public ::testing::Test {
 protected:
  // Builds a small site on disk and one route for each way an answer is made. What no route covers
  // goes to the fallback, so "/" and "/patients/42" both come from the static files.
  answers_of_each_kind() {
    std::filesystem::create_directories(web_.path() / "assets");
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before a request can ask for them.
    std::ofstream(web_.path() / "index.html") << "<!doctype html><div id=root></div>";
    std::ofstream(web_.path() / "assets" / "app-1a2b.js") << "console.log(1)";
    std::ofstream(web_.path() / "stored.png") << "png";
    // The handler never looks at the method, which is why a POST to this path also gets 200 in the
    // redirect test.
    routes_.add("/rest/v1/rows", [](const request&) { return response::json(200, {{"a", 1}}); });
    routes_.add("/rest/v1/refused",
                [](const request&) { return response::from_error(core::forbidden("No.")); });
    // The handler only names a file and its type; the body is left for the server to send, a
    // different path from answers whose body is in memory.
    routes_.add("/storage/v1/object/public", [this](const request&) {
      response r;
      r.file_path = (web_.path() / "stored.png").string();
      r.headers.set("Content-Type", "image/png");
      return r;
    });
    routes_.add("/auth/v1/token", [](const request&) {
      response r = response::json(400, {{"error", "invalid_grant"}});
      // Any hold sends the answer by way of a wait; one millisecond takes that path without
      // slowing the test.
      r.hold = std::chrono::milliseconds(1);
      return r;
    });
    routes_.set_fallback([this](const request& req) { return serve_static(web_.path(), req); });
  }

  static constexpr const char* kTargets[] = {
      "/",             // the page
      "/patients/42",  // the page, at a screen's address
      "/assets/app-1a2b.js",
      "/rest/v1/rows",
      "/rest/v1/refused",
      "/storage/v1/object/public/clinic-media/x.png",
      "/auth/v1/token",
  };

  testkit::temp_dir web_;
  router routes_;
};

// Sends one request on an open connection and reads its answer. `extra` must be whole header
// lines, each ending in CRLF, because Content-Length follows it directly.
bhttp::response<bhttp::string_body> ask(http_connection& c, const std::string& method,
                                        const std::string& target, const std::string& extra = "") {
  c.write_raw(method + " " + target + " HTTP/1.1\r\nHost: clinic.example\r\n" + extra +
              "Content-Length: 0\r\n\r\n");
  return c.receive();
}

// A missing header reads as an empty string, so expecting "" in the tests below means the header
// must be absent.
std::string field(const bhttp::response<bhttp::string_body>& res, const char* name) {
  const auto v = res[name];
  return std::string(v.data(), v.size());
}

TEST_F(answers_of_each_kind, carry_the_security_headers_and_hsts_only_over_https) {
  server_options o;
  // The test's client connects from loopback, so it counts as the proxy here and its
  // X-Forwarded-Proto is believed.
  o.trusted_proxy = "127.0.0.1";
  live_server s(routes_, 1, 1, o);
  http_connection c(s.port());
  // Both passes share one connection, so the scheme has to be judged for each request: the same
  // socket must go from no Strict-Transport-Security to having it.
  for (const bool https : {false, true}) {
    for (const char* target : kTargets) {
      auto res = ask(c, "GET", target, https ? "X-Forwarded-Proto: https\r\n" : "");
      const auto trace = std::string(target) + (https ? " over https" : " over http");
      // The refused route and the token route answer with 4xx on purpose; only a server error
      // means a target is broken.
      EXPECT_LT(res.result_int(), 500) << trace;
      EXPECT_EQ(field(res, "Content-Security-Policy"), kContentSecurityPolicy) << trace;
      EXPECT_EQ(field(res, "Referrer-Policy"), "strict-origin-when-cross-origin") << trace;
      EXPECT_EQ(field(res, "Permissions-Policy"), "geolocation=(self)") << trace;
      EXPECT_EQ(field(res, "Strict-Transport-Security"), https ? "max-age=31536000" : "") << trace;
    }
  }
  // A request the server cannot read is answered with them too.
  c.write_raw("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: nope\r\n\r\n");
  // With a length that is no number, the end of that request cannot be known, so it comes last on
  // this connection.
  auto malformed = c.receive();
  EXPECT_EQ(malformed.result_int(), 400);
  EXPECT_EQ(field(malformed, "Content-Security-Policy"), kContentSecurityPolicy);
}

// With an HTTPS origin set, GET and HEAD over plain HTTP are sent to the same path and query
// there, and other methods get 403. A request with no X-Forwarded-Proto counts as plain, even from
// the proxy.
TEST_F(answers_of_each_kind, plain_http_to_an_https_site_is_redirected_or_refused) {
  server_options o;
  o.trusted_proxy = "127.0.0.1";
  o.https_origin = "https://clinic.example";
  live_server s(routes_, 1, 1, o);
  http_connection c(s.port());
  // An empty location means the answer must carry no Location header. Where X-Forwarded-Proto
  // lists several values the last one decides, whatever its case: "http, https" is served, "https,
  // http" is redirected.
  struct tc {
    const char* method;
    const char* target;
    const char* header;
    int status;
    const char* location;
  } cases[] = {
      {"GET", "/book/abc?day=2", "", 301, "https://clinic.example/book/abc?day=2"},
      {"HEAD", "/", "", 301, "https://clinic.example/"},
      {"GET", "/rest/v1/rows", "X-Forwarded-Proto: http\r\n", 301,
       "https://clinic.example/rest/v1/rows"},
      // A password that crossed in the clear is not sent across again.
      {"POST", "/auth/v1/token", "", 403, ""},
      {"PATCH", "/rest/v1/rows", "", 403, ""},
      // Over HTTPS through the proxy: served.
      {"GET", "/rest/v1/rows", "X-Forwarded-Proto: https\r\n", 200, ""},
      {"POST", "/rest/v1/rows", "X-Forwarded-Proto: HTTPS\r\n", 200, ""},
      {"GET", "/", "X-Forwarded-Proto: http, https\r\n", 200, ""},
      {"GET", "/", "X-Forwarded-Proto: https, http\r\n", 301, "https://clinic.example/"},
  };
  for (const auto& t : cases) {
    auto res = ask(c, t.method, t.target, t.header);
    const auto trace = std::string(t.method) + " " + t.target + " " + t.header;
    EXPECT_EQ(res.result_int(), t.status) << trace;
    EXPECT_EQ(field(res, "Location"), t.location) << trace;
    EXPECT_EQ(field(res, "Content-Security-Policy"), kContentSecurityPolicy) << trace;
    // The refusal has no Location to follow, so its body has to name the HTTPS address.
    if (t.status == 403) {
      EXPECT_NE(res.body().find("https://clinic.example"), std::string::npos) << trace;
    }
  }
  // A change-channel upgrade over plain HTTP is not taken either.
  auto upgrade = ask(c, "GET", "/realtime/v1/websocket",
                     "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
  // The handshake headers are complete, so the redirect shows that the scheme is checked before
  // the upgrade is accepted.
  EXPECT_EQ(upgrade.result_int(), 301);
}

TEST_F(answers_of_each_kind, only_the_trusted_proxy_can_say_a_request_came_over_https) {
  server_options o;
  o.trusted_proxy = "10.0.0.2";  // not this test's address
  o.https_origin = "https://clinic.example";
  live_server s(routes_, 1, 1, o);
  http_connection c(s.port());
  auto res = ask(c, "POST", "/rest/v1/rows", "X-Forwarded-Proto: https\r\n");
  EXPECT_EQ(res.result_int(), 403);
  // The request counts as plain HTTP, so the header must stay away even though the site has an
  // HTTPS origin.
  EXPECT_EQ(field(res, "Strict-Transport-Security"), "");
  res = ask(c, "GET", "/", "X-Forwarded-Proto: https\r\n");
  EXPECT_EQ(res.result_int(), 301);
}

TEST(SecurityPolicy, OnlyAnHttpsSiteAddressHasAnHttpsOrigin) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://clinic.example", "https://clinic.example"},
      {"https://clinic.example:8443/app/?x#y", "https://clinic.example:8443"},
      {"HTTPS://clinic.example/", "https://clinic.example"},
      {"http://127.0.0.1:8080", ""},
      {"https://", ""},
      {"", ""},
  };
  for (const auto& [site, origin] : cases) EXPECT_EQ(https_origin_of(site), origin) << site;
}

}  // namespace
}  // namespace veltrano::http
