#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace veltrano::http {

// Work handed to an event loop from other threads without taking the loop's own lock. A loop
// thread takes that lock for every handler it runs, so on a machine short of cores it is often
// waiting for one while holding it, and a thread posting to it (the database's writer, with
// every write behind it) would wait as long. Here the sender takes a lock the loop holds only
// while it empties the box, and wakes the loop once for everything sent until then.
class loop_mailbox {
 public:
  explicit loop_mailbox(boost::asio::io_context& ioc);
  loop_mailbox(const loop_mailbox&) = delete;
  loop_mailbox& operator=(const loop_mailbox&) = delete;

  // Any thread: runs fn on the loop, after what was sent before it. Inside a core::wake_batch
  // the loop is woken when the batch closes.
  void send(std::function<void()> fn);

 private:
  static void wake_loop(void* self);
  void wait_for_mail();
  void deliver();

  boost::asio::posix::stream_descriptor wake_;
  std::uint64_t wakes_ = 0;
  std::mutex mutex_;
  std::vector<std::function<void()>> waiting_;
  std::vector<std::function<void()>> delivering_;  // the loop's thread only
  bool woken_ = false;
};

}  // namespace veltrano::http
