/*
 * Remembers until when each account's sessions were ended, fed by periodic database reads and by
 * note() for cutoffs made in this process. Both go through merge, which needs known_mutex_ held,
 * and the generation moves when something later was learned.
 */
#include "auth/session_cutoffs.h"

#include "auth/token_verifier.h"
#include "core/log.h"

namespace veltrano::auth {

session_cutoffs::session_cutoffs(loader load, clock now, std::chrono::milliseconds window,
                                 std::chrono::milliseconds period)
    : load_(std::move(load)), now_(std::move(now)), window_(window), period_(period) {}

bool session_cutoffs::merge(std::string user_id, const session_cutoff& cutoff) {
  auto [it, added] = known_.try_emplace(std::move(user_id), cutoff);
  if (added) return true;
  // An equal time changes nothing, so reading a known cutoff again does not move the generation.
  if (cutoff.after_ms <= it->second.after_ms) return false;
  it->second = cutoff;
  return true;
}

void session_cutoffs::read_again(std::int64_t now_ms) {
  std::unique_lock<std::mutex> one_reader(reading_, std::try_to_lock);
  if (!one_reader.owns_lock()) return;
  // Set before the read, so a failed one is also retried only after a full period.
  next_read_ms_.store(now_ms + period_.count(), std::memory_order_relaxed);
  const std::int64_t since = now_ms - window_.count();
  // A read may come from a snapshot older than a cutoff already noted: merging keeps the later.
  auto rows = load_(since);
  if (!rows) {
    core::log_error("auth: ended sessions not read: " + rows.err().message);
    return;
  }
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(known_mutex_);
    std::erase_if(known_, [&](const auto& entry) { return entry.second.after_ms < since; });
    for (auto& [user, cutoff] : *rows) more = merge(std::move(user), cutoff) || more;
  }
  if (more) generation_.fetch_add(1, std::memory_order_acq_rel);
}

void session_cutoffs::note(std::string_view user_id, const session_cutoff& cutoff) {
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(known_mutex_);
    more = merge(std::string(user_id), cutoff);
  }
  // Moved after the map is updated, so whoever sees the new generation finds the cutoff.
  if (more) generation_.fetch_add(1, std::memory_order_acq_rel);
}

bool session_cutoffs::ends(const claims& c) const {
  std::lock_guard<std::mutex> lock(known_mutex_);
  auto it = known_.find(c.user_id);
  // With a cutoff at 5000, a token issued at 5000 is ended and one from 5001 passes.
  if (it == known_.end() || c.issued_ms > it->second.after_ms) return false;
  return it->second.kept_session.empty() || it->second.kept_session != c.session;
}

}  // namespace veltrano::auth
