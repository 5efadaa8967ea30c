#pragma once

#include <string>
#include <string_view>

namespace veltrano::rest {

// Appends `s` as a JSON string, escaped byte for byte as SQLite's JSON functions escape it, so
// answers read the same whichever side built them.
void append_json_string(std::string& out, std::string_view s);

}  // namespace veltrano::rest
