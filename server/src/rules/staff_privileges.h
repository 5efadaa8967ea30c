#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::rules {

// The privilege rules of staff, staff_permissions and attendance.

// Only the caller's own admin row, in a clinic where the caller is an admin and has no staff
// row yet.
core::status check_staff_insert(store::connection& conn, const catalog::table& t, const scope& s,
                                const nlohmann::json& row);
// Own row: name, phone, photo_url, signature_url. Admins of the row's clinic: anything but
// id, user_id and clinic_id; never a role of admin, never an admin row's role or is_active.
core::status check_staff_update(const catalog::table& t, const scope& s,
                                const nlohmann::json& new_row, const nlohmann::json& old_row);
// Admins of the row's clinic, never an admin row.
core::status check_staff_remove(const catalog::table& t, const scope& s,
                                const nlohmann::json& old_row);

// A permissions row of staff row `staff_id`, filed under `clinic_id` (filled with the staff
// row's clinic when absent): admins of that clinic, and holders of the staff module's edit
// right for any staff row but their own.
core::status check_permission_write(store::connection& conn, const catalog::table& t,
                                    const scope& s, nlohmann::json& row);

// The four flags of one module.
struct module_flags {
  bool can_read = false;
  bool can_write = false;
  bool can_edit = false;
  bool can_delete = false;
};
// The flags set in the JSON object `rights` ({can_read, ...}; anything but true is false).
module_flags flags_of(const nlohmann::json& rights);
// Whether `wanted` sets a flag that `held` does not.
bool exceeds(const module_flags& wanted, const module_flags& held);
// The stored rights per module of staff row `staff_id` (no entry: no rights there).
core::result<std::map<std::string, module_flags>> staff_rights(store::connection& conn,
                                                               std::string_view staff_id);
// The caller's own rights per module in `clinic_id` (no entry: no rights there).
core::result<std::map<std::string, module_flags>> own_rights(store::connection& conn,
                                                             const scope& s,
                                                             std::string_view clinic_id);
// A stored permissions row after a write by a non-admin: every flag it turns on must be one
// the caller holds for that module in that clinic. `old_row` is null for an insert. A row
// whose module or staff_id changed turns on every flag it has.
core::status check_permission_grant(store::connection& conn, const catalog::table& t,
                                    const scope& s, const nlohmann::json& new_row,
                                    const nlohmann::json& old_row);

// Who the caller is to an attendance row's staff row.
enum class attendance_access { none, own, manager };
core::result<attendance_access> attendance_access_for(store::connection& conn, const scope& s,
                                                      const std::string& staff_id);
// A non-admin's own attendance row after a write: only the clinics' today (a day either side,
// for devices in other zones) and, where the status is set or changed, only "present".
core::status check_own_attendance(const catalog::table& t, const nlohmann::json& new_row,
                                  const nlohmann::json& old_row);
// Whether the caller manages attendance anywhere (admin, or the staff module's edit right).
bool manages_attendance_anywhere(const scope& s);

}  // namespace veltrano::rules
