#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace veltrano::core {

// Gives the allocator's free memory back to the system. A large answer is built and freed on
// whichever thread served it, and glibc keeps what each thread's arena freed for that arena's
// next use: after a burst of large reads the server's RSS stays at its peak for good. Large
// blocks are mapped on their own (freed straight back), and a thread wakes every `every` to
// trim the arenas once they hold more than `slack` free.
class memory_return {
 public:
  explicit memory_return(std::chrono::milliseconds every = std::chrono::seconds(10),
                         std::size_t slack = 32u << 20);
  ~memory_return();
  memory_return(const memory_return&) = delete;
  memory_return& operator=(const memory_return&) = delete;

  // Trims now when the arenas hold more than `slack` free; answers the bytes they held free.
  static std::size_t trim_if_over(std::size_t slack);

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace veltrano::core
