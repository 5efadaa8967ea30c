/*
 * Checks two sliding-window limiters against the same kind of rules: rate_limiter, which keeps its
 * events in a database table, and memory_rates, which keeps them in the object. A rule pairs a key
 * with a count and a window in seconds, while the times passed in are milliseconds. The tests
 * supply each time themselves, so nothing waits on a clock. Database tests run the limiter inside
 * a write callback and then count the stored rows to see what a call recorded.
 */
#include "migrations_dir.h"
#include "limits/rate_limiter.h"

#include <gtest/gtest.h>

#include <memory>

#include "limits/memory_rates.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::limits {
namespace {

class RateLimiter : public ::testing::Test {
 protected:
  // The tables must exist before a limiter call, so migrations run here. A failed assertion in
  // SetUp keeps the test body from running on a null or half-built database.
  void SetUp() override {
    auto db = store::database::open(tmp_.path() / "limits.db");
    ASSERT_TRUE(db.ok()) << db.err().message;
    db_ = std::move(db).value();
    auto migrated = store::run_migrations(*db_, testkit::migrations_dir());
    ASSERT_TRUE(migrated.ok()) << migrated.err().message;
  }

  template <class F>
  auto write(F&& fn) {
    return db_->write(std::forward<F>(fn));
  }

  std::int64_t events(const std::string& key) {
    auto r = db_->read([&](store::connection& c) {
      return c.query("SELECT count(*) FROM \"rate_events\" WHERE \"key\" = ?", {key});
    });
    EXPECT_TRUE(r.ok());
    // A failed read gives -1, which no expected count equals, so the caller's comparison fails
    // too.
    return r.ok() ? std::get<std::int64_t>(r->data[0][0]) : -1;
  }

  testkit::temp_dir tmp_;
  // Declared after tmp_, so it is destroyed first, while the directory holding its file is still
  // there.
  std::unique_ptr<store::database> db_;
};

// Two events are allowed per 60 seconds. At 1'059'000 the window reaches back to 999'000 and holds
// both; at 1'062'000 it holds those of 1'030'000 and 1'061'000. Three rows remain because refusals
// add none and leaving the window does not delete an event.
TEST_F(RateLimiter, CountsWithinItsWindow) {
  const std::vector<rate_rule> rules = {{"test:key", {2, 60}}};
  auto take = [&](std::int64_t at) {
    return write([&](store::connection& c) { return rate_limiter::take(c, rules, at); });
  };
  EXPECT_TRUE(*take(1'000'000));
  EXPECT_TRUE(*take(1'030'000));
  EXPECT_FALSE(*take(1'059'000));
  EXPECT_TRUE(*take(1'061'000));  // the first event has left the window
  EXPECT_FALSE(*take(1'062'000));
  EXPECT_EQ(events("test:key"), 3);
}

// A minute and an hour limit on one key: the caller records the key once per call, and both
// limits count those events.
TEST_F(RateLimiter, RulesSharingAKeyCountTheSameEvents) {
  const std::vector<rate_rule> rules = {{"addr", {2, 60}}, {"addr", {3, 3600}}};
  auto call = [&](std::int64_t at) {
    return write([&](store::connection& c) -> core::result<bool> {
      auto room = rate_limiter::has_room(c, rules, at);
      // An error and a plain refusal both leave here, before anything is recorded.
      if (!room || !*room) return room;
      // Passing one of the two rules records the shared key once. At 200'000 the minute is empty,
      // but the hour holds the events of 0, 1'000 and 61'000 and is full.
      if (auto s = rate_limiter::record(c, {rules[0]}, at); !s) return std::move(s).err();
      return true;
    });
  };
  EXPECT_TRUE(*call(0));
  EXPECT_TRUE(*call(1'000));
  EXPECT_FALSE(*call(2'000)) << "the minute is full";
  EXPECT_TRUE(*call(61'000));
  EXPECT_FALSE(*call(200'000)) << "the hour is full";
  EXPECT_EQ(events("addr"), 3);
}

// At 1'000 "a" is full while "b" has used one of five. The count for "b" must stay at one, so
// every rule has to be checked before any event is written.
TEST_F(RateLimiter, AdmitRefusesWith429AndRecordsNothingWhenAnyRuleIsFull) {
  const std::vector<rate_rule> rules = {{"a", {1, 60}}, {"b", {5, 60}}};
  auto admit = [&](std::int64_t at) {
    return write([&](store::connection& c) {
      return rate_limiter::admit(c, rules, at, "Too many requests. Please try again later.");
    });
  };
  EXPECT_TRUE(admit(0).ok());
  auto refused = admit(1'000);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.err().http_status, 429);
  EXPECT_EQ(refused.err().code, "rate_limited");
  EXPECT_EQ(refused.err().message, "Too many requests. Please try again later.");
  EXPECT_EQ(events("a"), 1);
  EXPECT_EQ(events("b"), 1) << "a refused call records no event on any key";
}

TEST_F(RateLimiter, RecordingDropsTheKeysEventsOlderThanADay) {
  const std::vector<rate_rule> rules = {{"old", {100, 60}}};
  const std::int64_t day = 86'400'000;
  // The last write puts the cutoff at 500: the event at 0 goes, the one at 1'000 stays, and with
  // the new one that makes two.
  for (std::int64_t at : {std::int64_t{0}, std::int64_t{1'000}, day + 500}) {
    ASSERT_TRUE(
        write([&](store::connection& c) { return rate_limiter::record(c, rules, at); }).ok());
  }
  EXPECT_EQ(events("old"), 2) << "the event at 0 is more than a day before the last";
}

// Keys seen once (an address, a phone) do not stay: every key's old events go, not only the
// key being written.
TEST_F(RateLimiter, RecordingDropsEveryKeysEventsOlderThanADay) {
  const std::int64_t day = 86'400'000;
  const std::int64_t start = 40 * day;
  const auto record = [&](const std::string& key, std::int64_t at) {
    // The assertion returns from this lambda only, which must therefore return void.
    ASSERT_TRUE(write([&](store::connection& c) {
                  return rate_limiter::record(c, {{key, {100, 60}}}, at);
                }).ok());
  };
  record("seen-once", start);
  record("recent", start + day - 1'000);
  // This write puts the cutoff one hour after start, so "seen-once" goes although its key is not
  // written again, and "recent" stays.
  record("busy", start + day + 3'600'000);
  EXPECT_EQ(events("seen-once"), 0);
  EXPECT_EQ(events("recent"), 1);
  EXPECT_EQ(events("busy"), 1);
}

TEST(MemoryRates, CountsEachKeyWithinItsWindowAndForgetsOldKeys) {
  memory_rates rates;
  const std::vector<rate_rule> minute = {{"addr", {2, 60}}};
  EXPECT_TRUE(rates.take(minute, 1'000'000));
  EXPECT_TRUE(rates.take(minute, 1'030'000));
  EXPECT_FALSE(rates.take(minute, 1'059'000));
  EXPECT_TRUE(rates.take(minute, 1'061'000)) << "the first event has left the window";
  EXPECT_TRUE(rates.take({{"other", {2, 60}}}, 1'061'000)) << "keys count apart";

  // Any rule that is full refuses, and a refused call records nothing.
  const std::vector<rate_rule> both = {{"a", {1, 60}}, {"b", {5, 60}}};
  EXPECT_TRUE(rates.admit(both, 0, "Too many.").ok());
  auto refused = rates.admit(both, 1'000, "Too many.");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.err().http_status, 429);
  EXPECT_EQ(refused.err().code, "rate_limited");
  // With a limit of two, a second event left by the refused call would make this take fail.
  EXPECT_TRUE(rates.take({{"b", {2, 60}}}, 2'000)) << "b holds one event, not two";

  // The four keys are addr, other, a and b.
  EXPECT_EQ(rates.keys(), 4u);
  const std::int64_t day = 86'400'000;
  // The newest earlier events, at 1'061'000, are now a day and a minute old, so taking an
  // unrelated key clears all four and leaves "late".
  EXPECT_TRUE(rates.take({{"late", {1, 60}}}, 1'061'000 + day + 60'000));
  EXPECT_EQ(rates.keys(), 1u) << "every key a day old is gone";
}

}  // namespace
}  // namespace veltrano::limits
