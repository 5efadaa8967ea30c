#include "store/write_turns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace veltrano::store {
namespace {

// One owner's client as the writer meets it.
struct sender {
  std::string owner;
  std::int64_t cost;  // the writer's time each of its writes takes
  int at_once;        // writes it keeps waiting: 1 sends one at a time, more a burst
  // Its next write comes in while the writer runs the next one, not before the writer takes it.
  bool slow_to_return;
  int joins_at_turn = 0;
};

struct job {
  std::size_t sender;
  std::size_t pushed_at;  // the turns taken before it came in
};

struct run {
  // The sender of each turn, in order.
  std::vector<std::size_t> turns;
  // Per write of the watched sender (the last): the senders whose writes were taken while it
  // waited, the one it came in behind included; a write never taken counts to the end.
  std::vector<std::vector<std::size_t>> waits;
  std::map<std::size_t, std::int64_t> time;
};

// The writer taking `turns` turns of `senders`, each refilling its queue as its writes end.
run simulate(const std::vector<sender>& senders, std::size_t turns) {
  write_turns<job> q;
  std::deque<job> jobs;
  run r;
  const std::size_t watched = senders.size() - 1;
  std::vector<std::size_t> late;  // senders whose next write comes in during the next turn
  const auto send = [&](std::size_t s) {
    jobs.push_back({s, r.turns.size()});
    q.push(senders[s].owner, &jobs.back());
  };
  const auto join = [&](std::size_t turn) {
    for (std::size_t s = 0; s < senders.size(); ++s)
      if (static_cast<std::size_t>(senders[s].joins_at_turn) == turn)
        for (int i = 0; i < senders[s].at_once; ++i) send(s);
  };
  join(0);
  // The turns a write coming in after `pushed_at` turns waited for until `end`: from the one
  // running as it came in (the last taken before it) on.
  const auto waited = [&](std::size_t pushed_at, std::size_t end) {
    const std::size_t from = pushed_at == 0 ? 0 : pushed_at - 1;
    return std::vector<std::size_t>(r.turns.begin() + static_cast<std::ptrdiff_t>(from),
                                    r.turns.begin() + static_cast<std::ptrdiff_t>(end));
  };
  for (std::size_t t = 0; t < turns; ++t) {
    job* j = q.pop();
    if (j == nullptr) break;
    if (j->sender == watched) r.waits.push_back(waited(j->pushed_at, r.turns.size()));
    r.turns.push_back(j->sender);
    j->pushed_at = SIZE_MAX;  // taken
    for (std::size_t s : late) send(s);
    late.clear();
    if (t > 0) join(t);
    q.charge(senders[j->sender].owner, std::chrono::nanoseconds(senders[j->sender].cost));
    r.time[j->sender] += senders[j->sender].cost;
    if (senders[j->sender].slow_to_return)
      late.push_back(j->sender);
    else
      send(j->sender);
  }
  // A write of the watched sender still waiting has waited for every turn since it came in.
  for (const job& j : jobs)
    if (j.sender == watched && j.pushed_at != SIZE_MAX)
      r.waits.push_back(waited(j.pushed_at, r.turns.size()));
  return r;
}

const std::string low_a = "clinic 00000000-0000-4000-8000-00000000000a";
const std::string low_b = "clinic 00000000-0000-4000-8000-00000000000b";
const std::string lowest = "clinic 00000000-0000-4000-8000-000000000000";
const std::string highest = "clinic ffffffff-ffff-4fff-bfff-ffffffffffff";

// However the owners are named and however their writes arrive, a write waits for at most one
// write of each other owner (the one running when it came in counted), and owners that keep
// writes waiting share the writer's time evenly, whether they send one at a time or in bursts.
TEST(write_turns_test, a_write_waits_for_one_write_of_each_other_owner_at_most) {
  struct pattern {
    const char* name;
    std::vector<sender> senders;  // the last is watched
  };
  const std::vector<pattern> patterns = {
      {"two slow clinics named to sort first, one write at a time each",
       {{low_a, 2000, 1, false}, {low_b, 2000, 1, false}, {highest, 5, 1, true}}},
      {"their writes of different lengths, so that one's use falls behind the floor",
       {{low_a, 1000, 1, false}, {low_b, 3000, 1, false}, {highest, 5, 1, true}}},
      {"slow clinics slow to send again, the watched one named lowest",
       {{highest, 2000, 1, true}, {low_b, 1500, 1, true}, {lowest, 5, 1, false}}},
      {"one clinic's burst beside another's one at a time",
       {{low_a, 2000, 50, false}, {low_b, 2000, 1, false}, {highest, 5, 1, true}}},
      {"a patient's booking write beside two clinics",
       {{low_a, 2000, 1, false}, {low_b, 1200, 1, false}, {"public pages " + low_a, 5, 1, true}}},
      {"the watched clinic joins long after the others began",
       {{low_a, 2000, 1, false}, {low_b, 2000, 4, false}, {highest, 5, 1, true, 37}}},
      {"the watched clinic itself busy, as slow as the others",
       {{low_a, 2000, 1, false}, {low_b, 2000, 1, false}, {highest, 2000, 1, false}}},
  };
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.name);
    const run r = simulate(p.senders, 400);
    const std::size_t watched = p.senders.size() - 1;
    ASSERT_GE(r.waits.size(), 20u) << "the watched owner was hardly served";
    for (const auto& wait : r.waits) {
      std::set<std::size_t> seen;
      for (std::size_t s : wait) {
        if (s == watched) continue;
        EXPECT_TRUE(seen.insert(s).second)
            << "a write waited for two writes of " << p.senders[s].owner;
      }
    }
    // Owners that always have a write waiting from the first turn share the time evenly.
    std::vector<std::int64_t> shares;
    std::int64_t largest = 0;
    for (std::size_t s = 0; s < p.senders.size(); ++s) {
      largest = std::max(largest, p.senders[s].cost);
      if (!p.senders[s].slow_to_return && p.senders[s].joins_at_turn == 0)
        shares.push_back(r.time.count(s) ? r.time.at(s) : 0);
    }
    if (shares.size() >= 2) {
      const auto [least, most] = std::minmax_element(shares.begin(), shares.end());
      EXPECT_LE(*most - *least, 2 * largest) << "an owner got more than its share";
    }
  }
}

// Owners sending once are remembered only until the others' use passes theirs, and never
// beyond the bound however many there are.
TEST(write_turns_test, remembered_owners_are_bounded) {
  write_turns<int> q;
  std::deque<int> jobs;
  const std::size_t many = write_turns<int>::most_remembered + 500;
  for (std::size_t i = 0; i < many; ++i) {
    const std::string owner = "address 10.0." + std::to_string(i);
    jobs.push_back(0);
    q.push(owner, &jobs.back());
    ASSERT_EQ(q.pop(), &jobs.back());
    q.charge(owner, std::chrono::nanoseconds(10));
  }
  EXPECT_LE(q.owners(), write_turns<int>::most_remembered + 1);
  // One owner's long use passes every other's: each is forgotten as the floor reaches it.
  for (int i = 0; i < 3; ++i) {
    jobs.push_back(0);
    q.push("busy", &jobs.back());
    ASSERT_EQ(q.pop(), &jobs.back());
    q.charge("busy", std::chrono::nanoseconds(1'000'000));
  }
  EXPECT_EQ(q.owners(), 1u);
  EXPECT_TRUE(q.empty());
}

}  // namespace
}  // namespace veltrano::store
