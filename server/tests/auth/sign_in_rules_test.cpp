/*
 * Covers the rules applied around a sign-in: email and password checks, password hashing, the
 * choice of redirect address, and the limiter that slows and then refuses repeated failures. The
 * limiter tests share a fixture with a hand-moved clock, so waits of many minutes take no real
 * time. In them, check reports whether an attempt is refused, while record_failure counts it and
 * returns the delay to impose.
 */
#include <gtest/gtest.h>

#include "auth/credentials.h"
#include "auth/password_hash.h"
#include "auth/redirect_target.h"
#include "auth/sign_in_limiter.h"

namespace veltrano::auth {
namespace {

using namespace std::chrono_literals;

TEST(Credentials, EmailIsTrimmedAndLowerCased) {
  auto e = normalize_email("  Dr.Rao@Clinic.Example  ");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(*e, "dr.rao@clinic.example");
}

TEST(Credentials, RefusesMalformedEmail) {
  // The cases cover missing parts, a doubled @, inner white space, empty domain labels, and the
  // display-name and list forms a mail header would allow. Each must give status 400, not just an
  // error.
  for (const char* bad : {"", "plain", "@example.org", "a@", "a@@b", "a b@example.org",
                          "a@example..org", "a@.example.org", "a\n@example.org",
                          "Name <a@example.org>", "a@example.org,b@example.org"}) {
    auto e = normalize_email(bad);
    ASSERT_FALSE(e.ok()) << bad;
    EXPECT_EQ(e.err().http_status, 400) << bad;
  }
}

TEST(Credentials, PasswordNeedsSixCharacters) {
  EXPECT_FALSE(check_new_password("12345").ok());
  EXPECT_EQ(check_new_password("").err().message, "Password should be at least 6 characters.");
  EXPECT_TRUE(check_new_password("123456").ok());
  // Five characters in eleven bytes are still five characters.
  EXPECT_FALSE(check_new_password("ééééé").ok());
}

TEST(PasswordHash, Argon2idVerifiesOnlyTheRightPassword) {
  auto h = hash_password("correct horse");
  ASSERT_TRUE(h.ok());
  // Searching backwards from position 0 can match only at the start, making this a prefix test. It
  // pins the cost settings written into the hash: 19456 KiB of memory, two passes and one lane.
  EXPECT_EQ(h->rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << *h;
  EXPECT_TRUE(verify_password(*h, "correct horse"));
  EXPECT_FALSE(verify_password(*h, "correct horse "));
  EXPECT_FALSE(verify_password("not a hash", "correct horse"));
  EXPECT_NE(*hash_password("correct horse"), *h);  // salted
}

TEST(RedirectTarget, OnlyTheSiteOriginAndPath) {
  struct row {
    const char* site;
    const char* requested;
    const char* expected;
  };
  // A request is returned in its own spelling, less any fragment, when scheme, host and port match
  // the site and its path lies under the site's path; otherwise the site itself is returned.
  // Scheme and host compare without regard to case, and port 443 equals no port for https. Paths
  // match by whole segments, so /app admits /app/login but not /application. Text before an @ is
  // not the host.
  const row rows[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/login", "http://127.0.0.1:8080/login"},
      {"http://127.0.0.1:8080/", "HTTP://127.0.0.1:8080/login?x=1#old",
       "HTTP://127.0.0.1:8080/login?x=1"},
      {"https://clinic.example", "https://clinic.example:443/login",
       "https://clinic.example:443/login"},
      {"https://clinic.example", "https://CLINIC.example/login", "https://CLINIC.example/login"},
      {"https://clinic.example", "", "https://clinic.example"},
      {"https://clinic.example", "https://evil.example/login", "https://clinic.example"},
      {"https://clinic.example", "https://clinic.example.evil.example/", "https://clinic.example"},
      {"https://clinic.example", "https://clinic.example@evil.example/", "https://clinic.example"},
      {"https://clinic.example", "http://clinic.example/login", "https://clinic.example"},
      {"https://clinic.example", "https://clinic.example:8443/login", "https://clinic.example"},
      {"https://clinic.example", "//evil.example/login", "https://clinic.example"},
      {"https://clinic.example", "/login", "https://clinic.example"},
      {"https://clinic.example", "javascript:alert(1)", "https://clinic.example"},
      {"https://clinic.example", "https://clinic.example\\@evil.example", "https://clinic.example"},
      {"https://clinic.example", "https://clinic.example/a b", "https://clinic.example"},
      {"https://clinic.example/app", "https://clinic.example/app/login",
       "https://clinic.example/app/login"},
      {"https://clinic.example/app", "https://clinic.example/application",
       "https://clinic.example/app"},
      {"https://clinic.example/app", "https://clinic.example/", "https://clinic.example/app"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(redirect_target(r.site, r.requested), r.expected) << r.site << " " << r.requested;
  }
}

class SignInLimiterTest : public ::testing::Test {
 protected:
  // Declared before limiter_, whose clock callback reads it; tests move time by adding to it.
  sign_in_limiter::clock::time_point now_{std::chrono::hours(1000)};
  sign_in_limiter limiter_{sign_in_limiter::address_default(), sign_in_limiter::client_default(),
                           sign_in_limiter::strangers_default(), [this] { return now_; }};
};

TEST_F(SignInLimiterTest, SlowsThenRefusesAnAccountAtOneAddressForAWhile) {
  std::vector<long> delays;
  for (int i = 0; i < 9; ++i) {
    ASSERT_FALSE(limiter_.check("a@x", "10.0.0.1", false).refused) << i;
    delays.push_back(static_cast<long>(limiter_.record_failure("a@x", "10.0.0.1", false).count()));
  }
  // The first two failures cost nothing, then each adds 500 ms up to a ceiling of 2000 ms: the
  // third gives 500, the fifth 1500, and the sixth onwards 2000.
  EXPECT_EQ(delays, (std::vector<long>{0, 0, 500, 1000, 1500, 2000, 2000, 2000, 2000}));
  limiter_.record_failure("a@x", "10.0.0.1", false);  // the tenth
  auto d = limiter_.check("a@x", "10.0.0.1", false);
  EXPECT_TRUE(d.refused);
  // The full period remains because the clock has not moved since the tenth failure.
  EXPECT_EQ(d.retry_after, 15min);
  // Only that sender: the account elsewhere, and other accounts there, are untouched.
  EXPECT_FALSE(limiter_.check("a@x", "10.0.0.2", false).refused);
  EXPECT_FALSE(limiter_.check("b@x", "10.0.0.1", false).refused);
  // Failures are counted per account and address together, so this is a first failure despite ten
  // elsewhere.
  EXPECT_EQ(limiter_.record_failure("a@x", "10.0.0.2", false), 0ms);

  now_ += 15min + 1s;
  EXPECT_FALSE(limiter_.check("a@x", "10.0.0.1", false).refused);
  EXPECT_EQ(limiter_.record_failure("a@x", "10.0.0.1", false), 0ms);  // counting starts afresh
}

TEST_F(SignInLimiterTest, RefusesAClientGuessingManyAccounts) {
  // Each failure names a different account, so no account's own count passes one; only the total
  // for the address can cause the refusal after the thirtieth.
  for (int i = 0; i < 30; ++i) {
    ASSERT_FALSE(limiter_.check("u" + std::to_string(i), "10.0.0.9", false).refused) << i;
    limiter_.record_failure("u" + std::to_string(i), "10.0.0.9", false);
  }
  EXPECT_TRUE(limiter_.check("fresh@x", "10.0.0.9", false).refused);
  EXPECT_FALSE(limiter_.check("fresh@x", "10.0.0.10", false).refused);
}

// A hundred addresses guessing one account, each below its own bound, are refused together;
// the member's own address never is, and its failures count toward no strangers' bound.
TEST_F(SignInLimiterTest, StrangersToAnAccountAreRefusedTogetherButNeverItsKnownAddress) {
  for (int i = 0; i < 99; ++i) limiter_.record_failure("a@x", "10.5.0." + std::to_string(i), false);
  // If these nine counted as strangers' failures, the total would be 108 and the next check would
  // already refuse.
  for (int i = 0; i < 9; ++i) limiter_.record_failure("a@x", "10.0.0.1", true);
  EXPECT_FALSE(limiter_.check("a@x", "10.6.0.1", false).refused) << "99 strangers' failures";
  limiter_.record_failure("a@x", "10.5.1.0", false);
  // One address has failed once and the other never has, showing that the bound belongs to the
  // account and not to the sender.
  for (const char* stranger : {"10.5.0.0", "10.6.0.1"}) {
    auto d = limiter_.check("a@x", stranger, false);
    EXPECT_TRUE(d.refused) << stranger;
    EXPECT_EQ(d.retry_after, 15min) << stranger;
  }
  EXPECT_FALSE(limiter_.check("a@x", "10.0.0.1", true).refused);
  EXPECT_FALSE(limiter_.check("b@x", "10.6.0.1", false).refused) << "another account";
  // A client at its own bound across accounts is still the member's known address.
  for (int i = 0; i < 30; ++i) limiter_.record_failure("u" + std::to_string(i), "10.0.0.3", false);
  // This address has no failures against a@x itself; its thirty on other accounts refuse it, and
  // only the known-address flag changes the answer below.
  EXPECT_TRUE(limiter_.check("a@x", "10.0.0.3", false).refused);
  EXPECT_FALSE(limiter_.check("a@x", "10.0.0.3", true).refused);
}

TEST_F(SignInLimiterTest, SuccessClearsTheAccountAtThatAddressAndOldFailuresLapse) {
  for (int i = 0; i < 5; ++i) limiter_.record_failure("a@x", "10.0.0.1", false);
  for (int i = 0; i < 5; ++i) limiter_.record_failure("a@x", "10.0.0.2", false);
  limiter_.record_success("a@x", "10.0.0.1");
  // Without the reset this would be the sixth failure and cost 2000 ms, as it does for the second
  // address.
  EXPECT_EQ(limiter_.record_failure("a@x", "10.0.0.1", false), 0ms);
  EXPECT_GT(limiter_.record_failure("a@x", "10.0.0.2", false), 0ms) << "another sender's count";

  for (int i = 0; i < 5; ++i) limiter_.record_failure("b@x", "10.0.0.3", false);
  // Five failures are below the refusal bound, so no refusal is running out here: the failures
  // themselves have aged past fifteen minutes, and the next one counts as the first.
  now_ += 16min;
  EXPECT_EQ(limiter_.record_failure("b@x", "10.0.0.3", false), 0ms);
}

}  // namespace
}  // namespace veltrano::auth
