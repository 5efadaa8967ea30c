#include "core/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace veltrano::core {
namespace {

// A server confined to some cores (taskset, a container's cpuset) sizes its threads by those,
// not by the machine's.
TEST(UsableCores, CountsTheCoresTheThreadMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(usable_cores(), static_cast<unsigned>(CPU_COUNT(&before)));

  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned confined = usable_cores();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(confined, 1u);
}

}  // namespace
}  // namespace veltrano::core
