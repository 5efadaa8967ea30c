#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace veltrano::realtime {

// One text frame's payload: a head, which many connections' frames may share (a change's
// body, encoded once for them all), then a tail of its own or shared with the other frames of
// its subscription (the topic). The parts are written out one after the other.
struct queued_frame {
  std::shared_ptr<const std::string> head;
  std::shared_ptr<const std::string> tail;

  explicit queued_frame(std::string text)
      : head(std::make_shared<const std::string>(std::move(text))) {}
  queued_frame(std::shared_ptr<const std::string> h, std::shared_ptr<const std::string> t)
      : head(std::move(h)), tail(std::move(t)) {}
  std::size_t size() const { return (head ? head->size() : 0) + (tail ? tail->size() : 0); }
};

// The frames waiting to be written to one connection. A push never waits, so that the change
// dispatcher never waits for one connection: past its bound in count or bytes the outbox is
// behind, and the connection gets a while to take a frame (a burst for a client that reads);
// past four times the bound in bytes it is closed at once, so that a reader that falls behind
// can never grow the server's memory. However many frames a burst queues, a client that keeps
// taking them is never closed for their count.
// Thread-safe: any thread pushes, the connection's writer takes.
class outbox {
 public:
  enum class push_result {
    start_writer,  // queued, and no write is in progress: the caller starts one
    queued,        // queued behind a write in progress
    behind,        // queued, and the outbox just went past its bound: the caller watches it
    overflow,      // past the hard bound: the connection must be closed (the outbox is closed)
    closed,        // dropped: the connection is closing
  };

  outbox(std::size_t max_frames, std::size_t max_bytes);

  // Queues a frame, or closes the outbox when it is far past its bound.
  push_result push(queued_frame frame);
  // How many times the writer has taken frames: a mark for still_behind.
  std::uint64_t progress() const;
  // For the watch that `behind` started: true when the outbox is still past its bound (the
  // watch goes on); `stalled` when, besides, nothing was taken since `mark`. False ends the
  // watch, and the next push past the bound starts another.
  bool still_behind(std::uint64_t mark, bool& stalled);
  // Moves the waiting frames into `into`: the first, then the next ones while the total stays
  // within `max_bytes`, so that one write carries them all. When none wait the writer stops
  // (the next push restarts it), unless `keep_writing`: the caller has other bytes to write.
  void take(std::vector<queued_frame>& into, std::size_t max_bytes, bool keep_writing);
  // For bytes that do not pass through the queue: true when no write is in progress, and
  // the caller now starts one.
  bool claim_writer();
  void close();

 private:
  bool over_bound() const;

  mutable std::mutex mutex_;
  std::deque<queued_frame> frames_;
  std::size_t bytes_ = 0;
  const std::size_t max_frames_;
  const std::size_t max_bytes_;
  std::uint64_t taken_ = 0;
  bool writing_ = false;
  bool watched_ = false;
  bool closed_ = false;
};

}  // namespace veltrano::realtime
