#pragma once

#include <string>

namespace veltrano::auth {

// The signing secret the token tests sign and check their tokens with.
inline const std::string test_secret = "test-secret-0123456789abcdef0123456789abcdef";

}  // namespace veltrano::auth
