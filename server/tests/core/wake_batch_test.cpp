#include "core/wake_batch.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrano::core {
namespace {

struct target {
  std::string name;
  std::string* log;
};

void note(void* t) {
  auto* w = static_cast<target*>(t);
  *w->log += w->name;
}

TEST(WakeBatch, WakesAtOnceWithoutABatchAndOnceEachInOrderWhenItCloses) {
  std::string log;
  target a{"a", &log};
  target b{"b", &log};
  wake_batch::wake(&a, note);
  wake_batch::wake(&a, note);
  EXPECT_EQ(log, "aa");

  log.clear();
  {
    wake_batch outer;
    wake_batch::wake(&b, note);
    {
      // A batch opened inside another joins it: nothing is woken when the inner one closes.
      wake_batch inner;
      wake_batch::wake(&a, note);
      wake_batch::wake(&b, note);
    }
    EXPECT_EQ(log, "");
    wake_batch::wake(&a, note);
  }
  EXPECT_EQ(log, "ba");

  // Closed: wakes are immediate again.
  log.clear();
  wake_batch::wake(&b, note);
  EXPECT_EQ(log, "b");
}

}  // namespace
}  // namespace veltrano::core
