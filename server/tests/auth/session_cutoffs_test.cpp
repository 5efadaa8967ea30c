/*
 * Drives token verification against session cutoffs, which come from two sources: ends noted
 * directly and ends read periodically from a store. The fixture replaces the store with a vector
 * and the clock with a counter, so tests decide when a reread falls due and what it returns.
 * Tokens are signed with the same secret the verifier holds, leaving the cutoff to decide the
 * outcome.
 */
#include "auth/session_cutoffs.h"

#include <gtest/gtest.h>

#include <chrono>

#include "auth/test_secret.h"
#include "auth/time_text.h"
#include "auth/token_signer.h"
#include "auth/token_verifier.h"

namespace veltrano::auth {
namespace {

using namespace std::chrono_literals;
using stored_cutoffs = std::vector<std::pair<std::string, session_cutoff>>;

// A token check over cutoffs whose store and clock the test holds.
class SessionCutoffsTest : public ::testing::Test {
 protected:
  std::string token(const std::string& user, const std::string& session) {
    // Expiry and signing time are in seconds, but the millisecond clock is passed too; without it,
    // tokens issued 1 ms apart could not be told apart below.
    const std::int64_t now = clock_ms_ / 1000;
    return token_signer(test_secret)
        .sign({user, user + "@clinic.test", now + 3600, clock_ms_, session}, now);
  }
  bool reads(const std::string& jwt) { return verifier_.verify(jwt).ok(); }

  std::int64_t clock_ms_ = unix_now() * 1000;
  stored_cutoffs stored_;
  int reads_of_store_ = 0;
  session_cutoffs cutoffs_{[this](std::int64_t) -> core::result<stored_cutoffs> {
                             ++reads_of_store_;
                             return stored_;
                           },
                           [this] { return clock_ms_; }, 1h};
  // Keeps a pointer to cutoffs_, so it must stay declared after it: members are destroyed in
  // reverse order.
  token_verifier verifier_{test_secret, &cutoffs_};
};

TEST_F(SessionCutoffsTest, AnEndRefusesEarlierTokensButTheKeptSessionsAndLaterOnes) {
  const std::string before = token("asha", "phone"), kept = token("asha", "laptop");
  ASSERT_TRUE(reads(before) && reads(kept));
  clock_ms_ += 10;
  cutoffs_.note("asha", {clock_ms_, "laptop"});
  EXPECT_FALSE(reads(before)) << "a token seen before is checked again";
  EXPECT_EQ(verifier_.verify(before).err().message, "This session has ended. Sign in again.");
  EXPECT_TRUE(reads(kept));
  EXPECT_FALSE(reads(token("asha", "phone"))) << "issued in the same millisecond";
  clock_ms_ += 1;
  EXPECT_TRUE(reads(token("asha", "phone"))) << "a later sign-in";
  EXPECT_TRUE(reads(token("ravi", "phone"))) << "another account";
}

TEST_F(SessionCutoffsTest, StoredEndsAreReadOnceAMinuteAndNeverUndoANotedOne) {
  const std::string asha = token("asha", "s1"), ravi = token("ravi", "s2");
  ASSERT_TRUE(reads(asha) && reads(ravi));
  EXPECT_EQ(reads_of_store_, 1);
  clock_ms_ += 10;
  cutoffs_.note("asha", {clock_ms_, ""});
  // Stored by another writer, and read from a snapshot that does not hold asha's end yet.
  stored_ = {{"ravi", {clock_ms_, ""}}};
  clock_ms_ += 59'000;
  EXPECT_TRUE(reads(ravi)) << "within the minute, as last read";
  EXPECT_EQ(reads_of_store_, 1);
  // The first read was at 0 ms. The check at 59,010 ms still used it; this step reaches 60,011 ms,
  // past the minute, so the store is read again.
  clock_ms_ += 1'001;
  EXPECT_FALSE(reads(ravi));
  EXPECT_EQ(reads_of_store_, 2);
  // The second read returned only ravi's end, so asha's noted end must survive the merge.
  EXPECT_FALSE(reads(asha));
}

}  // namespace
}  // namespace veltrano::auth
