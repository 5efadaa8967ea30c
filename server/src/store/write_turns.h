#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace veltrano::store {

// The writes waiting for the writer, queued by owner (core::work_owner) and taken in turns by
// the writer's time: the owner whose writes have used it least goes next, first come first
// served within an owner. An owner with nothing waiting starts level with the owner served
// last, just ahead of it, so it goes next but banks no credit for the time it sent nothing:
// however long one owner's burst, another's write waits for one write of it at most. Not
// thread-safe: the database holds its lock around it.
template <class Job>
class write_turns {
 public:
  void push(const std::string& owner, Job* job) {
    auto [it, fresh] = owners_.try_emplace(owner);
    if (fresh) {
      it->second.used = floor_;
      order_.emplace(floor_, owner);
    }
    it->second.jobs.push_back(job);
    ++size_;
  }

  // The next write; nullptr when none waits.
  Job* pop() {
    if (order_.empty()) return nullptr;
    auto first = order_.begin();
    auto owner = owners_.find(first->second);
    Job* job = owner->second.jobs.front();
    owner->second.jobs.pop_front();
    --size_;
    floor_ = first->first;
    order_.erase(first);
    if (owner->second.jobs.empty()) {
      owners_.erase(owner);
    } else {
      // A step past the floor at once: an owner arriving while this write runs goes first.
      owner->second.used = floor_ + 1;
      order_.emplace(owner->second.used, owner->first);
    }
    return job;
  }

  // Counts `spent` of the writer's time against `owner`, if it still has writes waiting.
  void charge(const std::string& owner, std::chrono::nanoseconds spent) {
    auto it = owners_.find(owner);
    if (it == owners_.end()) return;
    order_.erase({it->second.used, owner});
    it->second.used += spent.count();
    order_.emplace(it->second.used, owner);
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

 private:
  struct owner_state {
    std::int64_t used = 0;
    std::deque<Job*> jobs;
  };
  std::map<std::string, owner_state> owners_;
  // The owners with writes waiting, least used first.
  std::set<std::pair<std::int64_t, std::string>> order_;
  // The use of the owner served last.
  std::int64_t floor_ = 0;
  std::size_t size_ = 0;
};

}  // namespace veltrano::store
