#pragma once

#include <string_view>

namespace veltrano::context {

// The hosted web client's address that the main window opens; set when the program is built.
std::string_view hosted_address();

}  // namespace veltrano::context
