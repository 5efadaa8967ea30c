#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace veltrano::core {

// An expected failure, carried as a value to the boundary that answers it. `code` is the
// protocol's error code (SQLSTATE-style where a database condition is the cause) and
// `http_status` the status the HTTP layer answers with.
struct error {
  int http_status = 500;
  std::string code;
  std::string message;
  nlohmann::json details = nullptr;
  nlohmann::json hint = nullptr;
  // Seconds after which a refused request may be tried again, answered as Retry-After; 0: none.
  int retry_after_s = 0;

  // The protocol's error body: {code, message, details, hint}.
  nlohmann::json to_json() const;
};

error bad_request(std::string message, std::string code = "PGRST100");
// A procedure's argument that is missing or not what it must be: "The argument NAME must be
// WHAT."
error bad_argument(std::string_view name, std::string_view what);
error unauthorized(std::string message = "Not signed in.");
error forbidden(std::string message = "Permission denied.");
error not_found(std::string message = "Not found.");
error conflict(std::string message, std::string code = "23505");
error too_many_requests(std::string message = "Too many requests. Try again later.");
error payload_too_large(std::string message = "Request body too large.");
// A failure whose detail belongs in the server log only; the client sees a generic message.
error internal(std::string log_detail);

}  // namespace veltrano::core
