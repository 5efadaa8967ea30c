/*
 * Decides whether a bearer's token is accepted, and for whom. verify() looks in a per-thread cache
 * first; on a miss verify_at() does the full check of shape, signature, claims and expiry, and the
 * result is tested against the session cutoffs before it is cached. A cached token is tested
 * against the cutoffs again only when their generation has moved, so refresh() has to come before
 * generation() is read.
 */
#include "auth/token_verifier.h"

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "auth/base64url.h"
#include "auth/crypto.h"
#include "auth/session_cutoffs.h"
#include "core/bounded_json.h"

namespace veltrano::auth {
namespace {

// Our tokens are a few hundred bytes; anything far larger is not one of them.
constexpr size_t max_token_size = 8192;

core::error invalid() {
  return {401, "PGRST301", "Invalid token"};
}

std::optional<nlohmann::json> decode_object(std::string_view part) {
  auto bytes = base64url_decode(part);
  if (!bytes) return std::nullopt;
  auto j = core::parse_json_or_discarded(*bytes);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// is_transparent, with std::equal_to<>, lets find() take the string_view of a request without
// first building a std::string.
struct token_hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};

struct accepted_token {
  std::uint64_t verifier;
  claims who;
  std::uint64_t cutoffs_seen;  // the cutoffs' generation the token was last checked against
};

core::error session_ended() {
  return {401, "PGRST301", "This session has ended. Sign in again."};
}

// Tokens this thread accepted; emptied when full (a flood of distinct tokens).
constexpr std::size_t max_cached_tokens = 4096;
// Being thread_local, the map needs no lock, but verifiers on one thread share it, so an entry
// counts only for the verifier whose id it carries.
thread_local std::unordered_map<std::string, accepted_token, token_hash, std::equal_to<>>
    accepted_tokens;

// Ids start at 1 and are not reused, so a new verifier cannot match entries left by a destroyed
// one, as it could if its address were the key.
std::uint64_t next_verifier_id() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

token_verifier::token_verifier(std::string secret, session_cutoffs* cutoffs)
    : secret_(std::move(secret)), id_(next_verifier_id()), cutoffs_(cutoffs) {}

void token_verifier::sessions_ended(std::string_view user_id, const session_cutoff& cutoff) const {
  if (cutoffs_ != nullptr) cutoffs_->note(user_id, cutoff);
}

std::int64_t token_verifier::now_ms() const {
  if (cutoffs_ != nullptr) return cutoffs_->now_ms();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::uint64_t token_verifier::cutoffs_generation() const {
  if (cutoffs_ == nullptr) return 0;
  cutoffs_->refresh(cutoffs_->now_ms());
  return cutoffs_->generation();
}

core::status token_verifier::check_session(const claims& c) const {
  if (cutoffs_ != nullptr && cutoffs_->ends(c)) return session_ended();
  return core::ok_v;
}

core::result<claims> token_verifier::verify(std::string_view jwt) const {
  const std::int64_t now_ms = this->now_ms();
  const std::int64_t now = now_ms / 1000;
  std::uint64_t generation = 0;
  if (cutoffs_ != nullptr) {
    // The generation is read before the token is checked. If an end is noted in between, the entry
    // keeps the older number and is checked again next time.
    cutoffs_->refresh(now_ms);
    generation = cutoffs_->generation();
  }
  if (auto it = accepted_tokens.find(jwt); it != accepted_tokens.end()) {
    accepted_token& seen = it->second;
    if (seen.verifier == id_ && seen.who.exp > now) {
      if (seen.cutoffs_seen == generation) return seen.who;
      // cutoffs_ is not null here: without cutoffs both generations are 0 and the line above has
      // returned.
      if (!cutoffs_->ends(seen.who)) {
        seen.cutoffs_seen = generation;
        return seen.who;
      }
      accepted_tokens.erase(it);
      return session_ended();
    }
    // The entry has expired or belongs to another verifier; the full check below gives the answer,
    // such as "JWT expired".
    accepted_tokens.erase(it);
  }
  auto c = verify_at(jwt, now);
  if (c.ok()) {
    if (auto open = check_session(*c); !open) return std::move(open).err();
    // Emptying before the insert keeps each thread's map at 4096 entries or fewer; dropped tokens
    // only cost a full check again.
    if (accepted_tokens.size() >= max_cached_tokens) accepted_tokens.clear();
    accepted_tokens.insert_or_assign(std::string(jwt), accepted_token{id_, *c, generation});
  }
  return c;
}

core::result<claims> token_verifier::verify_at(std::string_view jwt, std::int64_t now) const {
  if (jwt.size() > max_token_size) return invalid();
  auto dot1 = jwt.find('.');
  if (dot1 == std::string_view::npos) return invalid();
  auto dot2 = jwt.find('.', dot1 + 1);
  // Exactly two dots are allowed: "a.b" and "a.b.c.d" are both refused.
  if (dot2 == std::string_view::npos || jwt.find('.', dot2 + 1) != std::string_view::npos) {
    return invalid();
  }
  auto header = decode_object(jwt.substr(0, dot1));
  if (!header) return invalid();
  // The algorithm is fixed here, never taken from the token beyond checking it.
  auto alg = header->find("alg");
  if (alg == header->end() || !alg->is_string() || *alg != "HS256") return invalid();

  auto signature = base64url_decode(jwt.substr(dot2 + 1));
  if (!signature) return invalid();
  // The signature covers the encoded text as received, header and payload with their dot, so
  // nothing is re-encoded. The payload is not parsed until it matches.
  std::string expected = hmac_sha256(secret_, jwt.substr(0, dot2));
  if (!constant_time_equal(*signature, expected)) return invalid();

  auto payload = decode_object(jwt.substr(dot1 + 1, dot2 - dot1 - 1));
  if (!payload) return invalid();
  auto sub = payload->find("sub");
  auto email = payload->find("email");
  auto exp = payload->find("exp");
  auto role = payload->find("role");
  if (sub == payload->end() || !sub->is_string() || sub->get<std::string>().empty()) {
    return invalid();
  }
  if (email == payload->end() || !email->is_string()) return invalid();
  if (exp == payload->end() || !exp->is_number_integer()) return invalid();
  if (role == payload->end() || *role != "authenticated") return invalid();
  claims c{sub->get<std::string>(), email->get<std::string>(), exp->get<std::int64_t>()};
  // The millisecond claim wins because iat holds whole seconds: an iat of 1700000000 becomes
  // 1700000000000, losing any fraction. With neither claim, issued_ms stays 0.
  if (auto ms = payload->find("iat_ms"); ms != payload->end() && ms->is_number_integer()) {
    c.issued_ms = ms->get<std::int64_t>();
  } else if (auto iat = payload->find("iat"); iat != payload->end() && iat->is_number_integer()) {
    c.issued_ms = iat->get<std::int64_t>() * 1000;
  }
  if (auto sid = payload->find("sid"); sid != payload->end() && sid->is_string())
    c.session = sid->get<std::string>();
  // Tested last, so only a correctly signed, complete token is told it expired. exp itself is
  // already too late: with exp 1000, a token passes at 999 and fails at 1000.
  if (c.exp <= now) return core::error{401, "PGRST301", "JWT expired"};
  return c;
}

}  // namespace veltrano::auth
