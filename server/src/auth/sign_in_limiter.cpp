/*
 * Counts failed sign-ins under three keys: account with client address, client address alone, and
 * account alone for clients it does not know. A caller asks check() first and then reports the
 * outcome with record_failure() or record_success(). Failures first lengthen the delay and then
 * block the key for a while. All counts share one map under one mutex, and the key prefixes keep
 * them apart.
 */
#include "auth/sign_in_limiter.h"

#include <algorithm>
#include <vector>

namespace veltrano::auth {
namespace {

using namespace std::chrono_literals;

// The account and the client address together: an e-mail holds no newline.
std::string address_key(std::string_view email, std::string_view client) {
  return "a:" + std::string(email) + '\n' + std::string(client);
}
std::string strangers_key(std::string_view email) {
  return "s:" + std::string(email);
}
std::string client_key(std::string_view client) {
  return "c:" + std::string(client);
}

}  // namespace

sign_in_limiter::policy sign_in_limiter::address_default() {
  return {3, 10, 500ms, 2000ms, 15min, 15min};
}

sign_in_limiter::policy sign_in_limiter::client_default() {
  return {10, 30, 500ms, 2000ms, 15min, 15min};
}

sign_in_limiter::policy sign_in_limiter::strangers_default() {
  return {100, 100, 0ms, 0ms, 15min, 15min};
}

sign_in_limiter::sign_in_limiter(policy per_address, policy per_client, policy strangers,
                                 std::function<clock::time_point()> now)
    : address_(per_address), client_(per_client), strangers_(strangers), now_(std::move(now)) {}

sign_in_limiter::decision sign_in_limiter::check(std::string_view email, std::string_view client,
                                                 bool known) {
  std::lock_guard lock(mutex_);
  auto now = now_();
  decision out = check_one(address_key(email, client), address_, now);
  if (known) return out;
  // One refusal is enough, and the longest wait is reported, so a retry after it does not meet
  // another of these blocks.
  for (const decision d : {check_one(client_key(client), client_, now),
                           check_one(strangers_key(email), strangers_, now)}) {
    out.refused = out.refused || d.refused;
    out.retry_after = std::max(out.retry_after, d.retry_after);
  }
  return out;
}

std::chrono::milliseconds sign_in_limiter::record_failure(std::string_view email,
                                                          std::string_view client, bool known) {
  std::lock_guard lock(mutex_);
  auto now = now_();
  // Checked before up to three keys are added, so the map can briefly exceed the limit by two.
  if (entries_.size() >= max_entries) prune(now);
  auto a = fail_one(address_key(email, client), address_, now);
  auto c = fail_one(client_key(client), client_, now);
  // The strangers' count can block but adds nothing to the delay returned.
  if (!known) fail_one(strangers_key(email), strangers_, now);
  return std::max(a, c);
}

void sign_in_limiter::record_success(std::string_view email, std::string_view client) {
  std::lock_guard lock(mutex_);
  // The client-wide count stays: a right password for one account does not clear failures on
  // others.
  entries_.erase(address_key(email, client));
}

sign_in_limiter::decision sign_in_limiter::check_one(const std::string& key, const policy& p,
                                                     clock::time_point now) {
  decision d;
  auto it = entries_.find(key);
  if (it == entries_.end()) return d;
  entry& e = it->second;
  if (e.blocked_until > now) {
    d.refused = true;
    d.retry_after = std::chrono::ceil<std::chrono::seconds>(e.blocked_until - now);
    return d;
  }
  if (now - e.first > p.window) entries_.erase(it);
  return d;
}

std::chrono::milliseconds sign_in_limiter::fail_one(const std::string& key, const policy& p,
                                                    clock::time_point now) {
  entry& e = entries_[key];
  // Starts over when the window has passed or a block has run out, so the next failure counts as
  // the first and does not block again at once.
  if (e.failures == 0 || now - e.first > p.window ||
      (e.blocked_until != clock::time_point{} && e.blocked_until <= now)) {
    e = entry{0, now, {}};
  }
  ++e.failures;
  if (e.failures >= p.block_after) {
    // A failure recorded during a block, from an attempt checked before it began, pushes its end
    // further out.
    e.blocked_until = now + p.block_for;
    return p.max_delay;
  }
  if (e.failures < p.slow_after) return std::chrono::milliseconds(0);
  // With slow_after 3, a step of 500 ms and a maximum of 2000 ms, the third failure gives 500 ms,
  // the fourth 1000 ms, and the sixth and later ones 2000 ms.
  return std::min(p.max_delay, p.delay_step * (e.failures - p.slow_after + 1));
}

void sign_in_limiter::prune(clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    bool blocked = it->second.blocked_until > now;
    // An entry does not say which policy it belongs to, so the longest window applies to all.
    bool fresh =
        now - it->second.first <= std::max({address_.window, client_.window, strangers_.window});
    it = blocked || fresh ? std::next(it) : entries_.erase(it);
  }
  // Still full of live keys (a flood of distinct addresses): forget the oldest half rather
  // than grow without bound.
  if (entries_.size() >= max_entries) {
    std::vector<std::pair<clock::time_point, std::string>> order;
    order.reserve(entries_.size());
    for (auto& [k, e] : entries_) order.emplace_back(e.first, k);
    // Sorted by first failure, so the earliest go first, whether blocked or not.
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size() / 2; ++i) entries_.erase(order[i].second);
  }
}

}  // namespace veltrano::auth
