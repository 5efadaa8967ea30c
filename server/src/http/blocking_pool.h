#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "http/fair_queue.h"

namespace veltrano::http {

// The threads that run slow work off the event loops, taking it from a fair_queue: each thread
// runs serve() until stop(). Thread-safe.
class blocking_pool {
 public:
  explicit blocking_pool(fair_queue::limits limits) : queue_(limits) {}

  // Queues `run` for `who`; nullopt when the group's share is full. `refuse` runs instead of
  // `run`, on the submitting thread of another job, if this one is dropped to make room for
  // another address's (fair_queue::push).
  std::optional<fair_queue::job_id> submit(const share& who, std::chrono::microseconds cost,
                                           std::function<void()> run,
                                           std::function<void()> refuse = {});
  // Takes back a job that has not started; false when it has (or was never queued).
  bool cancel(fair_queue::job_id id);
  // Runs jobs on the calling thread until stop(); what still waits then is dropped.
  void serve();
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable work_;
  fair_queue queue_;
  bool stopping_ = false;
};

}  // namespace veltrano::http
