#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>

namespace veltrano::store {

// The owners (core::work_owner) whose writes ran long of late: longer than a commit group may
// stay open. Before one of their writes joins a group holding another owner's writes, that
// group commits, so no write's answer waits for a long write that ran after it. A long write
// marks its owner for five times as long as it took: a clinic looping slow writes stays marked
// between them, one write slowed by a busy machine splits few groups. Only the writer's thread
// uses it.
class slow_owners {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  // `bound`: how long a commit group may stay open.
  explicit slow_owners(std::chrono::nanoseconds bound) : bound_(bound) {}

  // A write of `owner` that ended `now` after `spent` of the writer's time.
  void note(const std::string& owner, std::chrono::nanoseconds spent, time_point now) {
    if (spent <= bound_) return;
    // Only marks still in force are kept: each took a long write to make.
    std::erase_if(until_, [&](const auto& mark) { return mark.second <= now; });
    time_point& until = until_[owner];
    until = std::max(until, now + spent * 5);
  }

  bool marked(const std::string& owner, time_point now) const {
    auto it = until_.find(owner);
    return it != until_.end() && it->second > now;
  }

 private:
  const std::chrono::nanoseconds bound_;
  std::unordered_map<std::string, time_point> until_;
};

}  // namespace veltrano::store
