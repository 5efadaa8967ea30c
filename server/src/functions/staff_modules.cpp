/*
 * Holds the fixed table of permission modules, with the write, edit and delete rights that exist
 * for each, and tests a role name against the assignable roles.
 */
#include "functions/staff_modules.h"

namespace veltrano::functions {

const std::array<staff_module, 15>& staff_modules() {
  // The array size must match the number of rows: with a row too few the code still compiles and
  // the last entry gets an empty key.
  static const std::array<staff_module, 15> modules = {{
      {"dashboard", false, false, false},
      {"appointments", true, true, true},
      {"patients", true, true, true},
      {"doctors", true, true, true},
      {"finance", true, true, true},
      {"vendors", true, true, true},
      {"inventory", true, true, true},
      {"inbox", true, false, false},
      {"reports", false, false, false},
      {"marketing", true, true, false},
      {"staff", true, true, true},
      {"lab", true, true, true},
      {"settings", true, true, false},
      {"consent_forms", true, true, true},
      {"verification", true, false, false},
  }};
  return modules;
}

bool is_assignable_role(std::string_view role) {
  return role == "in_house_doctor" || role == "associate" || role == "consultant" ||
         role == "doctor" || role == "receptionist" || role == "assistant";
}

}  // namespace veltrano::functions
