#include "rules/staff_privileges.h"

#include <array>
#include <string_view>

#include "rules/parent_lookup.h"
#include "rules/refusal.h"
#include "rules/row_fields.h"
#include "rules/stored_value.h"

namespace veltrano::rules {

namespace {

constexpr std::array<std::string_view, 4> own_profile_columns{"name", "phone", "photo_url",
                                                              "signature_url"};
constexpr std::array<std::string_view, 3> fixed_staff_columns{"id", "user_id", "clinic_id"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view key) {
  for (auto k : list)
    if (k == key) return true;
  return false;
}

bool manages_staff(const scope& s, std::string_view clinic_id) {
  const membership* m = s.find(clinic_id);
  return m != nullptr && (m->role == "admin" || m->staff_edit);
}

struct staff_facts {
  std::string clinic_id;
  std::optional<std::string> user_id;
};

core::result<std::optional<staff_facts>> writable_staff(store::connection& conn, const scope& s,
                                                        const std::string& staff_id) {
  auto r = writable_row(conn, s, "staff", staff_id, {"clinic_id", "user_id"});
  if (!r.ok()) return r.err();
  if (!*r) return std::optional<staff_facts>();
  return std::optional<staff_facts>(staff_facts{text_or_empty((**r)[0]), text_of((**r)[1])});
}

}  // namespace

core::status check_staff_insert(store::connection& conn, const catalog::table& t, const scope& s,
                                const nlohmann::json& row) {
  const auto clinic_id = field_id(row, "clinic_id").value_or("");
  if (field_id(row, "user_id") != s.user_id || field_text(row, "role") != "admin" ||
      !s.is_admin(clinic_id))
    return refused(t, "Staff members are added through staff management.");
  auto r = conn.query("SELECT 1 FROM \"staff\" WHERE \"user_id\" = ? AND \"clinic_id\" = ?",
                      {*s.user_id, clinic_id});
  if (!r.ok()) return r.err();
  if (!r->data.empty()) return refused(t, "You already have a staff row in this clinic.");
  return core::ok_v;
}

core::status check_staff_update(const catalog::table& t, const scope& s,
                                const nlohmann::json& new_row, const nlohmann::json& old_row) {
  const auto clinic_id = field_id(old_row, "clinic_id").value_or("");
  const bool own = field_id(old_row, "user_id") == s.user_id;

  if (s.is_admin(clinic_id)) {
    for (auto k : fixed_staff_columns)
      if (field_changed(new_row, old_row, k))
        return refused(t, "A staff row's " + std::string(k) + " cannot be changed.");
    const bool admin_row = field_text(old_row, "role") == "admin";
    if (admin_row &&
        (field_changed(new_row, old_row, "role") || field_changed(new_row, old_row, "is_active")))
      return refused(t, "An admin's role and access cannot be changed.");
    if (!admin_row && field_text(new_row, "role") == "admin")
      return refused(t, "No one can be made an admin.");
    return core::ok_v;
  }
  if (!own) return refused(t, "Only admins can change other staff members.");
  for (const auto& [key, value] : new_row.items())
    if (!listed(own_profile_columns, key) && field_changed(new_row, old_row, key))
      return refused(t, "You can change only your name, phone, photo and signature.");
  return core::ok_v;
}

core::status check_staff_remove(const catalog::table& t, const scope& s,
                                const nlohmann::json& old_row) {
  if (!s.is_admin(field_id(old_row, "clinic_id").value_or("")))
    return refused(t, "Only admins can remove staff members.");
  if (field_text(old_row, "role") == "admin") return refused(t, "An admin cannot be removed.");
  return core::ok_v;
}

core::status check_permission_write(store::connection& conn, const catalog::table& t,
                                    const scope& s, nlohmann::json& row) {
  auto staff_id = field_id(row, "staff_id");
  if (!staff_id) return core::ok_v;  // the store refuses the missing staff row
  auto staff = writable_staff(conn, s, *staff_id);
  if (!staff.ok()) return staff.err();
  if (!*staff) return refused(t, "Permissions can be set only for staff of your clinics.");
  const staff_facts& f = **staff;

  // The schema's trigger holds a given clinic_id to the staff row's.
  if (!has_field(row, "clinic_id") || row["clinic_id"].is_null()) row["clinic_id"] = f.clinic_id;

  if (s.is_admin(f.clinic_id)) return core::ok_v;
  if (!manages_staff(s, f.clinic_id))
    return refused(t, "Only admins and staff managers can change permissions.");
  if (f.user_id == s.user_id) return refused(t, "You cannot change your own permissions.");
  return core::ok_v;
}

core::result<attendance_access> attendance_access_for(store::connection& conn, const scope& s,
                                                      const std::string& staff_id) {
  auto staff = writable_staff(conn, s, staff_id);
  if (!staff.ok()) return staff.err();
  if (!*staff) return attendance_access::none;
  const staff_facts& f = **staff;
  if (s.is_admin(f.clinic_id)) return attendance_access::manager;
  if (f.user_id == s.user_id) return attendance_access::own;
  if (manages_staff(s, f.clinic_id)) return attendance_access::manager;
  return attendance_access::none;
}

bool manages_attendance_anywhere(const scope& s) {
  for (const auto& m : s.memberships)
    if (m.role == "admin" || m.staff_edit) return true;
  return false;
}

}  // namespace veltrano::rules
