#pragma once

#include <array>
#include <string_view>

namespace veltrano::functions {

// One permission module and the actions it has (read always exists).
struct staff_module {
  std::string_view key;
  bool has_write;
  bool has_edit;
  bool has_delete;
};

// The 15 permission modules in their fixed order.
const std::array<staff_module, 15>& staff_modules();

// The six roles an owner may give; "admin" is never given.
bool is_assignable_role(std::string_view role);

}  // namespace veltrano::functions
