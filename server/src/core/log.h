#pragma once

#include <string_view>

namespace veltrano::core {

// Lines go to standard error, one write each so threads never interleave inside a line.
// Callers never pass secrets, tokens, query strings or headers.
void log_info(std::string_view line);
void log_error(std::string_view line);

}  // namespace veltrano::core
