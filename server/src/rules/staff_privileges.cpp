/*
 * Decides whether a caller may write staff rows, permission rows and attendance, answering ok or a
 * refusal that carries the message. Rights are judged per clinic, from the caller's membership in
 * the clinic that the row or its staff member belongs to. Permission writes have two checks:
 * check_permission_write settles whether the caller may touch that member's permissions and fills
 * in the clinic, while check_permission_grant reads the clinic from the row and limits which flags
 * may be raised.
 */
#include "rules/staff_privileges.h"

#include <array>
#include <string_view>

#include "rules/parent_lookup.h"
#include "rules/refusal.h"
#include "rules/row_fields.h"
#include "rules/server_time.h"
#include "rules/stored_value.h"

namespace veltrano::rules {

namespace {

// An allow-list: a column missing here stays closed to members editing their own row.
constexpr std::array<std::string_view, 4> own_profile_columns{"name", "phone", "photo_url",
                                                              "signature_url"};
// Fixed even for admins, as the other checks find a row's clinic and owner through these columns.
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

// An error means the lookup failed, an empty optional that it gave no row; callers treat the
// second as a refusal or as no access. The column order in the call fixes the indexes 0 and 1 read
// below.
core::result<std::optional<staff_facts>> writable_staff(store::connection& conn, const scope& s,
                                                        const std::string& staff_id) {
  auto r = writable_row(conn, s, "staff", staff_id, {"clinic_id", "user_id"});
  if (!r.ok()) return r.err();
  if (!*r) return std::optional<staff_facts>();
  return std::optional<staff_facts>(staff_facts{text_or_empty((**r)[0]), text_of((**r)[1])});
}

}  // namespace

// The one insert that passes is a caller adding their own admin row in a clinic where their
// membership is already admin.
core::status check_staff_insert(store::connection& conn, const catalog::table& t, const scope& s,
                                const nlohmann::json& row) {
  const auto clinic_id = field_id(row, "clinic_id").value_or("");
  if (field_id(row, "user_id") != s.user_id || field_text(row, "role") != "admin" ||
      !s.is_admin(clinic_id))
    return refused(t, "Staff members are added through staff management.");
  // The user id is set by now, since an anonymous scope has no memberships and fails the admin
  // test above. A second staff row for the same user and clinic would make the join in
  // resolve_scope return that membership twice.
  auto r = conn.query("SELECT 1 FROM \"staff\" WHERE \"user_id\" = ? AND \"clinic_id\" = ?",
                      {*s.user_id, clinic_id});
  if (!r.ok()) return r.err();
  if (!r->data.empty()) return refused(t, "You already have a staff row in this clinic.");
  return core::ok_v;
}

core::status check_staff_update(const catalog::table& t, const scope& s,
                                const nlohmann::json& new_row, const nlohmann::json& old_row) {
  // Clinic and owner come from the stored row, so a changed clinic_id cannot choose the clinic the
  // caller is judged in.
  const auto clinic_id = field_id(old_row, "clinic_id").value_or("");
  const bool own = field_id(old_row, "user_id") == s.user_id;

  if (s.is_admin(clinic_id)) {
    for (auto k : fixed_staff_columns)
      if (field_changed(new_row, old_row, k))
        return refused(t, "A staff row's " + std::string(k) + " cannot be changed.");
    const bool admin_row = field_text(old_row, "role") == "admin";
    // With the next test this freezes who is an admin: admin to another role is refused here,
    // another role to admin below, while an admin's new phone number passes both.
    if (admin_row &&
        (field_changed(new_row, old_row, "role") || field_changed(new_row, old_row, "is_active")))
      return refused(t, "An admin's role and access cannot be changed.");
    if (!admin_row && field_text(new_row, "role") == "admin")
      return refused(t, "No one can be made an admin.");
    return core::ok_v;
  }
  if (!own) return refused(t, "Only admins can change other staff members.");
  // Only changed values count, so a client may send the whole row back: a new phone with the same
  // role passes, a new role does not.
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

  // Admins leave before the test on their own row, so that limit binds staff managers only.
  if (s.is_admin(f.clinic_id)) return core::ok_v;
  if (!manages_staff(s, f.clinic_id))
    return refused(t, "Only admins and staff managers can change permissions.");
  if (f.user_id == s.user_id) return refused(t, "You cannot change your own permissions.");
  return core::ok_v;
}

// A null row, as the old row of an insert, reads as no flags, so every flag the insert sets counts
// as raised.
module_flags flags_of(const nlohmann::json& rights) {
  if (!rights.is_object()) return {};
  return {field_true(rights, "can_read"), field_true(rights, "can_write"),
          field_true(rights, "can_edit"), field_true(rights, "can_delete")};
}

// Flags are compared one by one and none implies another: holding write does not cover a wanted
// edit.
bool exceeds(const module_flags& wanted, const module_flags& held) {
  return (wanted.can_read && !held.can_read) || (wanted.can_write && !held.can_write) ||
         (wanted.can_edit && !held.can_edit) || (wanted.can_delete && !held.can_delete);
}

core::result<std::map<std::string, module_flags>> own_rights(store::connection& conn,
                                                             const scope& s,
                                                             std::string_view clinic_id) {
  const membership* m = s.find(clinic_id);
  if (m == nullptr || !m->staff_id) return std::map<std::string, module_flags>{};
  return staff_rights(conn, *m->staff_id);
}

// A module without a row is absent from the map, which check_permission_grant takes as no rights.
core::result<std::map<std::string, module_flags>> staff_rights(store::connection& conn,
                                                               std::string_view staff_id) {
  std::map<std::string, module_flags> out;
  auto r = conn.query(
      "SELECT \"module\", \"can_read\", \"can_write\", \"can_edit\", \"can_delete\" "
      "FROM \"staff_permissions\" WHERE \"staff_id\" = ?",
      {std::string(staff_id)});
  if (!r.ok()) return r.err();
  for (const auto& row : r->data)
    out[text_or_empty(row[0])] = {truthy(row[1]), truthy(row[2]), truthy(row[3]), truthy(row[4])};
  return out;
}

core::status check_permission_grant(store::connection& conn, const catalog::table& t,
                                    const scope& s, const nlohmann::json& new_row,
                                    const nlohmann::json& old_row) {
  const auto clinic_id = field_id(new_row, "clinic_id").value_or("");
  if (s.is_admin(clinic_id)) return core::ok_v;
  const module_flags now = flags_of(new_row);
  // A row moved to another module or member takes its flags away from the old one and gives
  // every one of them to the new: each counts as raised.
  const bool moved = !old_row.is_null() && (field_changed(new_row, old_row, "module") ||
                                            field_changed(new_row, old_row, "staff_id"));
  // For example, a row with only can_read moved to another module has nothing before, so can_read
  // is raised and the caller must hold it on the new module.
  const module_flags before = moved ? module_flags{} : flags_of(old_row);
  // Flags that stay as they were, or go down, need nothing of the caller.
  const module_flags raised{now.can_read && !before.can_read, now.can_write && !before.can_write,
                            now.can_edit && !before.can_edit, now.can_delete && !before.can_delete};
  auto held = own_rights(conn, s, clinic_id);
  if (!held.ok()) return held.err();
  auto it = held->find(field_text(new_row, "module").value_or(""));
  if (exceeds(raised, it == held->end() ? module_flags{} : it->second))
    return refused(t, "You can only give access you have yourself");
  return core::ok_v;
}

// Dates compare as text, which works for YYYY-MM-DD. With 10 May on the clinics' clock, 9 to 11
// May pass; a missing date becomes empty text, sorts first and is refused.
core::status check_own_attendance(const catalog::table& t, const nlohmann::json& new_row,
                                  const nlohmann::json& old_row) {
  constexpr std::int64_t day_ms = 24LL * 60 * 60 * 1000;
  const std::string date = field_text(new_row, "date").value_or("");
  if (date < clinic_local_date(-day_ms) || date > clinic_local_date(day_ms))
    return refused(t, "You can record your own attendance only for today.");
  // An update that leaves the status alone passes even if the stored one is late; an insert
  // without a status counts as present.
  const bool status_set = old_row.is_null() || field_changed(new_row, old_row, "status");
  if (status_set && field_text(new_row, "status").value_or("present") != "present")
    return refused(t, "Only a manager can mark you late, absent or on holiday.");
  return core::ok_v;
}

core::result<attendance_access> attendance_access_for(store::connection& conn, const scope& s,
                                                      const std::string& staff_id) {
  auto staff = writable_staff(conn, s, staff_id);
  if (!staff.ok()) return staff.err();
  if (!*staff) return attendance_access::none;
  const staff_facts& f = **staff;
  // Order matters: admins manage even their own attendance, but a staff manager's own row answers
  // own before the manager test is reached.
  if (s.is_admin(f.clinic_id)) return attendance_access::manager;
  if (f.user_id == s.user_id) return attendance_access::own;
  if (manages_staff(s, f.clinic_id)) return attendance_access::manager;
  return attendance_access::none;
}

// True for a right in a single clinic, so it does not settle access to a given member;
// attendance_access_for does that.
bool manages_attendance_anywhere(const scope& s) {
  for (const auto& m : s.memberships)
    if (m.role == "admin" || m.staff_edit) return true;
  return false;
}

}  // namespace veltrano::rules
