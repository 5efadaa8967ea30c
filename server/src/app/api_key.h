#pragma once

#include <string>

#include "http/router.h"

namespace veltrano::app {

// The router guard that refuses with 401 an API request without the public `apikey` header
// (or `apikey` query parameter). Links opened from mail and public file addresses, which a
// browser fetches without headers, pass.
http::guard require_api_key(std::string key);

}  // namespace veltrano::app
