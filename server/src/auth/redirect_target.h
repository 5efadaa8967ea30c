#pragma once

#include <string>
#include <string_view>

namespace veltrano::auth {

// Where a mailed sign-in link may send the browser: `requested` when it is an http(s)
// address on the site's origin (same scheme, host and port) and under the site's path,
// else the site address itself. Any fragment of `requested` is dropped, since the caller
// appends its own.
std::string redirect_target(std::string_view site_url, std::string_view requested);

}  // namespace veltrano::auth
