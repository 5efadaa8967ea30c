#pragma once

#include <string_view>

#include "core/result.h"
#include "rules/scope.h"

namespace veltrano::storage {

enum class file_action { read, write, remove };

// Whether the caller may act on the file at `path` of `bucket`, filed under `clinic_id`, by the
// rights map's bucket entries (rules/module_rights.h); 42501 otherwise.
core::status check_file_right(const rules::scope& s, std::string_view bucket, std::string_view path,
                              std::string_view clinic_id, file_action action);

}  // namespace veltrano::storage
