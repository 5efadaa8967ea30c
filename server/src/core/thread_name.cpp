#include "core/thread_name.h"

#include <pthread.h>

namespace veltrano::core {

void name_this_thread(const char* name) {
  // Only a name longer than the kernel keeps fails; the thread runs the same without one.
  (void)pthread_setname_np(pthread_self(), name);
}

}  // namespace veltrano::core
