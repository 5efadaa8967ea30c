/*
 * Runs sodium_init once, in a function static; after a failure each later call throws too.
 */
#include "auth/sodium_init.h"

#include <sodium.h>

#include <stdexcept>

namespace veltrano::auth {

void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace veltrano::auth
