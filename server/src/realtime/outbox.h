#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace veltrano::realtime {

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
  push_result push(std::string frame);
  // Queues a frame; while the outbox is full, waits for the writer to take one, for at most
  // `patience` at a time. A connection that reads keeps every frame however far a burst puts
  // it behind; one whose writer takes nothing for that long is over the bound.
  push_result push_waiting(std::string frame, std::chrono::milliseconds patience);
  // Moves the waiting frames into `into`: the first, then the next ones while the total stays
  // within `max_bytes`, so that one write carries them all. When none wait the writer stops
  // (the next push restarts it), unless `keep_writing`: the caller has other bytes to write.
  void take(std::vector<std::string>& into, std::size_t max_bytes, bool keep_writing);
  // For bytes that do not pass through the queue: true when no write is in progress, and
  // the caller now starts one.
  bool claim_writer();
  void close();

 private:
  bool full_for(const std::string& frame) const;
  // Holding mutex_: queues the frame, or closes the outbox when it does not fit.
  push_result enqueue(std::string frame);

  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<std::string> frames_;
  std::size_t bytes_ = 0;
  const std::size_t max_frames_;
  const std::size_t max_bytes_;
  bool writing_ = false;
  bool closed_ = false;
};

}  // namespace veltrano::realtime
