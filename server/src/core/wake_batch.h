#pragma once

namespace veltrano::core {

// Wakes a thread asks for while it hands out many results in a row, made once each when it is
// done. The database's writer answers a whole group of writes at once: without a batch it would
// wake the same event loop, and the change dispatcher, once for every write of the group, each
// a system call on its own thread and a context switch on theirs.
class wake_batch {
 public:
  // Opens a batch on the calling thread; one opened inside another joins it.
  wake_batch();
  // Makes every wake asked for in the batch, once each, in the order first asked.
  ~wake_batch();
  wake_batch(const wake_batch&) = delete;
  wake_batch& operator=(const wake_batch&) = delete;

  // wake(target) now when the calling thread has no batch open, else once when it closes,
  // however often it is asked for the same target meanwhile. The target must outlive the batch,
  // and a wake must not open a batch of its own.
  static void wake(void* target, void (*wake)(void*));
};

}  // namespace veltrano::core
