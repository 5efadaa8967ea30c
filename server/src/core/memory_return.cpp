#include "core/memory_return.h"

#include <malloc.h>

#include "core/thread_name.h"

namespace veltrano::core {
namespace {

// Blocks from this size up (a long list's JSON, a report's rows) get a mapping of their own,
// returned to the system on free. Set once, the threshold no longer rises to the size of the
// largest block freed (glibc's default, up to 32 MiB), which kept such blocks in the arenas.
constexpr int own_mapping_from = 1 << 20;

}  // namespace

memory_return::memory_return(std::chrono::milliseconds every, std::size_t slack) {
  mallopt(M_MMAP_THRESHOLD, own_mapping_from);
  thread_ = std::thread([this, every, slack] {
    name_this_thread("memory-return");
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, every, [this] { return stopping_; })) {
      lock.unlock();
      trim_if_over(slack);
      lock.lock();
    }
  });
}

memory_return::~memory_return() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::size_t memory_return::trim_if_over(std::size_t slack) {
  const struct mallinfo2 held = mallinfo2();
  if (held.fordblks > slack) malloc_trim(0);
  return held.fordblks;
}

}  // namespace veltrano::core
