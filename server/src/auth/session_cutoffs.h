#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "auth/account_store.h"
#include "core/result.h"

namespace veltrano::auth {

struct claims;

// The accounts whose sessions were ended lately, as the access-token check needs them: a
// snapshot of the stored cutoffs of the last access lifetime (older ones can refuse no live
// token), read again once a period has passed or a writer announced a change. Reads of the
// snapshot take a lock; the token check reads it only when the generation moved, so a token
// seen before costs one atomic load.
class session_cutoffs {
 public:
  using loader = std::function<core::result<std::vector<std::pair<std::string, session_cutoff>>>(
      std::int64_t since_ms)>;
  using clock = std::function<std::int64_t()>;  // unix milliseconds

  session_cutoffs(loader load, clock now, std::chrono::milliseconds window,
                  std::chrono::milliseconds period = std::chrono::minutes(1));

  std::int64_t now_ms() const { return now_(); }
  // Reads the stored cutoffs again when a period has passed since the last read or a change
  // was announced; one caller reads at a time, the others go on with the snapshot they have.
  void refresh(std::int64_t now_ms);
  // The next refresh() reads the store; for writers, after their cutoff has committed.
  void changed() { stale_.store(true, std::memory_order_release); }
  // Moves whenever a read brings a cutoff the snapshot did not hold.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  // Whether the token was issued before its account's sessions were ended (or in that same
  // millisecond) and is not of the session that was kept.
  bool ends(const claims& c) const;

 private:
  using snapshot = std::unordered_map<std::string, session_cutoff>;

  loader load_;
  clock now_;
  std::chrono::milliseconds window_;
  std::chrono::milliseconds period_;
  std::atomic<bool> stale_{true};
  std::atomic<std::int64_t> next_read_ms_{0};
  std::atomic<std::uint64_t> generation_{0};
  std::mutex reading_;
  mutable std::mutex swap_;
  std::shared_ptr<const snapshot> current_ = std::make_shared<const snapshot>();
};

}  // namespace veltrano::auth
