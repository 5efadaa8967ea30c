#include "core/wake_batch.h"

#include <algorithm>
#include <utility>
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
  // A wake may hand out more work and open a batch of its own: it gets a fresh list.
  std::vector<pending_wake> due;
  due.swap(pending);
  for (const auto& w : due) w.wake(w.target);
  due.clear();
  if (pending.empty()) pending.swap(due);
}

void wake_batch::wake(void* target, void (*wake)(void*)) {
  const pending_wake w{target, wake};
  if (open_batches == 0) return wake(target);
  if (std::find(pending.begin(), pending.end(), w) == pending.end()) pending.push_back(w);
}

}  // namespace veltrano::core
