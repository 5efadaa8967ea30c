#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrano::http {

// Who a request's work counts against: its clinic (or, for a caller without one, its address)
// and, within it, the signed-in user or address that sent it.
struct share {
  std::string group;
  std::string caller;
  // A signed-in clinic's (or a clinic's public pages'): the groups without one (by address)
  // share a part of the pool between them, and the rest is the clinics' alone.
  bool clinic = false;
  // The thread time the work is expected to take where the request alone tells (a look-up, not
  // a password hash); zero when it does not.
  std::chrono::microseconds cost{0};
};

// The work waiting for the blocking pool, queued per group and taken in turn by cost: the group
// that has used the least pool time so far goes next, and within it the caller that has. A group
// runs at most `group_threads` slow jobs at once (those expected to take `slow_from` or more: a
// quick one frees its thread again before another group's job would wait long for it) and queues at
// most `group_queue` more, and no more than its threads would get through in `longest_wait` at the
// jobs' expected costs: one clinic's backlog never sits in front of another's request, and its
// excess is refused at once, whatever other groups are doing. The groups without a clinic have two
// parts of the pool, one for slow jobs (password hashes) and one for quick ones (look-ups), so that
// a look-up never waits behind a crowd's hashes (an address's jobs in both count together against
// its group's bounds): in each, together they run at most `address_threads` jobs at once and queue
// at most `address_queue`, however many addresses there are, so the clinics always have the rest;
// when a part's queue is full, a job of an address holding fewer there than the largest takes the
// place of the largest's newest, which is dropped (its `refuse` called): a new address always gets
// in. Not thread-safe: the pool holds its lock around it.
class fair_queue {
 public:
  struct limits {
    std::size_t group_threads = 1;
    std::size_t group_queue = 64;
    std::chrono::microseconds longest_wait = std::chrono::seconds(30);
    std::chrono::microseconds slow_from = std::chrono::milliseconds(20);
    // Each of the two by-address parts'.
    std::size_t address_threads = std::numeric_limits<std::size_t>::max();
    std::size_t address_queue = std::numeric_limits<std::size_t>::max();
  };
  using job_id = std::uint64_t;
  struct job {
    job_id id = 0;
    std::string group;
    std::chrono::microseconds cost{0};
    std::function<void()> run;
  };

  explicit fair_queue(limits l) : limits_(l) {}

  // Queues `run` for `who`, expected to take `cost` of a thread's time; nullopt when the
  // group's queue is full, or would take its threads past the longest wait to get to it, or
  // when `who` is by address, its part (by `cost`) is full and `who` holds as many there as any
  // address. `refuse` is
  // called instead of `run` if the job is dropped for another address's (see take_dropped).
  std::optional<job_id> push(const share& who, std::chrono::microseconds cost,
                             std::function<void()> run, std::function<void()> refuse = {});
  // The refusals of the jobs dropped since the last call, for the caller to run outside its
  // lock.
  std::vector<std::function<void()>> take_dropped();
  // Takes back a job not yet started (its client has gone); false when it is gone or running.
  bool cancel(job_id id);
  // The next job a thread may run, counted as running until `finished`; nullopt when every
  // group with waiting work runs as many slow jobs as it may and has a slow one next, or is by
  // address while its by-address part runs all its threads.
  std::optional<job> next();
  void finished(const job& done);

  std::size_t waiting() const { return waiting_; }

 private:
  struct entry {
    job_id id;
    std::chrono::microseconds cost;
    std::function<void()> run;
    std::function<void()> refuse;
  };
  struct caller_queue {
    std::int64_t used = 0;
    std::deque<entry> jobs;
  };
  // Where a group's jobs count: a clinic's, or one of the by-address parts.
  enum class part { clinic, address_slow, address_quick };
  struct group_state {
    part where = part::clinic;
    std::int64_t used = 0;
    std::size_t running = 0;
    std::size_t slow_running = 0;
    std::size_t waiting = 0;
    std::int64_t waiting_cost = 0;
    std::map<std::string, caller_queue> callers;
  };

  bool slow(std::chrono::microseconds cost) const;
  // The by-address parts' counts, by part.
  static std::size_t index(part p) { return p == part::address_quick ? 1 : 0; }
  // Where a group that was idle starts: at the last group served, or just ahead of the
  // least-used group of its kind still waiting if that is lower (the last served may be of the
  // other kind, served while this kind's part ran all its threads), so it goes next of its kind
  // even where many are level, as callers who all cost the same are.
  std::int64_t start_for(const group_state& idle) const;
  // Makes room in the full by-address part for a job of `pusher` by dropping the newest job of
  // the address holding the most, when that holds more than `pusher` would; false when not.
  bool drop_for(const group_state& pusher);
  // Takes a waiting job off its group's books (it runs, is cancelled or dropped).
  void unqueue(group_state& group, std::chrono::microseconds cost);

  const limits limits_;
  std::map<std::string, group_state> groups_;
  // Where each waiting job is queued, for cancel.
  std::map<job_id, std::pair<std::string, std::string>> where_;
  // The use of the last group served: a group that was idle starts from here, so that it is
  // served next but banks no credit for the time it sent nothing.
  std::int64_t floor_ = 0;
  job_id next_id_ = 1;
  std::size_t waiting_ = 0;
  // Each by-address part's jobs together.
  std::size_t address_waiting_[2] = {0, 0};
  std::size_t address_running_[2] = {0, 0};
  std::vector<std::function<void()>> dropped_;
};

}  // namespace veltrano::http
