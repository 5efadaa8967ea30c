/*
 * Runs libcurl's process-wide set-up once, even when several threads ask together.
 */
#include "outbound/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace veltrano::outbound {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace veltrano::outbound
