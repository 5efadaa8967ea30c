/*
 * Returns the address the build supplies through the VELTRANO_HOSTED_ADDRESS macro.
 */
#include "src/context/hosted_address.h"

namespace veltrano::context {

std::string_view hosted_address() {
  return VELTRANO_HOSTED_ADDRESS;
}

}  // namespace veltrano::context
