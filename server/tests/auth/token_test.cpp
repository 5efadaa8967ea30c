/*
 * Checks the strict base64url codec and the HS256 token path from signer to verifier. Tokens come
 * from token_signer or from make(), which signs whatever header and payload it is given. Tests
 * that call verify_at() pass the fixed `now`, so their expiry results do not depend on the day
 * they run. verify() takes no time, so its test builds tokens around the system clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "auth/base64url.h"
#include "auth/crypto.h"
#include "auth/test_secret.h"
#include "auth/token_signer.h"
#include "auth/token_verifier.h"

namespace veltrano::auth {
namespace {

constexpr std::int64_t now = 1700000000;

TEST(Base64url, RoundTripsEveryLength) {
  // The string is tested before it grows, so lengths 0 to 39 are covered, and with them each
  // remainder that 3-byte groups can leave. The bytes wrap past 255 (250, 31, 68, ...), so high
  // and low values both occur.
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    auto back = base64url_decode(base64url_encode(bytes));
    ASSERT_TRUE(back.has_value()) << i;
    EXPECT_EQ(*back, bytes);
    bytes += static_cast<char>(i * 37 + 250);
  }
}

// Plus and slash belong to the standard base64 alphabet, the equals sign is padding, and a lone
// character holds 6 bits, too few for a byte.
TEST(Base64url, RefusesWhatIsNotStrictBase64url) {
  for (const char* bad : {"ab+c", "ab/c", "abc=", "a", "ab c", "AB"}) {
    // "AB" carries non-zero leftover bits, so it is not the encoding of any byte string.
    EXPECT_FALSE(base64url_decode(bad).has_value()) << bad;
  }
}

// A token made by hand, so each part can be broken on its own.
std::string make(const nlohmann::json& header, const nlohmann::json& payload,
                 const std::string& key) {
  // The MAC covers the encoded text with its dot, not the JSON, so a part swapped after signing no
  // longer matches the signature.
  std::string input = base64url_encode(header.dump()) + "." + base64url_encode(payload.dump());
  return input + "." + base64url_encode(hmac_sha256(key, input));
}

nlohmann::json good_payload() {
  return {{"sub", "5f0c1d2e-0000-4000-8000-000000000001"},
          {"email", "a@example.org"},
          {"role", "authenticated"},
          {"iat", now - 10},
          {"exp", now + 3600}};
}

const nlohmann::json hs256 = {{"alg", "HS256"}, {"typ", "JWT"}};

TEST(TokenVerifier, AcceptsWhatTheSignerMakes) {
  token_signer signer(test_secret);
  std::string jwt =
      signer.sign({"5f0c1d2e-0000-4000-8000-000000000001", "a@example.org", now + 3600}, now);
  auto c = token_verifier(test_secret).verify_at(jwt, now);
  ASSERT_TRUE(c.ok()) << c.err().message;
  EXPECT_EQ(c->user_id, "5f0c1d2e-0000-4000-8000-000000000001");
  EXPECT_EQ(c->email, "a@example.org");
  EXPECT_EQ(c->exp, now + 3600);
  // The payload lies between the first and the last dot: in aa.bbb.cc they stand at 2 and 6, so
  // the cut starts at 3 and takes 3 characters. The role was not handed to sign(), so finding it
  // here shows that the signer adds it.
  auto payload = nlohmann::json::parse(
      *base64url_decode(jwt.substr(jwt.find('.') + 1, jwt.rfind('.') - jwt.find('.') - 1)));
  EXPECT_EQ(payload["role"], "authenticated");
  EXPECT_EQ(payload["iat"], now);
}

TEST(TokenVerifier, RefusesEveryBadToken) {
  const std::string good = make(hs256, good_payload(), test_secret);
  const std::string header_b64 = good.substr(0, good.find('.'));
  const std::string signature = good.substr(good.rfind('.') + 1);
  auto payload_with = [](const char* key, nlohmann::json v) {
    auto p = good_payload();
    // A discarded value is the marker for "erase this key"; a JSON null would be stored as a value
    // instead.
    if (v.is_discarded()) {
      p.erase(key);
    } else {
      p[key] = v;
    }
    return p;
  };
  const nlohmann::json removed = nlohmann::json::value_t::discarded;
  nlohmann::json tampered = good_payload();
  tampered["sub"] = "someone-else";
  std::string unsigned_input = base64url_encode(nlohmann::json{{"alg", "none"}}.dump()) + "." +
                               base64url_encode(good_payload().dump());

  struct row {
    const char* name;
    std::string jwt;
    const char* message;
  };
  // Most rows are signed with the right secret, so the refusal has to come from the part named.
  // The text exp lies far in the future and would pass if it were read as a number. A token whose
  // exp equals `now` is already expired.
  const row rows[] = {
      {"empty", "", "Invalid token"},
      {"two parts", header_b64 + ".abc", "Invalid token"},
      {"four parts", good + ".x", "Invalid token"},
      {"header not base64url", "!!!" + good.substr(good.find('.')), "Invalid token"},
      {"header not JSON", base64url_encode("{nope") + good.substr(good.find('.')), "Invalid token"},
      {"payload not JSON",
       [&] {
         // The broken JSON gets a valid signature, so a signature check alone would let it
         // through.
         std::string in = header_b64 + "." + base64url_encode("[1,");
         return in + "." + base64url_encode(hmac_sha256(test_secret, in));
       }(),
       "Invalid token"},
      {"alg none, no signature", unsigned_input + ".", "Invalid token"},
      {"alg none, signed anyway",
       unsigned_input + "." + base64url_encode(hmac_sha256(test_secret, unsigned_input)),
       "Invalid token"},
      {"alg HS512", make({{"alg", "HS512"}}, good_payload(), test_secret), "Invalid token"},
      {"alg missing", make({{"typ", "JWT"}}, good_payload(), test_secret), "Invalid token"},
      {"wrong secret", make(hs256, good_payload(), "another-secret"), "Invalid token"},
      {"tampered payload", header_b64 + "." + base64url_encode(tampered.dump()) + "." + signature,
       "Invalid token"},
      {"signature cut short", good.substr(0, good.size() - 4), "Invalid token"},
      {"no sub", make(hs256, payload_with("sub", removed), test_secret), "Invalid token"},
      {"exp as text", make(hs256, payload_with("exp", "9999999999"), test_secret), "Invalid token"},
      {"other role", make(hs256, payload_with("role", "service_role"), test_secret),
       "Invalid token"},
      {"expired", make(hs256, payload_with("exp", now - 1), test_secret), "JWT expired"},
      {"expires this second", make(hs256, payload_with("exp", now), test_secret), "JWT expired"},
      {"huge", std::string(10000, 'a'), "Invalid token"},
  };
  token_verifier v(test_secret);
  for (const auto& r : rows) {
    auto c = v.verify_at(r.jwt, now);
    ASSERT_FALSE(c.ok()) << r.name;
    EXPECT_EQ(c.err().http_status, 401) << r.name;
    EXPECT_EQ(c.err().code, "PGRST301") << r.name;
    EXPECT_EQ(c.err().message, r.message) << r.name;
  }
  // The unbroken token still passes on the same verifier, which ties the refusals above to what
  // each row changed.
  EXPECT_TRUE(v.verify_at(good, now).ok());
}

// verify() keeps the claims of accepted tokens; what it keeps must never let through a token
// that checking it afresh would refuse.
TEST(TokenVerifier, RemembersOnlyWhatItsOwnSecretAccepted) {
  // The fixed `now` would be long expired by the system clock that verify() goes by.
  const std::int64_t wall = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
  const std::string jwt =
      token_signer(test_secret)
          .sign({"5f0c1d2e-0000-4000-8000-000000000001", "a@example.org", wall + 3600}, wall);
  token_verifier ours(test_secret);
  // The first pass checks the token; the second may be answered from what was kept and must give
  // the same claims.
  for (int i = 0; i < 2; ++i) {
    auto c = ours.verify(jwt);
    ASSERT_TRUE(c.ok()) << c.err().message;
    EXPECT_EQ(c->email, "a@example.org");
  }
  // A verifier with another secret must refuse the token even after `ours` has accepted it.
  auto other = token_verifier("another-secret-0123456789abcdef0123456789").verify(jwt);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.err().message, "Invalid token");
  EXPECT_TRUE(ours.verify(jwt).ok());
  EXPECT_FALSE(ours.verify(jwt + "x").ok());
  // Signed a minute ago and expired one second ago, so only its age is wrong.
  const std::string expired =
      token_signer(test_secret)
          .sign({"5f0c1d2e-0000-4000-8000-000000000001", "a@example.org", wall - 1}, wall - 60);
  auto late = ours.verify(expired);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.err().message, "JWT expired");
}

}  // namespace
}  // namespace veltrano::auth
