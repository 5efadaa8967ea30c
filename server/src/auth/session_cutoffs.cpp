#include "auth/session_cutoffs.h"

#include "auth/token_verifier.h"
#include "core/log.h"

namespace veltrano::auth {

session_cutoffs::session_cutoffs(loader load, clock now, std::chrono::milliseconds window,
                                 std::chrono::milliseconds period)
    : load_(std::move(load)), now_(std::move(now)), window_(window), period_(period) {}

void session_cutoffs::refresh(std::int64_t now_ms) {
  if (now_ms < next_read_ms_.load(std::memory_order_relaxed) &&
      !stale_.load(std::memory_order_acquire))
    return;
  std::unique_lock<std::mutex> one_reader(reading_, std::try_to_lock);
  if (!one_reader.owns_lock()) return;
  // Taken before the read: a change announced while it runs makes the next call read again.
  stale_.store(false, std::memory_order_release);
  next_read_ms_.store(now_ms + period_.count(), std::memory_order_relaxed);
  auto rows = load_(now_ms - window_.count());
  if (!rows) {
    core::log_error("auth: session cutoffs not read: " + rows.err().message);
    return;
  }
  auto next = std::make_shared<snapshot>();
  bool grew = false;
  std::shared_ptr<const snapshot> before;
  {
    std::lock_guard<std::mutex> lock(swap_);
    before = current_;
  }
  for (auto& [user, cutoff] : *rows) {
    auto it = before->find(user);
    if (it == before->end() || !(it->second == cutoff)) grew = true;
    next->insert_or_assign(std::move(user), std::move(cutoff));
  }
  {
    std::lock_guard<std::mutex> lock(swap_);
    current_ = std::move(next);
  }
  if (grew) generation_.fetch_add(1, std::memory_order_acq_rel);
}

bool session_cutoffs::ends(const claims& c) const {
  std::shared_ptr<const snapshot> now;
  {
    std::lock_guard<std::mutex> lock(swap_);
    now = current_;
  }
  auto it = now->find(c.user_id);
  if (it == now->end() || c.issued_ms > it->second.after_ms) return false;
  return it->second.kept_session.empty() || it->second.kept_session != c.session;
}

}  // namespace veltrano::auth
