/*
 * Builds the error values that calls return, pairing each HTTP status with its protocol code.
 */
#include "core/error.h"

#include "core/log.h"

namespace veltrano::core {

nlohmann::json error::to_json() const {
  // The status and retry delay stay out of the body.
  return {{"code", code}, {"message", message}, {"details", details}, {"hint", hint}};
}

error bad_request(std::string message, std::string code) {
  return {400, std::move(code), std::move(message)};
}

error bad_argument(std::string_view name, std::string_view what) {
  // For example, "p_token" and "text" give "The argument p_token must be text."
  return bad_request("The argument " + std::string(name) + " must be " + std::string(what) + ".",
                     "22P02");
}

error unauthorized(std::string message) {
  // Shares its code with forbidden below; only the status, 401 or 403, tells them apart.
  return {401, "42501", std::move(message)};
}

error forbidden(std::string message) {
  return {403, "42501", std::move(message)};
}

error not_found(std::string message) {
  return {404, "PGRST404", std::move(message)};
}

error conflict(std::string message, std::string code) {
  return {409, std::move(code), std::move(message)};
}

error too_many_requests(std::string message) {
  return {429, "429", std::move(message)};
}

error payload_too_large(std::string message) {
  return {413, "413", std::move(message)};
}

error internal(std::string log_detail) {
  // Logged as the error is built, because the returned value no longer carries the detail.
  log_error("internal error: " + log_detail);
  return {500, "500", "Internal server error."};
}

}  // namespace veltrano::core
