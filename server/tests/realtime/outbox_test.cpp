#include "realtime/outbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace veltrano::realtime {
namespace {

using result = outbox::push_result;

// A backlog caught up at once queues far more frames than the bound while the writer is busy
// with its first write: a client that goes on taking them keeps every one, in order, however
// many there are. Only their bytes, four times the bound, close it without waiting.
TEST(Outbox, ABurstOfFramesIsKeptForAReaderAndOnlyItsBytesCloseIt) {
  constexpr std::size_t max_frames = 4, max_bytes = 4096, frame_bytes = 10;
  outbox box(max_frames, max_bytes);
  const auto body = std::make_shared<const std::string>(frame_bytes - 1, 'b');
  std::vector<std::shared_ptr<const std::string>> tails;
  const auto push = [&] {
    tails.push_back(
        std::make_shared<const std::string>(1, static_cast<char>('0' + tails.size() % 10)));
    return box.push(queued_frame(body, tails.back()));
  };

  // 1,000 frames of 10 bytes: 250 times the bound in count, short of four times it in bytes.
  constexpr std::size_t burst = 1000;
  std::vector<result> results;
  for (std::size_t i = 0; i < burst; ++i) results.push_back(push());
  EXPECT_EQ(results.front(), result::start_writer);
  EXPECT_EQ(std::count(results.begin(), results.end(), result::behind), 1);
  EXPECT_EQ(results[max_frames], result::behind);
  EXPECT_EQ(std::count(results.begin(), results.end(), result::overflow), 0);

  std::vector<queued_frame> taken;
  box.take(taken, burst * frame_bytes, false);
  ASSERT_EQ(taken.size(), burst);
  for (std::size_t i = 0; i < burst; ++i) ASSERT_EQ(taken[i].tail, tails[i]) << i;

  // Past four times the bound in bytes the outbox closes, and takes nothing more.
  std::size_t pushed = 0;
  result last = result::queued;
  while (pushed * frame_bytes <= 4 * max_bytes && last != result::overflow) {
    last = push();
    ++pushed;
  }
  EXPECT_EQ(last, result::overflow);
  EXPECT_EQ(pushed, 4 * max_bytes / frame_bytes + 1);
  EXPECT_EQ(push(), result::closed);
}

}  // namespace
}  // namespace veltrano::realtime
