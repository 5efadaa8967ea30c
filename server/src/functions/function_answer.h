#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/error.h"

namespace veltrano::functions {

// What a function answers: a status and a JSON body. Failures carry {error, detail?}.
struct function_answer {
  int status = 200;
  nlohmann::json body = nlohmann::json::object();
};

function_answer ok_answer(nlohmann::json body);
function_answer fail(int status, std::string error);
function_answer fail(int status, std::string error, std::string detail);
// A store or other boundary error in the functions' {error} form; internal errors keep their
// generic message (the detail is already in the server log).
function_answer fail(const core::error& e);

}  // namespace veltrano::functions
