/*
 * Builds function answers: a success carries the caller's body with status 200, and a failure
 * built from a core::error keeps its status and message, without a detail.
 */
#include "functions/function_answer.h"

namespace veltrano::functions {

function_answer ok_answer(nlohmann::json body) {
  return {200, std::move(body)};
}

function_answer fail(int status, std::string error) {
  return {status, {{"error", std::move(error)}}};
}

function_answer fail(int status, std::string error, std::string detail) {
  return {status, {{"error", std::move(error)}, {"detail", std::move(detail)}}};
}

function_answer fail(const core::error& e) {
  return fail(e.http_status, e.message);
}

}  // namespace veltrano::functions
