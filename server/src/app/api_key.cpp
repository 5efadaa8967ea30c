#include "app/api_key.h"

namespace veltrano::app {
namespace {

bool open_without_key(const http::request& req) {
  // Functions and the code widget check their own callers; the staff dialogs and the widget
  // script post to them without the key.
  if (req.path.starts_with("/functions/v1/") || req.path.starts_with("/otp/")) return true;
  if (req.method != "GET" && req.method != "HEAD") return false;
  return req.path == "/auth/v1/verify" || req.path.starts_with("/storage/v1/object/public/") ||
         req.path == "/otp/otp-provider.js";
}

}  // namespace

http::guard require_api_key(std::string key) {
  return [key = std::move(key)](const http::request& req) -> std::optional<http::response> {
    if (open_without_key(req)) return std::nullopt;
    auto header = req.headers.get("apikey");
    const bool matches = header ? *header == key : req.query_param("apikey") == key;
    if (matches) return std::nullopt;
    return http::response::from_error(
        core::error{401, "401", "No API key found in request or it is not valid."});
  };
}

}  // namespace veltrano::app
