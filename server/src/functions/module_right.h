#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::functions {

// One right of a module's staff_permissions row: "can_read", "can_write", "can_edit" or
// "can_delete".
enum class right { read, write, edit, remove };

// Whether the caller may act in `clinic_id` with `r` on `module`: a member of that clinic who is
// its admin or whose active staff row there holds the right. Refuses with 401 when anonymous and
// 42501 otherwise; `what` names the thing in the refusal ("this report").
core::status require_module_right(store::connection& conn, const rules::scope& who,
                                  std::string_view clinic_id, std::string_view module, right r,
                                  std::string_view what);

}  // namespace veltrano::functions
