#include "core/wake_batch.h"

#include <algorithm>
#include <vector>

namespace veltrano::core {

namespace {

struct pending_wake {
  void* target;
  void (*wake)(void*);
  bool operator==(const pending_wake&) const = default;
};

// A batch holds a handful of targets (the loops and the dispatcher): a list beats a set.
thread_local int open_batches = 0;
thread_local std::vector<pending_wake> pending;

}  // namespace

wake_batch::wake_batch() {
  ++open_batches;
}

wake_batch::~wake_batch() {
  if (--open_batches > 0) return;
  for (const auto& w : pending) w.wake(w.target);
  pending.clear();
}

void wake_batch::wake(void* target, void (*wake)(void*)) {
  const pending_wake w{target, wake};
  if (open_batches == 0) return wake(target);
  if (std::find(pending.begin(), pending.end(), w) == pending.end()) pending.push_back(w);
}

}  // namespace veltrano::core
