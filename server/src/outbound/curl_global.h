#pragma once

namespace veltrano::outbound {

// libcurl's global set-up, run once before the first handle of any sender is made.
void init_curl_once();

}  // namespace veltrano::outbound
