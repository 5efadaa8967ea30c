/*
 * Reads the system clock in whole seconds and turns such seconds into the store's timestamp text.
 */
#include "auth/time_text.h"

#include <chrono>
#include <ctime>

#include "store/instant_text.h"

namespace veltrano::auth {

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string timestamp_text(std::int64_t seconds) {
  // instant_text takes milliseconds: 5 becomes 5000.
  return store::instant_text(seconds * 1000);
}

}  // namespace veltrano::auth
