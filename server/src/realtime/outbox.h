#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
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

// The frames waiting to be written to one connection, bounded in count and bytes so that a
// reader that falls behind can never grow the server's memory. Thread-safe: any thread
// pushes, the connection's writer takes.
class outbox {
 public:
  enum class push_result {
    start_writer,  // queued, and no write is in progress: the caller starts one
    queued,        // queued behind a write in progress
    overflow,      // over a bound: the connection must be closed (the outbox is now closed)
    closed,        // dropped: the connection is closing
  };

  outbox(std::size_t max_frames, std::size_t max_bytes);

  // Queues a frame, or closes the outbox when it is full.
  push_result push(queued_frame frame);
  // Queues a frame; while the outbox is full, waits for the writer to take one, for at most
  // `patience` at a time. A connection that reads keeps every frame however far a burst puts
  // it behind; one whose writer takes nothing for that long is over the bound.
  push_result push_waiting(queued_frame frame, std::chrono::milliseconds patience);
  // Moves the waiting frames into `into`: the first, then the next ones while the total stays
  // within `max_bytes`, so that one write carries them all. When none wait the writer stops
  // (the next push restarts it), unless `keep_writing`: the caller has other bytes to write.
  void take(std::vector<queued_frame>& into, std::size_t max_bytes, bool keep_writing);
  // For bytes that do not pass through the queue: true when no write is in progress, and
  // the caller now starts one.
  bool claim_writer();
  void close();

 private:
  bool full_for(const queued_frame& frame) const;
  // Holding mutex_: queues the frame, or closes the outbox when it does not fit.
  push_result enqueue(queued_frame frame);

  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<queued_frame> frames_;
  std::size_t bytes_ = 0;
  const std::size_t max_frames_;
  const std::size_t max_bytes_;
  bool writing_ = false;
  bool closed_ = false;
};

}  // namespace veltrano::realtime
