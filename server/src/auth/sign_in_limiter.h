#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veltrano::auth {

// Counts failed password sign-ins, in memory, so that wrong passwords hold off those who send
// them rather than the member: per account and client address, per client address across
// accounts, and per account across every client address that has never signed in to it (a
// known one, where the member signs in, is never counted or refused by that last bound).
// Within `window` after a key's first failure: from failure number `slow_after` on, each
// further answer for it waits `delay_step` more (at most `max_delay`); at `block_after`
// failures the key is refused for `block_for`, after which counting starts afresh.
class sign_in_limiter {
 public:
  using clock = std::chrono::steady_clock;
  struct policy {
    int slow_after;
    int block_after;
    std::chrono::milliseconds delay_step;
    std::chrono::milliseconds max_delay;
    std::chrono::seconds window;
    std::chrono::seconds block_for;
  };
  // Per account and client address: slowed after 3 failures, refused after 10 for 15 minutes.
  static policy address_default();
  // Per client address (shared by everyone behind one router): slowed after 10, refused after 30.
  static policy client_default();
  // Per account across the addresses that never signed in to it: refused after 100 for 15
  // minutes, to those addresses only; each of them is already slowed by its own count.
  static policy strangers_default();

  struct decision {
    bool refused = false;
    std::chrono::seconds retry_after{0};  // when refused
  };

  sign_in_limiter(policy per_address, policy per_client, policy strangers,
                  std::function<clock::time_point()> now = clock::now);

  // Before checking a password: refused while a key of the sign-in is blocked. `known`: the
  // account has signed in from `client` before, and only its own count there applies.
  decision check(std::string_view email, std::string_view client, bool known);
  // After a wrong password or unknown address; answers how long to hold the answer.
  std::chrono::milliseconds record_failure(std::string_view email, std::string_view client,
                                           bool known);
  // After a right password: the account's count at this client address starts afresh (the
  // others do not, so one good sign-in clears neither a client's guesses at other accounts nor
  // strangers' guesses at this one).
  void record_success(std::string_view email, std::string_view client);

 private:
  struct entry {
    int failures = 0;
    clock::time_point first{};
    clock::time_point blocked_until{};
  };
  static constexpr std::size_t max_entries = 100000;

  decision check_one(const std::string& key, const policy& p, clock::time_point now);
  std::chrono::milliseconds fail_one(const std::string& key, const policy& p,
                                     clock::time_point now);
  void prune(clock::time_point now);

  policy address_;
  policy client_;
  policy strangers_;
  std::function<clock::time_point()> now_;
  std::mutex mutex_;
  std::unordered_map<std::string, entry> entries_;
};

}  // namespace veltrano::auth
