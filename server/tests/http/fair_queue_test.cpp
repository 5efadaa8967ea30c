#include "http/fair_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace veltrano::http {
namespace {

using std::chrono::microseconds;

// Queues a job whose run records its name; answers whether it was taken.
bool queue(fair_queue& q, std::vector<std::string>& ran, const std::string& group,
           const std::string& caller, const std::string& name,
           microseconds cost = std::chrono::milliseconds(20)) {
  return q.push({group, caller}, cost, [&ran, name] { ran.push_back(name); }).has_value();
}

// Runs the next job and counts it finished; false when none may run.
bool run_next(fair_queue& q) {
  auto job = q.next();
  if (!job) return false;
  job->run();
  q.finished(*job);
  return true;
}

TEST(FairQueue, AGroupsBacklogNeverSitsInFrontOfAnotherGroupsJob) {
  fair_queue q({.group_threads = 2, .group_queue = 64});
  std::vector<std::string> ran;
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(queue(q, ran, "noisy", "u", "noisy"));
  // The noisy group holds its two threads; its backlog waits while the quiet one's job runs.
  auto first = q.next(), second = q.next();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(q.next()) << "a third thread for the same group";
  ASSERT_TRUE(queue(q, ran, "quiet", "v", "quiet"));
  ASSERT_TRUE(run_next(q));
  EXPECT_EQ(ran, std::vector<std::string>{"quiet"});
  q.finished(*first);
  q.finished(*second);
  // Quick jobs are never held by the share: each frees its thread again at once.
  fair_queue quick({.group_threads = 1, .group_queue = 64});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue(quick, ran, "busy", "u", "day", microseconds(700)));
  EXPECT_TRUE(quick.next() && quick.next() && quick.next());
}

TEST(FairQueue, PastItsBoundAGroupIsRefusedWhateverOthersDo) {
  fair_queue q({.group_threads = 1, .group_queue = 3, .longest_wait = std::chrono::seconds(10)});
  std::vector<std::string> ran;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue(q, ran, "a", "u", "a"));
  EXPECT_FALSE(queue(q, ran, "a", "u", "a")) << "past the count";
  EXPECT_TRUE(queue(q, ran, "b", "v", "b")) << "another group has its own bound";
  // The wait its costs would make: one of six seconds fits behind nothing, a second does not.
  EXPECT_TRUE(queue(q, ran, "c", "w", "c", std::chrono::seconds(6)));
  EXPECT_FALSE(queue(q, ran, "c", "w", "c", std::chrono::seconds(6)));
}

// Taken by cost: a group of cheap jobs gets many turns for each costly one of another, and
// the callers within a group take turns as well.
TEST(FairQueue, GroupsAndTheirCallersTakeTurnsByCost) {
  fair_queue q({.group_threads = 1, .group_queue = 64});
  std::vector<std::string> ran;
  for (int i = 0; i < 3; ++i) queue(q, ran, "costly", "u", "costly", microseconds(100'000));
  for (int i = 0; i < 20; ++i)
    queue(q, ran, "cheap", i % 2 ? "v" : "w", i % 2 ? "v" : "w", microseconds(10'000));
  // One thread: every job runs one after the other.
  while (run_next(q)) {
  }
  ASSERT_EQ(ran.size(), 23u);
  // The costly group's second job waits for ten of the cheap group's.
  std::size_t second_costly = 0, seen = 0;
  for (std::size_t i = 0; i < ran.size(); ++i)
    if (ran[i] == "costly" && ++seen == 2) second_costly = i;
  EXPECT_GE(second_costly, 10u);
  // The cheap group's two callers alternate.
  std::vector<std::string> cheap;
  for (const auto& r : ran)
    if (r != "costly") cheap.push_back(r);
  for (std::size_t i = 1; i < cheap.size(); ++i) EXPECT_NE(cheap[i], cheap[i - 1]) << i;
}

TEST(FairQueue, ACancelledJobNeverRunsAndFreesItsPlace) {
  fair_queue q({.group_threads = 1, .group_queue = 2});
  std::vector<std::string> ran;
  auto kept = q.push({"a", "u"}, microseconds(1000), [&] { ran.push_back("kept"); });
  auto left = q.push({"a", "u"}, microseconds(1000), [&] { ran.push_back("left"); });
  ASSERT_TRUE(kept && left);
  EXPECT_FALSE(queue(q, ran, "a", "u", "refused"));
  EXPECT_TRUE(q.cancel(*left));
  EXPECT_FALSE(q.cancel(*left));
  EXPECT_TRUE(queue(q, ran, "a", "u", "after"));
  while (run_next(q)) {
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"kept", "after"}));
  EXPECT_FALSE(q.cancel(*kept)) << "a job that ran";
  EXPECT_EQ(q.waiting(), 0u);
}

// Callers without a clinic, each address its own group, against one signed-in clinic: the
// addresses together may run one job and queue eight.
class AddressPart : public ::testing::Test {
 protected:
  fair_queue q{{.group_threads = 2, .group_queue = 64, .address_threads = 1, .address_queue = 8}};
  std::vector<std::string> ran, refused;

  bool from_address(const std::string& address, const std::string& name) {
    return q
        .push(
            {address, address}, std::chrono::milliseconds(40),
            [this, name] { ran.push_back(name); }, [this, name] { refused.push_back(name); })
        .has_value();
  }
  bool from_clinic(const std::string& name) {
    return q
        .push({"clinic A", "staff", true}, std::chrono::milliseconds(40),
              [this, name] { ran.push_back(name); })
        .has_value();
  }
  void drop_refused() {
    for (auto& r : q.take_dropped()) r();
  }
};

TEST_F(AddressPart, AClinicsJobsAreTakenAndNeverRefusedWhileTheAddressesFillTheirPart) {
  // Three addresses with one job each and one with five fill the part, and one address's job
  // runs on the part's only thread; nine more addresses get in only by taking the big one's
  // places.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(from_address("address " + std::to_string(i), "crowd"));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(from_address("address big", "crowd"));
  auto crowd_running = q.next();
  ASSERT_TRUE(crowd_running);
  for (int i = 0; i < 9; ++i) from_address("address more " + std::to_string(i), "crowd");
  drop_refused();
  EXPECT_EQ(q.waiting(), 8u) << "the addresses hold their part and no more";
  EXPECT_FALSE(q.next()) << "a second thread for the addresses";

  for (int i = 0; i < 20; ++i) EXPECT_TRUE(from_clinic("clinic")) << i;
  EXPECT_FALSE(from_address("address big", "late")) << "it holds as many as any other";
  // The clinic's jobs take the threads the addresses may not.
  for (int i = 0; i < 20; ++i) {
    auto job = q.next();
    ASSERT_TRUE(job) << i;
    job->run();
    q.finished(*job);
  }
  EXPECT_EQ(ran, std::vector<std::string>(20, "clinic"));
  q.finished(*crowd_running);
  EXPECT_EQ(q.waiting(), 8u);
}

// While the addresses run all the threads they may, the clinics' turns raise no bar for a
// staff member signing in from a new address: it goes next among the addresses, ahead of those
// the crowd keeps level with one another.
TEST_F(AddressPart, ANewAddressGoesNextThoughTheClinicsWereServedMeanwhile) {
  for (const char* crowd : {"address c1", "address c2", "address c3", "address c4"})
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(from_address(crowd, "crowd"));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(run_next(q));
  auto running = q.next();
  ASSERT_TRUE(running);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(from_clinic("clinic"));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(run_next(q));
  ASSERT_TRUE(from_address("address staff", "staff"));
  q.finished(*running);
  ran.clear();
  ASSERT_TRUE(run_next(q));
  EXPECT_EQ(ran, std::vector<std::string>{"staff"});
}

TEST_F(AddressPart, ANewAddressGetsInByRefusingTheNewestOfTheAddressHoldingTheMost) {
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(from_address("address a", "a" + std::to_string(i)));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(from_address("address b", "b" + std::to_string(i)));
  // The part is full: a staff member signing in from a new address takes a5's place.
  EXPECT_TRUE(from_address("address staff", "staff"));
  drop_refused();
  EXPECT_EQ(refused, std::vector<std::string>{"a5"});
  // b, holding fewer than a, gets in the same way; a itself does not.
  EXPECT_TRUE(from_address("address b", "b2"));
  EXPECT_FALSE(from_address("address a", "a6"));
  drop_refused();
  EXPECT_EQ(refused, (std::vector<std::string>{"a5", "a4"}));
  // Now a holds 4 and b 3: b taking a's place would only trade it.
  EXPECT_FALSE(from_address("address b", "b3"));
  EXPECT_EQ(q.waiting(), 8u);
  // What was let in runs, the staff member's job among it; what was dropped never does.
  while (run_next(q)) {
  }
  EXPECT_EQ(ran.size(), 8u);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "staff"), 1);
  for (const auto& name : refused) EXPECT_EQ(std::count(ran.begin(), ran.end(), name), 0) << name;
  EXPECT_EQ(q.waiting(), 0u);
}

// A crowd of many addresses, each with a password hash and a look-up waiting, fills both
// by-address parts, and the slow one runs all its threads: the crowd's look-ups still run, a
// patient's look-up charged to its clinic's public pages and a member's sign-in charged to
// their clinic are taken while both parts are full, and run, and no further hash does.
TEST_F(AddressPart, ALookUpWaitsForNoHashAndAKnownMembersSignInForNoAddress) {
  const auto crowd = [](int i) { return "address crowd " + std::to_string(i); };
  const auto look_up = [this](const std::string& group, const std::string& caller, bool clinic,
                              const std::string& name) {
    return q
        .push(
            {group, caller, clinic}, std::chrono::milliseconds(2),
            [this, name] { ran.push_back(name); }, [this, name] { refused.push_back(name); })
        .has_value();
  };
  for (int i = 0; i < 200; ++i) from_address(crowd(i), "hash");
  auto hashing = q.next();
  ASSERT_TRUE(hashing);
  ran.clear();
  for (int i = 200; i < 400; ++i) from_address(crowd(i), "hash");
  for (int i = 0; i < 400; ++i) look_up(crowd(i), crowd(i), false, "crowd look-up");
  drop_refused();
  EXPECT_EQ(q.waiting(), 16u) << "each part holds its queue full, and no more";
  EXPECT_FALSE(from_address("address late", "late hash"));
  EXPECT_FALSE(look_up("address late", "address late", false, "late look-up"));

  EXPECT_TRUE(look_up("public pages B", "address patient", true, "patient"));
  EXPECT_TRUE(from_clinic("known member"));
  drop_refused();
  EXPECT_EQ(refused, std::vector<std::string>{}) << "every crowd address holds one, as it does";
  while (run_next(q)) {
  }
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "crowd look-up"), 8);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "patient"), 1);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "known member"), 1);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "hash"), 0) << "its part's one thread is held";
  q.finished(*hashing);
  EXPECT_TRUE(run_next(q));
  EXPECT_EQ(ran.back(), "hash");
}

}  // namespace
}  // namespace veltrano::http
