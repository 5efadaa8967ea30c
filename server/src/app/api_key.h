#pragma once

#include <string>

#include "http/router.h"

namespace veltrano::app {

// Wraps an API handler so that a request without the public `apikey` header (or, for the
// WebSocket and links opened from mail, the `apikey` query parameter) is refused with 401.
http::handler require_api_key(std::string key, http::handler inner);

}  // namespace veltrano::app
