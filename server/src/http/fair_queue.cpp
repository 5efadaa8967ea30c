/*
 * Shares out pool time by running totals: each group, and each caller within it, has a `used`
 * count that grows by a job's cost when the job is taken, and the lowest count goes next. A job
 * passes through push, next and finished, or leaves early by cancel or drop_for. Each of these
 * steps keeps the group's counts, the part totals and where_ in agreement. Every job that next
 * hands out needs its finished call, or its running slot stays taken.
 */
#include "http/fair_queue.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace veltrano::http {
namespace {

// Every job counts at least this much: a group sending many near-free jobs still takes turns.
constexpr std::int64_t least_cost = 100;

// Charged to `used` only: a 30 microsecond job adds 100, a 5000 one adds 5000. The waiting costs
// keep the plain figure.
std::int64_t counted(std::chrono::microseconds cost) {
  return std::max<std::int64_t>(least_cost, cost.count());
}

}  // namespace

std::optional<fair_queue::job_id> fair_queue::push(const share& who, std::chrono::microseconds cost,
                                                   std::function<void()> run,
                                                   std::function<void()> refuse) {
  const part where = who.clinic   ? part::clinic
                     : slow(cost) ? part::address_slow
                                  : part::address_quick;
  // An address's slow and quick jobs are two groups, one in each part, bound together as one.
  const auto key_in = [&](part p) {
    // The suffixed key is also what job::group carries, so finished finds the right one of an
    // address's two groups.
    return p == part::clinic         ? who.group
           : p == part::address_slow ? who.group + "\nslow"
                                     : who.group + "\nquick";
  };
  std::string key = key_in(where);
  auto [g, fresh] = groups_.try_emplace(key);
  group_state& group = g->second;
  if (fresh) group.where = where;
  const bool by_address = where != part::clinic;
  std::size_t waiting = group.waiting;
  std::int64_t waiting_cost = group.waiting_cost;
  if (by_address) {
    auto other = groups_.find(
        key_in(where == part::address_slow ? part::address_quick : part::address_slow));
    if (other != groups_.end()) {
      waiting += other->second.waiting;
      waiting_cost += other->second.waiting_cost;
    }
  }
  // The time until this job would be done if the group's threads shared the backlog evenly. With 2
  // threads, 50 s waiting and a 12 s job it is 31 s, over a 30 s limit. A group with nothing
  // waiting skips this test, so one very long job can still get in.
  const auto ahead = (waiting_cost + cost.count()) /
                     static_cast<std::int64_t>(std::max<std::size_t>(1, limits_.group_threads));
  // drop_for stands last because it changes the queue: no other address loses a job to one that
  // its own group's bounds refuse anyway.
  if (waiting >= limits_.group_queue || (waiting > 0 && ahead > limits_.longest_wait.count()) ||
      (by_address && address_waiting_[index(where)] >= limits_.address_queue && !drop_for(group))) {
    // A refused newcomer leaves no empty group behind.
    if (fresh) groups_.erase(g);
    return std::nullopt;
  }
  // Taking the larger value means a group that still has jobs running keeps what it has already
  // been charged.
  if (group.waiting == 0) group.used = std::max(group.used, start_for(group));
  auto [c, new_caller] = group.callers.try_emplace(who.caller);
  if (new_caller) {
    // A caller new to the group goes next in it, with no credit over those already waiting.
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    for (const auto& [name, other] : group.callers)
      if (&other != &c->second) least = std::min(least, other.used);
    c->second.used = least == std::numeric_limits<std::int64_t>::max() ? 0 : least;
  }
  const job_id id = next_id_++;
  c->second.jobs.push_back({id, cost, std::move(run), std::move(refuse)});
  where_.emplace(id, std::make_pair(std::move(key), who.caller));
  ++group.waiting;
  group.waiting_cost += cost.count();
  ++waiting_;
  if (by_address) ++address_waiting_[index(where)];
  return id;
}

std::int64_t fair_queue::start_for(const group_state& idle) const {
  std::int64_t start = floor_;
  // If the last group served stood at 5000 and one of this kind waits at 3000, the start is 2999.
  // The one less matters because next settles a tie by map order.
  for (const auto& [name, other] : groups_)
    if (&other != &idle && other.waiting > 0 && other.where == idle.where)
      start = std::min(start, other.used - 1);
  return start;
}

std::vector<std::function<void()>> fair_queue::take_dropped() {
  return std::exchange(dropped_, {});
}

bool fair_queue::drop_for(const group_state& pusher) {
  group_state* largest = nullptr;
  for (auto& [name, group] : groups_)
    if (group.where == pusher.where && (largest == nullptr || group.waiting > largest->waiting))
      largest = &group;
  // Dropping from an address that would hold no more than the pusher only trades places.
  if (largest == nullptr || largest->waiting <= pusher.waiting + 1) return false;
  // Within that address, the caller with the most jobs waiting gives one up.
  auto c = std::max_element(
      largest->callers.begin(), largest->callers.end(),
      [](const auto& a, const auto& b) { return a.second.jobs.size() < b.second.jobs.size(); });
  // Its newest: the older ones have waited longer and are nearer their turn.
  entry e = std::move(c->second.jobs.back());
  c->second.jobs.pop_back();
  if (c->second.jobs.empty()) largest->callers.erase(c);
  // The group held at least two jobs, so it still has one and need not be erased.
  unqueue(*largest, e.cost);
  where_.erase(e.id);
  if (e.refuse) dropped_.push_back(std::move(e.refuse));
  return true;
}

// Subtracts the same plain cost that push added, so waiting_cost is back at zero when the last job
// leaves.
void fair_queue::unqueue(group_state& group, std::chrono::microseconds cost) {
  --group.waiting;
  group.waiting_cost -= cost.count();
  --waiting_;
  if (group.where != part::clinic) --address_waiting_[index(group.where)];
}

bool fair_queue::cancel(job_id id) {
  auto w = where_.find(id);
  // next and drop_for remove a job's where_ entry, so an id found here is certain to be still
  // queued.
  if (w == where_.end()) return false;
  auto g = groups_.find(w->second.first);
  auto& callers = g->second.callers;
  auto c = callers.find(w->second.second);
  auto& jobs = c->second.jobs;
  auto e = std::find_if(jobs.begin(), jobs.end(), [&](const entry& j) { return j.id == id; });
  unqueue(g->second, e->cost);
  jobs.erase(e);
  if (jobs.empty()) callers.erase(c);
  where_.erase(w);
  // A group with jobs running must stay, since finished lowers its counts. A cancelled job was
  // never charged to `used`.
  if (g->second.waiting == 0 && g->second.running == 0) groups_.erase(g);
  return true;
}

std::optional<fair_queue::job> fair_queue::next() {
  group_state* best = nullptr;
  const std::string* best_name = nullptr;
  std::map<std::string, caller_queue>::iterator c;
  for (auto& [name, group] : groups_) {
    if (group.waiting == 0 || (best != nullptr && group.used >= best->used)) continue;
    if (group.where != part::clinic &&
        address_running_[index(group.where)] >= limits_.address_threads)
      continue;
    auto first = std::min_element(
        group.callers.begin(), group.callers.end(),
        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    // Only the job of the caller whose turn it is counts. If that one is slow and the group is at
    // its limit, the whole group is passed over.
    if (slow(first->second.jobs.front().cost) && group.slow_running >= limits_.group_threads)
      continue;
    best = &group;
    best_name = &name;
    c = first;
  }
  if (best == nullptr) return std::nullopt;
  entry e = std::move(c->second.jobs.front());
  c->second.jobs.pop_front();
  const std::int64_t cost = counted(e.cost);
  c->second.used += cost;
  // The caller's count goes with its last waiting job; when it sends again, push starts it level
  // with the least-used caller waiting.
  if (c->second.jobs.empty()) best->callers.erase(c);
  // Taken before the charge, so a returning group starts where this one stood when picked. The
  // maximum stops the floor falling when start_for placed a group below it.
  floor_ = std::max(floor_, best->used);
  best->used += cost;
  unqueue(*best, e.cost);
  ++best->running;
  if (slow(e.cost)) ++best->slow_running;
  if (best->where != part::clinic) ++address_running_[index(best->where)];
  where_.erase(e.id);
  return job{e.id, *best_name, e.cost, std::move(e.run)};
}

// `done` must carry the cost next gave it, as that decides whether a slow slot is freed.
void fair_queue::finished(const job& done) {
  auto g = groups_.find(done.group);
  if (g == groups_.end()) return;
  if (slow(done.cost)) --g->second.slow_running;
  if (g->second.where != part::clinic) --address_running_[index(g->second.where)];
  if (--g->second.running == 0 && g->second.waiting == 0) groups_.erase(g);
}

bool fair_queue::slow(std::chrono::microseconds cost) const {
  return cost >= limits_.slow_from;
}

}  // namespace veltrano::http
