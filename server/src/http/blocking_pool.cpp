#include "http/blocking_pool.h"

namespace veltrano::http {

std::optional<fair_queue::job_id> blocking_pool::submit(const share& who,
                                                        std::chrono::microseconds cost,
                                                        std::function<void()> run,
                                                        std::function<void()> refuse) {
  std::optional<fair_queue::job_id> id;
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return std::nullopt;
    id = queue_.push(who, cost, std::move(run), std::move(refuse));
    dropped = queue_.take_dropped();
  }
  if (id) work_.notify_one();
  for (auto& r : dropped) r();
  return id;
}

bool blocking_pool::cancel(fair_queue::job_id id) {
  std::lock_guard lock(mutex_);
  return queue_.cancel(id);
}

void blocking_pool::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::optional<fair_queue::job> job;
    while (!stopping_ && !(job = queue_.next())) work_.wait(lock);
    if (stopping_) return;
    lock.unlock();
    job->run();
    // What the job holds (a connection) goes before the lock is taken again.
    job->run = nullptr;
    lock.lock();
    queue_.finished(*job);
    // A group at its share may have work that can run now; this thread looks first, others
    // only if there is more.
    if (queue_.waiting() > 1) work_.notify_one();
  }
}

void blocking_pool::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
}

}  // namespace veltrano::http
