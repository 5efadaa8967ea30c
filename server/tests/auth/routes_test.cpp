/*
 * Exercises sign-up, sign-in, refresh, sign-out, password change and reset over the HTTP routes,
 * in process and without a socket. The fixture builds a migrated database, a service and a router;
 * call() turns a target and a JSON body into a request, and the tests judge the status, body and
 * headers. Tokens from one answer feed later calls, so the order of calls within a test matters.
 * Where answers are not enough, tests use SQL, read the mail folder or move the service's clock
 * through clock_ahead_ms_. Each test has a fresh fixture, so accounts do not carry over.
 */
#include "migrations_dir.h"
#include "auth/routes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "auth/crypto.h"
#include "outbound/mail_drop.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::auth {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Given to the service as its site address, and expected at the start of mailed links and of
// redirects.
constexpr const char* site = "http://clinic.test:5173";

// `body` is the parsed JSON, while `raw` keeps the headers and the exact text, which some tests
// compare character by character.
struct answer {
  int status;
  json body;
  http::response raw;
};

// Used both for the service's options and for a row of the sign-in table, so that row sends
// exactly as many strangers as the limit allows.
constexpr int kStrangersBound = 20;

// A live /auth/v1 over a real, migrated database in a temporary folder, with the mail drop.
class AuthRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = store::database::open(tmp_.path() / "veltrano.db");
    ASSERT_TRUE(db.ok()) << db.err().message;
    db_ = std::move(*db);
    auto migrated = store::run_migrations(*db_, testkit::migrations_dir());
    ASSERT_TRUE(migrated.ok()) << migrated.err().message;
    core::settings s;
    s.data_dir = tmp_.path();
    s.site_url = site;
    mail_ = std::make_unique<outbound::mail_drop>(tmp_.path() / "mail", s.mail_from);
    service::options opts;
    // No waiting in tests; the limiter's own test covers the delays.
    opts.per_address.delay_step = opts.per_address.max_delay = 0ms;
    opts.per_client.delay_step = opts.per_client.max_delay = 0ms;
    // Past this many strangers (a hash each) rather than the shipped figure, which the
    // limiter's own test covers.
    opts.strangers.slow_after = opts.strangers.block_after = kStrangersBound;
    // The offset is read anew at each call through `this`, so a test can jump ahead at any point:
    // setting it to 600000 puts the service ten minutes later without waiting.
    opts.clock_ms = [this] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count() +
             clock_ahead_ms_;
    };
    svc_ = std::make_unique<service>(*db_, s, *mail_, "route-test-secret", opts);
    register_routes(router_, *svc_);
  }

  answer call(std::string method, std::string target, const json& body = nullptr,
              const std::string& bearer = "", const std::string& client = "10.0.0.1") {
    http::request req;
    req.method = std::move(method);
    // Splits the target at the question mark: "/auth/v1/token?grant_type=password" gives the path
    // "/auth/v1/token" and the query "grant_type=password". Without one, `q` is npos, the path is
    // the whole target and the query is empty.
    auto q = target.find('?');
    req.raw_path = target.substr(0, q);
    // The decoded result is dereferenced unchecked, so targets passed in must have well-formed
    // percent escapes.
    req.path = *http::percent_decode(req.raw_path);
    req.query = q == std::string::npos ? "" : target.substr(q + 1);
    // A null body sends nothing, which differs from json::object(), sent as "{}".
    if (!body.is_null()) req.body = body.dump();
    if (!bearer.empty()) req.headers.set("Authorization", "Bearer " + bearer);
    req.client_address = client;
    http::response r = router_.dispatch(req);
    json parsed = r.body.empty() ? json() : json::parse(r.body, nullptr, false);
    return {r.status, parsed, r};
  }

  answer sign_up(const std::string& email, const std::string& password = "secret-pass") {
    return call("POST", "/auth/v1/signup",
                {{"email", email},
                 {"password", password},
                 {"data", {{"first_name", "Asha"}, {"last_name", "Rao"}}}});
  }

  // The client address is a parameter because the sign-in limits are counted by it; tests that
  // need separate counts pass separate addresses.
  answer sign_in(const std::string& email, const std::string& password,
                 const std::string& client = "10.0.0.1") {
    return call("POST", "/auth/v1/token?grant_type=password",
                {{"email", email}, {"password", password}}, "", client);
  }

  answer refresh(const std::string& token) {
    return call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token}});
  }

  // Gives the text of each dropped mail, or an empty list while the mail folder does not exist
  // yet. A directory is listed in no set order, hence the sort by file name; tests take back() as
  // the newest, so this relies on names sorting in the order of sending.
  std::vector<std::string> mails() {
    std::vector<std::string> out;
    if (!std::filesystem::exists(tmp_.path() / "mail")) return out;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(tmp_.path() / "mail")) {
      files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::ostringstream ss;
      ss << in.rdbuf();
      out.push_back(ss.str());
    }
    return out;
  }

  // The server-relative target of the link in a reset mail.
  static std::string link_in(const std::string& mail) {
    auto start = mail.find(std::string(site) + "/auth/v1/verify?");
    EXPECT_NE(start, std::string::npos) << mail;
    if (start == std::string::npos) return "";
    auto end = mail.find_first_of("\r\n ", start);
    return mail.substr(start + std::string(site).size(), end - start - std::string(site).size());
  }

  // Reads the part after # as a query, so "...#error_code=otp_expired" gives one pair. With no #
  // in the text, npos + 1 wraps to 0 and the whole text is parsed. If a key comes twice, the last
  // value stays.
  static std::map<std::string, std::string> fragment_of(const std::string& location) {
    std::map<std::string, std::string> out;
    auto hash = location.find('#');
    auto pairs = http::parse_query(location.substr(hash + 1));
    for (auto& [k, v] : *pairs) out[k] = v;
    return out;
  }

  // Requests a reset mail, opens its link and returns the address it redirects to. The mails are
  // counted first, so the link comes from the mail of this very request; if not exactly one was
  // added, the result is empty.
  std::string recover_and_follow(const std::string& email, const std::string& redirect_to) {
    size_t before = mails().size();
    auto r = call("POST", "/auth/v1/recover", {{"email", email}, {"redirect_to", redirect_to}});
    EXPECT_EQ(r.status, 200) << r.raw.body;
    auto all = mails();
    EXPECT_EQ(all.size(), before + 1);
    if (all.size() != before + 1) return "";
    auto v = call("GET", link_in(all.back()));
    EXPECT_EQ(v.status, 303) << v.raw.body;
    return std::string(v.raw.headers.get("Location").value_or(""));
  }

  // How far the service's clock runs ahead of the system's.
  std::int64_t clock_ahead_ms_ = 0;
  // Declared before the database, so the folder is removed only after the database has been
  // closed.
  testkit::temp_dir tmp_;
  std::unique_ptr<store::database> db_;
  std::unique_ptr<outbound::mail_drop> mail_;
  std::unique_ptr<service> svc_;
  http::router router_;
};

TEST_F(AuthRoutesTest, SignUpAnswersUserAndLiveSession) {
  // The spaces and capitals are deliberate: the address must come back trimmed and in lower case,
  // as the later checks expect.
  auto r = sign_up("  Asha.Rao@Example.ORG ");
  ASSERT_EQ(r.status, 200) << r.raw.body;
  // The answer carries tokens, so no cache may keep it.
  EXPECT_EQ(r.raw.headers.get("Cache-Control").value_or(""), "no-store");
  const json& user = r.body["user"];
  EXPECT_EQ(user["email"], "asha.rao@example.org");
  EXPECT_EQ(user["user_metadata"], json({{"first_name", "Asha"}, {"last_name", "Rao"}}));
  EXPECT_TRUE(user["created_at"].is_string());
  const json& session = r.body["session"];
  EXPECT_EQ(session["token_type"], "bearer");
  EXPECT_EQ(session["expires_in"], 3600);
  EXPECT_EQ(session["user"], user);
  // The access token must agree with the JSON around it: its user id with the user, and its expiry
  // with expires_at.
  auto claims = svc_->verifier().verify(session["access_token"].get<std::string>());
  ASSERT_TRUE(claims.ok());
  EXPECT_EQ(claims->user_id, user["id"]);
  EXPECT_EQ(claims->exp, session["expires_at"]);

  auto me = call("GET", "/auth/v1/user", nullptr, session["access_token"]);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body, user);

  // Only the digest of the refresh token is stored, and the password only as Argon2id.
  auto stored = db_->read(
      [](store::connection& c) { return c.query("SELECT token_hash FROM refresh_tokens"); });
  ASSERT_TRUE(stored.ok());
  ASSERT_EQ(stored->data.size(), 1u);
  // Hashing the token the client received has to give the stored value, which shows that the token
  // itself is not in the table.
  EXPECT_EQ(std::get<std::string>(stored->data[0][0]),
            sha256_hex(session["refresh_token"].get<std::string>()));
  auto hash =
      db_->read([](store::connection& c) { return c.query("SELECT password_hash FROM users"); });
  // rfind with position 0 looks at the start of the text only, so a result of 0 means that it
  // begins with this prefix.
  EXPECT_EQ(std::get<std::string>(hash->data[0][0]).rfind("$argon2id$", 0), 0u);
}

TEST_F(AuthRoutesTest, SignUpRefusals) {
  // Sets up the duplicate for the first row below, which differs only in the case of its letters.
  ASSERT_EQ(sign_up("asha@example.org").status, 200);
  struct row {
    json body;
    int status;
    const char* message;
  };
  // Each row breaks one rule. The password "12345" is one character short of the minimum of six,
  // and 123456 is long enough but a number rather than a string.
  const row rows[] = {
      {{{"email", "ASHA@example.org"}, {"password", "another-pass"}},
       422,
       "User already registered"},
      {{{"email", "new@example.org"}, {"password", "12345"}},
       422,
       "Password should be at least 6 characters."},
      {{{"email", "not-an-address"}, {"password", "secret-pass"}},
       400,
       "Unable to validate email address: invalid format"},
      {{{"email", "new@example.org"}, {"password", 123456}}, 400, "\"password\" must be a string."},
      {{{"email", "new@example.org"}, {"password", "secret-pass"}, {"data", "x"}},
       400,
       "The user data must be an object."},
  };
  for (const auto& r : rows) {
    auto a = call("POST", "/auth/v1/signup", r.body);
    EXPECT_EQ(a.status, r.status) << r.body;
    EXPECT_EQ(a.body["message"], r.message) << r.body;
    EXPECT_TRUE(a.body.contains("code") && a.body.contains("details") && a.body.contains("hint"));
  }
  auto users =
      db_->read([](store::connection& c) { return c.query("SELECT count(*) FROM users"); });
  // Still the one account from the start, so none of the refused sign-ups left a user behind.
  EXPECT_EQ(std::get<std::int64_t>(users->data[0][0]), 1);
}

TEST_F(AuthRoutesTest, WrongPasswordAndUnknownAddressAnswerTheSame) {
  ASSERT_EQ(sign_up("asha@example.org").status, 200);
  auto good = sign_in("Asha@Example.org", "secret-pass");
  ASSERT_EQ(good.status, 200) << good.raw.body;
  EXPECT_EQ(good.body["user"]["email"], "asha@example.org");
  EXPECT_TRUE(svc_->verifier().verify(good.body["access_token"].get<std::string>()).ok());

  // Differs from the right password only in the case of its last letter: addresses ignore case,
  // passwords do not.
  auto wrong = sign_in("asha@example.org", "secret-pasS");
  auto unknown = sign_in("nobody@example.org", "secret-pass");
  auto malformed = sign_in("nobody", "secret-pass");
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.body["message"], "Invalid login credentials");
  // Whole bodies are compared, since any difference between a wrong password and an unknown
  // address would tell which addresses have accounts.
  EXPECT_EQ(unknown.raw.body, wrong.raw.body);
  EXPECT_EQ(malformed.raw.body, wrong.raw.body);
}

TEST_F(AuthRoutesTest, RefreshRotatesAndReuseEndsEverySession) {
  ASSERT_EQ(sign_up("asha@example.org").status, 200);
  auto first = sign_in("asha@example.org", "secret-pass");
  // A second, separate session of the same user; it never refreshes until the end, where it shows
  // how far the reuse reaches.
  auto other_device = sign_in("asha@example.org", "secret-pass");
  std::string r1 = first.body["refresh_token"];

  // Trades r1 for r2. From here r1 is spent.
  auto second = refresh(r1);
  ASSERT_EQ(second.status, 200) << second.raw.body;
  std::string r2 = second.body["refresh_token"];
  EXPECT_NE(r2, r1);
  EXPECT_EQ(second.body["user"]["email"], "asha@example.org");
  EXPECT_TRUE(svc_->verifier().verify(second.body["access_token"].get<std::string>()).ok());

  // The used token is presented again: refused, and the family it belongs to is ended.
  auto replay = refresh(r1);
  EXPECT_EQ(replay.status, 400);
  EXPECT_EQ(replay.body["message"], "Invalid Refresh Token: Already Used");
  // r2 was never used, yet it is refused, because the replay of r1 came first. The other device
  // falls as well, although its token does not descend from r1.
  EXPECT_EQ(refresh(r2).status, 400);
  EXPECT_EQ(refresh(other_device.body["refresh_token"]).status, 400);

  auto unknown = refresh("never-issued");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body["message"], "Invalid Refresh Token: Refresh Token Not Found");
  EXPECT_EQ(call("POST", "/auth/v1/token?grant_type=refresh_token", json::object()).status, 400);
}

TEST_F(AuthRoutesTest, ExpiredRefreshTokenIsRefused) {
  auto up = sign_up("asha@example.org");
  // The expiry is moved into the past by SQL. The token is otherwise new and unused, so its age is
  // the only ground for the refusal.
  ASSERT_TRUE(db_->write([](store::connection& c) {
                   return c.execute(
                       "UPDATE refresh_tokens SET expires_at = '2000-01-01T00:00:00.000Z'");
                 })
                  .ok());
  EXPECT_EQ(refresh(up.body["session"]["refresh_token"]).status, 400);
}

TEST_F(AuthRoutesTest, SignOutEndsRefreshTokens) {
  auto up = sign_up("asha@example.org");
  auto again = sign_in("asha@example.org", "secret-pass");
  std::string access = up.body["session"]["access_token"];

  EXPECT_EQ(call("POST", "/auth/v1/logout").status, 401);
  // Signed out with the sign-up session's token alone, yet the session from the later sign-in has
  // to end too.
  auto out = call("POST", "/auth/v1/logout", json::object(), access);
  EXPECT_EQ(out.status, 204) << out.raw.body;
  EXPECT_EQ(refresh(up.body["session"]["refresh_token"]).status, 400);
  EXPECT_EQ(refresh(again.body["refresh_token"]).status, 400);
  // Both access tokens are well within their hour and correctly signed, so the refusal shows that
  // ended sessions are checked beyond signature and expiry.
  for (const std::string& old : {access, again.body["access_token"].get<std::string>()}) {
    auto r = call("GET", "/auth/v1/user", nullptr, old);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.body["message"], "This session has ended. Sign in again.");
  }
  // The ending covers earlier sessions only: one begun right afterwards must work.
  auto back = sign_in("asha@example.org", "secret-pass");
  ASSERT_EQ(back.status, 200);
  EXPECT_EQ(call("GET", "/auth/v1/user", nullptr, back.body["access_token"]).status, 200);
}

TEST_F(AuthRoutesTest, PasswordChangeNeedsTheSession) {
  auto up = sign_up("asha@example.org");
  std::string access = up.body["session"]["access_token"];
  // Three refusals: no token, a password of five characters, and no password at all. None may
  // change anything, since the sign-in just below still uses the old password.
  EXPECT_EQ(call("PUT", "/auth/v1/user", {{"password", "brand-new-pass"}}).status, 401);
  EXPECT_EQ(call("PUT", "/auth/v1/user", {{"password", "short"}}, access).status, 422);
  EXPECT_EQ(call("PUT", "/auth/v1/user", json::object(), access).status, 400);

  auto elsewhere = sign_in("asha@example.org", "secret-pass", "10.0.0.2");
  auto changed = call("PUT", "/auth/v1/user", {{"password", "brand-new-pass"}}, access);
  ASSERT_EQ(changed.status, 200) << changed.raw.body;
  EXPECT_EQ(changed.body["email"], "asha@example.org");
  // Only the device that changed the password stays signed in.
  EXPECT_EQ(call("GET", "/auth/v1/user", nullptr, elsewhere.body["access_token"]).status, 401);
  EXPECT_EQ(refresh(elsewhere.body["refresh_token"]).status, 400);
  // Both halves of the changing session stay good, the access token as well as the refresh token.
  EXPECT_EQ(call("GET", "/auth/v1/user", nullptr, access).status, 200);
  EXPECT_EQ(refresh(up.body["session"]["refresh_token"]).status, 200);
  EXPECT_EQ(sign_in("asha@example.org", "secret-pass").status, 400);
  EXPECT_EQ(sign_in("asha@example.org", "brand-new-pass").status, 200);
}

TEST_F(AuthRoutesTest, BadAccessTokensAreRefused) {
  auto up = sign_up("asha@example.org");
  std::string access = up.body["session"]["access_token"];
  std::string tampered = access;
  // Flips the lowest bit of the fifth character after the first dot, which lies in the payload of
  // the token, so the signature no longer fits it.
  tampered[tampered.find('.') + 5] ^= 1;
  for (const std::string& bad : {std::string("nonsense"), tampered, access + "x"}) {
    auto r = call("GET", "/auth/v1/user", nullptr, bad);
    EXPECT_EQ(r.status, 401) << bad;
    // A bad token and a missing one are both 401 but carry different codes, so a client can tell
    // them apart.
    EXPECT_EQ(r.body["code"], "PGRST301");
  }
  auto none = call("GET", "/auth/v1/user");
  EXPECT_EQ(none.status, 401);
  EXPECT_EQ(none.body["code"], "42501");
}

TEST_F(AuthRoutesTest, ResetLinkSignsInAtTheAllowedAddress) {
  ASSERT_EQ(sign_up("asha@example.org").status, 200);
  std::string location = recover_and_follow("Asha@example.org", std::string(site) + "/login");
  ASSERT_EQ(location.rfind(std::string(site) + "/login#access_token=", 0), 0u) << location;
  auto f = fragment_of(location);
  // The session travels in the fragment, where every value is text, hence "3600" here against the
  // number 3600 in the sign-up answer.
  EXPECT_EQ(f["token_type"], "bearer");
  EXPECT_EQ(f["type"], "recovery");
  EXPECT_EQ(f["expires_in"], "3600");
  auto me = call("GET", "/auth/v1/user", nullptr, f["access_token"]);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["email"], "asha@example.org");
  EXPECT_EQ(std::to_string(svc_->verifier().verify(f["access_token"])->exp), f["expires_at"]);
  // The refresh token from the link must work too, so the reset gives a full session and not just
  // an hour's access.
  EXPECT_EQ(refresh(f["refresh_token"]).status, 200);

  auto mail = mails().back();
  EXPECT_NE(mail.find("To: asha@example.org\r\n"), std::string::npos);
  // The link works once; a second use lands on the login page with the refusal.
  auto again = call("GET", link_in(mail));
  EXPECT_EQ(again.status, 303);
  auto refused = fragment_of(std::string(again.raw.headers.get("Location").value_or("")));
  EXPECT_EQ(refused["error_code"], "otp_expired");
  // The refusal must not carry a session along with the error.
  EXPECT_EQ(refused.count("access_token"), 0u);
}

TEST_F(AuthRoutesTest, ResetLinkNeverLeavesTheSite) {
  ASSERT_EQ(sign_up("asha@example.org").status, 200);
  std::string location = recover_and_follow("asha@example.org", "https://evil.example/login");
  // A foreign address is not refused but replaced by the site itself, so # follows the site
  // directly, without /login.
  EXPECT_EQ(location.rfind(std::string(site) + "#access_token=", 0), 0u) << location;

  // A link edited to point elsewhere falls back as well.
  ASSERT_EQ(call("POST", "/auth/v1/recover", {{"email", "asha@example.org"}}).status, 200);
  std::string link = link_in(mails().back());
  // Cuts off the link's own redirect_to, if it has one, and puts a foreign address in its place.
  // The target must therefore be checked when the link is opened, not just when the mail is
  // requested.
  link = link.substr(0, link.find("&redirect_to=")) + "&redirect_to=https%3A%2F%2Fevil.example";
  auto v = call("GET", link);
  ASSERT_EQ(v.status, 303);
  EXPECT_EQ(
      std::string(v.raw.headers.get("Location").value_or("")).rfind(std::string(site) + "#", 0),
      0u);
}

TEST_F(AuthRoutesTest, RecoverAnswersTheSameForUnknownAddresses) {
  ASSERT_EQ(sign_up("asha@example.org").status, 200);
  auto known =
      call("POST", "/auth/v1/recover", {{"email", "asha@example.org"}, {"redirect_to", site}});
  auto unknown =
      call("POST", "/auth/v1/recover", {{"email", "nobody@example.org"}, {"redirect_to", site}});
  EXPECT_EQ(known.status, 200);
  EXPECT_EQ(unknown.status, known.status);
  EXPECT_EQ(unknown.raw.body, known.raw.body);
  // Two identical answers but a single mail: the unknown address got none, and the answer does not
  // let on.
  EXPECT_EQ(mails().size(), 1u);
  // A malformed address may be refused openly, as that says nothing about which accounts exist.
  EXPECT_EQ(call("POST", "/auth/v1/recover", {{"email", "bad"}}).status, 400);
}

TEST_F(AuthRoutesTest, ExpiredOrForgedResetLinksAreRefused) {
  ASSERT_EQ(sign_up("asha@example.org").status, 200);
  ASSERT_EQ(call("POST", "/auth/v1/recover", {{"email", "asha@example.org"}}).status, 200);
  std::string link = link_in(mails().back());
  ASSERT_TRUE(db_->write([](store::connection& c) {
                   return c.execute(
                       "UPDATE recovery_tokens SET expires_at = '2000-01-01T00:00:00.000Z'");
                 })
                  .ok());
  // Opened in a browser, every refusal is a redirect to the login page, never raw JSON.
  const std::pair<std::string, std::string> cases[] = {
      {link, "otp_expired"},
      {"/auth/v1/verify?token=forged&type=recovery", "otp_expired"},
      {"/auth/v1/verify?token=&type=recovery", "otp_expired"},
      {"/auth/v1/verify?token=forged&type=signup", "validation_failed"},
  };
  // An expired, an unknown and an empty token share one code, so the redirect does not tell which
  // it was. Only the unsupported type gets a code of its own.
  for (const auto& [path, code] : cases) {
    SCOPED_TRACE(path);
    auto v = call("GET", path);
    ASSERT_EQ(v.status, 303);
    std::string location(v.raw.headers.get("Location").value_or(""));
    EXPECT_EQ(location.rfind(std::string(site) + "/login#error=access_denied&", 0), 0u) << location;
    EXPECT_EQ(fragment_of(location)["error_code"], code);
  }
}

// Wrong passwords hold off those who send them: counted per account and client address, per
// client address across accounts, and per account across the addresses that never signed in to
// it; the member's right password from where they have signed in before always gets in.
TEST_F(AuthRoutesTest, FailedSignInsHoldOffTheirSendersNotTheMember) {
  // A from_sender of 0 is not a status: it means the step is skipped, because that row has no
  // strangers.
  struct row {
    const char* what;
    int strangers;      // addresses sending wrong passwords
    int each;           // wrong passwords from each
    int from_known;     // wrong passwords from the member's own address
    int from_sender;    // the right password then from the first stranger's address
    int from_known_ok;  // ... from the member's address
    int from_fresh;     // ... from an address nobody used
  };
  // In the second row ten wrong guesses shut out their own address (429) while the member and a
  // new address get in. In the third, 20 strangers with one guess each close the account to all
  // unfamiliar addresses, and the member's own stays open. In the fourth the member's address is
  // held off but a new one passes.
  const row rows[] = {
      {"one guess from each of ten addresses", 10, 1, 0, 200, 200, 200},
      {"ten guesses from one address", 1, 10, 0, 429, 200, 200},
      {"past the strangers' bound, one from each", kStrangersBound, 1, 0, 429, 200, 429},
      {"the member's own ten wrong ones", 0, 0, 10, 0, 429, 200},
  };
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string email = "member" + std::to_string(n++) + "@example.org";
    ASSERT_EQ(sign_up(email).status, 200);
    // A sign-in from the member's address makes it known.
    const std::string known = "10.1." + std::to_string(n) + ".1";
    ASSERT_EQ(sign_in(email, "secret-pass", known).status, 200);
    // Each of these must still get a plain 400; the hold shows from the next attempt on, when the
    // right password is sent.
    for (int a = 0; a < r.strangers; ++a)
      for (int i = 0; i < r.each; ++i)
        ASSERT_EQ(
            sign_in(email, "guess", "10.2." + std::to_string(n) + "." + std::to_string(a)).status,
            400);
    for (int i = 0; i < r.from_known; ++i) ASSERT_EQ(sign_in(email, "guess", known).status, 400);
    if (r.from_sender != 0) {
      auto sender = sign_in(email, "secret-pass", "10.2." + std::to_string(n) + ".0");
      EXPECT_EQ(sender.status, r.from_sender);
      // 15 minutes in the message and 900 seconds in the header are the same wait.
      if (sender.status == 429) {
        EXPECT_EQ(sender.body["message"], "Too many sign-in attempts. Try again in 15 minutes.");
        EXPECT_EQ(sender.raw.headers.get("Retry-After").value_or(""), "900");
      }
    }
    EXPECT_EQ(sign_in(email, "secret-pass", known).status, r.from_known_ok);
    EXPECT_EQ(sign_in(email, "secret-pass", "10.3." + std::to_string(n) + ".1").status,
              r.from_fresh);
  }
}

TEST_F(AuthRoutesTest, AClientGuessingManyAccountsIsRefusedForEachOfThem) {
  // One guess for each of 30 accounts, so no single account gathers enough wrong passwords; only
  // the count for the client address can grow.
  for (int i = 0; i < 30; ++i) {
    sign_in("user" + std::to_string(i) + "@example.org", "guess", "10.0.0.9");
  }
  ASSERT_EQ(sign_up("bina@example.org").status, 200);
  // This account has had no wrong guess at all, and the right password is refused because of where
  // it comes from. Another address gets in below.
  EXPECT_EQ(sign_in("bina@example.org", "secret-pass", "10.0.0.9").status, 429);
  EXPECT_EQ(sign_in("bina@example.org", "secret-pass", "10.0.0.10").status, 200);
}

// Sign-ups, sign-ins (right ones too) and refreshes, each counted per client address with the
// default limits: a front desk's morning passes, a crowd behind one address does not.
TEST_F(AuthRoutesTest, EachClientAddressHasLimitsOnSignUpsSignInsAndRefreshes) {
  auto sign_up_from = [&](const std::string& email, const std::string& client) {
    return call("POST", "/auth/v1/signup", {{"email", email}, {"password", "secret-pass"}}, "",
                client);
  };
  // Retry-After: when the window's first call leaves it, a few seconds of this test ago.
  const auto expect_refused = [](const answer& a, const std::string& message, int window_s) {
    EXPECT_EQ(a.status, 429) << a.raw.body;
    EXPECT_EQ(a.body.value("code", ""), "over_request_rate_limit");
    EXPECT_EQ(a.body.value("message", ""), message);
    // A missing header counts as 0 and fails the lower bound. For a window of 3600 the accepted
    // waits are 3541 to 3600 seconds, which leaves the test up to a minute to run.
    const int retry = std::stoi(std::string(a.raw.headers.get("Retry-After").value_or("0")));
    EXPECT_LE(retry, window_s);
    EXPECT_GT(retry, window_s - 60);
  };

  // A dozen staff signing in from the desk within a minute, and again: all pass.
  for (int i = 0; i < 12; ++i)
    ASSERT_EQ(sign_up_from("staff" + std::to_string(i) + "@clinic.test", "10.1.0.1").status, 200)
        << i;
  // Two rounds of 12 make 24 sign-ins, the count that the loop further down carries on from.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(
          sign_in("staff" + std::to_string(i) + "@clinic.test", "secret-pass", "10.1.0.1").status,
          200)
          << round << " " << i;

  // Twenty accounts an hour from one address; the next waits for the first to leave it.
  for (int i = 12; i < 20; ++i)
    ASSERT_EQ(sign_up_from("staff" + std::to_string(i) + "@clinic.test", "10.1.0.1").status, 200)
        << i;
  expect_refused(sign_up_from("one-more@clinic.test", "10.1.0.1"),
                 "Too many accounts made from this network. Try again in 60 minutes.", 3600);
  // The same email is accepted here, so the refused attempt had not created the account.
  EXPECT_EQ(sign_up_from("one-more@clinic.test", "10.1.0.2").status, 200) << "another address";

  // Forty sign-ins in ten minutes, wrong or right.
  for (int i = 24; i < 39; ++i)
    EXPECT_EQ(sign_in("staff0@clinic.test", "secret-pass", "10.1.0.1").status, 200) << i;
  // 24 and 15 sign-ins make 39, so this wrong one is the fortieth and still gets its ordinary 400.
  // The next is the forty-first and is refused although its password is right.
  EXPECT_EQ(sign_in("staff1@clinic.test", "wrong-pass", "10.1.0.1").status, 400);
  expect_refused(sign_in("staff0@clinic.test", "secret-pass", "10.1.0.1"),
                 "Too many sign-ins from this network. Try again in 10 minutes.", 600);

  // A hundred and twenty refreshes in ten minutes.
  auto session = sign_in("staff2@clinic.test", "secret-pass", "10.1.0.3");
  ASSERT_EQ(session.status, 200);
  std::string token = session.body["refresh_token"];
  for (int i = 0; i < 120; ++i) {
    auto r = call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token}}, "",
                  "10.1.0.3");
    ASSERT_EQ(r.status, 200) << i << r.raw.body;
    // Each refresh spends the token it was given, so the next round must send the new one; an old
    // token would count as reuse and end the session.
    token = r.body["refresh_token"];
  }
  // The refusal must not spend the token: the same one is sent again once the window has passed,
  // and has to work.
  auto over = call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token}},
                   "", "10.1.0.3");
  expect_refused(over, "Too many session refreshes from this network. Try again in 10 minutes.",
                 600);

  // Each window ends on its own: sign-ins and refreshes after ten minutes, sign-ups an hour.
  clock_ahead_ms_ = 10 * 60 * 1000;
  EXPECT_EQ(sign_in("staff0@clinic.test", "secret-pass", "10.1.0.1").status, 200);
  EXPECT_EQ(call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token}}, "",
                 "10.1.0.3")
                .status,
            200);
  // Ten of the sixty minutes have gone by, so the wait is 3600 - 600 = 3000 seconds, told as 50
  // minutes.
  expect_refused(sign_up_from("later@clinic.test", "10.1.0.1"),
                 "Too many accounts made from this network. Try again in 50 minutes.", 3000);
  // The offset counts from the real clock and is not added to the earlier one: the service is now
  // an hour ahead, not seventy minutes.
  clock_ahead_ms_ = 60 * 60 * 1000;
  EXPECT_EQ(sign_up_from("later@clinic.test", "10.1.0.1").status, 200);
}

TEST_F(AuthRoutesTest, MalformedRequests) {
  // The body is kept as raw text because call() takes a JSON value and could not send "{not json".
  // The requests are therefore built by hand below.
  struct row {
    const char* method;
    const char* target;
    const char* body;
    int status;
  };
  // A known path with the wrong method gives 405, an unknown path 404. A missing grant_type is
  // refused just like an unknown one.
  const row rows[] = {
      {"POST", "/auth/v1/signup", "{not json", 400},
      {"POST", "/auth/v1/signup", "[1]", 400},
      {"POST", "/auth/v1/token?grant_type=magic", "{}", 400},
      {"POST", "/auth/v1/token", "{}", 400},
      {"GET", "/auth/v1/signup", "", 405},
      {"DELETE", "/auth/v1/user", "", 405},
      {"GET", "/auth/v1/nothing", "", 404},
  };
  for (const auto& r : rows) {
    http::request req;
    req.method = r.method;
    std::string target = r.target;
    auto q = target.find('?');
    req.path = req.raw_path = target.substr(0, q);
    req.query = q == std::string::npos ? "" : target.substr(q + 1);
    req.body = r.body;
    auto a = router_.dispatch(req);
    EXPECT_EQ(a.status, r.status) << r.method << " " << r.target << " " << r.body;
    auto j = json::parse(a.body, nullptr, false);
    // Refusals by the router must be JSON objects with a message too, so a client can read them
    // all in the same way.
    EXPECT_TRUE(j.is_object() && j.contains("message")) << a.body;
  }
}

}  // namespace
}  // namespace veltrano::auth
