/*
 * Keeps a count per group and one overall count in step under a mutex, so each successful take
 * needs exactly one matching give.
 */
#include "http/write_places.h"

#include <algorithm>

namespace veltrano::http {

bool write_places::take(const std::string& group) {
  std::lock_guard lock(mutex_);
  auto [it, fresh] = held_.try_emplace(group, 0);
  const std::size_t held = it->second;
  // With a total of 64 the reserve is 16, so a group holding 4 needs more than 8 places free.
  const std::size_t kept = std::min(held, few) * reserve_ / few;
  if (held >= per_group_ || total_ - all_held_ <= kept) {
    if (fresh) held_.erase(it);
    return false;
  }
  ++it->second;
  ++all_held_;
  return true;
}

void write_places::give(const std::string& group) {
  std::lock_guard lock(mutex_);
  auto it = held_.find(group);
  if (it == held_.end()) return;
  --all_held_;
  if (--it->second == 0) held_.erase(it);
}

}  // namespace veltrano::http
