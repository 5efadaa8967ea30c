#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "auth/account_store.h"
#include "core/result.h"

namespace veltrano::auth {

struct claims;

// The accounts whose sessions were ended lately, as the access-token check needs them: the
// stored cutoffs of the last access lifetime (older ones can refuse no live token), read again
// once a period has passed, and the cutoffs this process makes, noted as they commit. The
// token check asks only when the generation moved since it last asked about a token, so a
// token seen before costs one atomic load.
class session_cutoffs {
 public:
  using loader = std::function<core::result<std::vector<std::pair<std::string, session_cutoff>>>(
      std::int64_t since_ms)>;
  using clock = std::function<std::int64_t()>;  // unix milliseconds

  session_cutoffs(loader load, clock now, std::chrono::milliseconds window,
                  std::chrono::milliseconds period = std::chrono::minutes(1));

  std::int64_t now_ms() const { return now_(); }
  // Reads the stored cutoffs again once a period has passed since the last read; one caller
  // reads at a time, the others go on with what is known.
  void refresh(std::int64_t now_ms) {
    if (now_ms >= next_read_ms_.load(std::memory_order_relaxed)) read_again(now_ms);
  }
  // A cutoff that has committed, known at once without waiting for the next read.
  void note(std::string_view user_id, const session_cutoff& cutoff);
  // Moves whenever a cutoff becomes known that refuses more than before.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  // Whether the token was issued before its account's sessions were ended (or in that same
  // millisecond) and is not of the session that was kept.
  bool ends(const claims& c) const;

 private:
  void read_again(std::int64_t now_ms);
  // Keeps the later of the known and the given cutoff; true when the given one was later.
  bool merge(std::string user_id, const session_cutoff& cutoff);

  loader load_;
  clock now_;
  std::chrono::milliseconds window_;
  std::chrono::milliseconds period_;
  std::atomic<std::int64_t> next_read_ms_{0};
  std::atomic<std::uint64_t> generation_{0};
  std::mutex reading_;
  mutable std::mutex known_mutex_;
  std::unordered_map<std::string, session_cutoff> known_;
};

}  // namespace veltrano::auth
