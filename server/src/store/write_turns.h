#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace veltrano::store {

// The writes waiting for the writer, queued by owner (core::work_owner) and taken in turns by
// the writer's time: the owner whose writes have used it least goes next, first come first
// served within an owner, and between owners level on use the one whose write came first. A
// name orders nothing: an owner chooses its own (a clinic its id).
//
// An owner with nothing waiting starts level with the owner served last, so it goes next but
// banks no credit for the time it sent nothing. Its use is remembered after its queue empties,
// until the others' use has caught up with it: an owner sending one write at a time is charged
// as one sending a burst is. Either way, an owner's write waits for at most one write of each
// other owner. Not thread-safe: the database holds its lock around it.
template <class Job>
class write_turns {
 public:
  void push(const std::string& owner, Job* job) {
    auto [it, fresh] = owners_.try_emplace(owner);
    owner_state& o = it->second;
    if (fresh) {
      o.used = floor_;
    } else if (o.jobs.empty()) {
      remembered_.erase({o.used, owner});
      o.used = std::max(o.used, floor_);
    }
    if (o.jobs.empty()) {
      o.arrival = ++arrivals_;
      order_.emplace(key{o.used, o.arrival}, owner);
    }
    o.jobs.push_back(job);
    ++size_;
  }

  // The next write; nullptr when none waits.
  Job* pop() {
    if (order_.empty()) return nullptr;
    auto first = order_.begin();
    const std::string owner = std::move(first->second);
    floor_ = std::max(floor_, first->first.first);
    order_.erase(first);
    owner_state& o = owners_.find(owner)->second;
    Job* job = o.jobs.front();
    o.jobs.pop_front();
    --size_;
    // Before this owner joins them: its use is yet to be charged.
    forget_caught_up();
    // A step past the floor at once: an owner arriving while this write runs goes first.
    o.used = floor_ + 1;
    if (o.jobs.empty()) {
      remembered_.emplace(o.used, owner);
    } else {
      o.arrival = ++arrivals_;
      order_.emplace(key{o.used, o.arrival}, owner);
    }
    return job;
  }

  // Counts `spent` of the writer's time against `owner`.
  void charge(const std::string& owner, std::chrono::nanoseconds spent) {
    auto it = owners_.find(owner);
    if (it == owners_.end()) return;
    owner_state& o = it->second;
    const std::int64_t was = o.used;
    o.used += std::max<std::int64_t>(spent.count(), 0);
    if (o.jobs.empty()) {
      remembered_.erase({was, owner});
      remembered_.emplace(o.used, owner);
    } else {
      auto node = order_.extract(key{was, o.arrival});
      node.key() = key{o.used, o.arrival};
      order_.insert(std::move(node));
    }
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // The owners known: those with writes waiting and those whose use is still remembered.
  std::size_t owners() const { return owners_.size(); }

  // At most this many owners with nothing waiting are remembered (and the one served last);
  // past it the one nearest the floor, whose use would count for least, is forgotten first.
  static constexpr std::size_t most_remembered = 4096;

 private:
  // Use, then arrival: unique, as every arrival is.
  using key = std::pair<std::int64_t, std::uint64_t>;
  struct owner_state {
    std::int64_t used = 0;
    std::uint64_t arrival = 0;
    std::deque<Job*> jobs;
  };

  // An owner with nothing waiting whose use the floor has reached would start at the floor
  // anyway.
  void forget_caught_up() {
    while (!remembered_.empty() &&
           (remembered_.begin()->first <= floor_ || remembered_.size() > most_remembered)) {
      owners_.erase(remembered_.begin()->second);
      remembered_.erase(remembered_.begin());
    }
  }

  std::unordered_map<std::string, owner_state> owners_;
  // The owners with writes waiting, least used first, then first come.
  std::map<key, std::string> order_;
  // The owners with nothing waiting whose use is ahead of the floor.
  std::set<std::pair<std::int64_t, std::string>> remembered_;
  // The use of the owner served last.
  std::int64_t floor_ = 0;
  std::uint64_t arrivals_ = 0;
  std::size_t size_ = 0;
};

}  // namespace veltrano::store
