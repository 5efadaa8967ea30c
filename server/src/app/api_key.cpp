#include "app/api_key.h"

namespace veltrano::app {

http::handler require_api_key(std::string key, http::handler inner) {
  return [key = std::move(key), inner = std::move(inner)](const http::request& req) {
    auto header = req.headers.get("apikey");
    const bool matches = header ? *header == key : req.query_param("apikey") == key;
    if (!matches) {
      return http::response::from_error(
          core::error{401, "401", "No API key found in request or it is not valid."});
    }
    return inner(req);
  };
}

}  // namespace veltrano::app
