#include "http/write_places.h"

namespace veltrano::http {

bool write_places::take(const std::string& group) {
  std::lock_guard lock(mutex_);
  std::size_t& held = held_[group];
  if (held >= per_group_) return false;
  ++held;
  return true;
}

void write_places::give(const std::string& group) {
  std::lock_guard lock(mutex_);
  auto it = held_.find(group);
  if (it == held_.end()) return;
  if (--it->second == 0) held_.erase(it);
}

}  // namespace veltrano::http
