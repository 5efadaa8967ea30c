/*
 * Hands out the migrations path fixed at compile time by a macro.
 */
#include "migrations_dir.h"

namespace veltrano::testkit {

const char* migrations_dir() { return VELTRANO_MIGRATIONS_DIR; }

}  // namespace veltrano::testkit
