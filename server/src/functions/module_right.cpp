/*
 * Decides a module right in steps that go from the caller's own scope to the store: sign-in,
 * membership of the clinic, the admin role, then a staff_permissions lookup. The first step that
 * settles the answer ends the check, so an admin costs no query.
 */
#include "functions/module_right.h"

#include "rules/stored_value.h"

namespace veltrano::functions {
namespace {

// A column name cannot be bound as a parameter, so the SQL text takes it from these literals.
const char* column_of(right r) {
  switch (r) {
    case right::read:
      return "can_read";
    case right::write:
      return "can_write";
    case right::edit:
      return "can_edit";
    case right::remove:
      return "can_delete";
  }
  return "can_read";
}

}  // namespace

core::status require_module_right(store::connection& conn, const rules::scope& who,
                                  std::string_view clinic_id, std::string_view module, right r,
                                  std::string_view what) {
  if (!who.signed_in()) return core::unauthorized();
  const rules::membership* m = who.find(clinic_id);
  if (m == nullptr)
    return core::forbidden("You are not a member of the clinic of " + std::string(what) + ".");
  if (m->role == "admin") return core::ok_v;
  if (!m->staff_id) return core::forbidden("You do not have access to " + std::string(what) + ".");
  auto rows = conn.query(std::string("SELECT \"") + column_of(r) +
                             "\" FROM \"staff_permissions\" WHERE \"staff_id\" = ? AND "
                             "\"module\" = ?",
                         {*m->staff_id, std::string(module)});
  if (!rows) return std::move(rows).err();
  // A module without a row is refused like a row whose right is off.
  if (rows->data.empty() || !rules::truthy(rows->data[0][0]))
    return core::forbidden("You do not have access to " + std::string(what) + ".");
  return core::ok_v;
}

}  // namespace veltrano::functions
