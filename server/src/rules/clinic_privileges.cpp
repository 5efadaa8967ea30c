/*
 * Decides who may add or change a clinic and who may add or change a membership directly. The
 * checks work from the caller's scope and the rows passed in; only the membership insert also
 * queries the database, through load_clinic, because it needs the clinic's creator, parent and
 * member count. It is also the one check that alters its row.
 */
#include "rules/clinic_privileges.h"

#include "rules/refusal.h"
#include "rules/row_fields.h"
#include "rules/stored_value.h"

namespace veltrano::rules {

namespace {

struct clinic_facts {
  std::optional<std::string> parent;
  std::optional<std::string> created_by;
  std::int64_t members = 0;
};

// An unknown id is a success holding an empty optional, so callers must test both the result and
// the optional inside it.
core::result<std::optional<clinic_facts>> load_clinic(store::connection& conn,
                                                      const std::string& id) {
  auto r = conn.query(
      "SELECT c.\"parent_clinic_id\", c.\"created_by\", "
      "(SELECT count(*) FROM \"clinic_members\" AS m WHERE m.\"clinic_id\" = c.\"id\") "
      "FROM \"clinics\" AS c WHERE c.\"id\" = ?",
      {id});
  if (!r.ok()) return r.err();
  if (r->data.empty()) return std::optional<clinic_facts>();
  const auto& row = r->data.front();
  clinic_facts f;
  f.parent = text_of(row[0]);
  f.created_by = text_of(row[1]);
  if (const auto* n = std::get_if<std::int64_t>(&row[2])) f.members = *n;
  return std::optional<clinic_facts>(f);
}

}  // namespace

core::status check_clinic_insert(const catalog::table& t, const scope& s,
                                 const nlohmann::json& row) {
  // A clinic without a parent is a new root, which needs no rights in an existing clinic.
  auto parent_id = field_id(row, "parent_clinic_id");
  if (!parent_id) return core::ok_v;
  // The schema's trigger refuses a parent that is itself a branch.
  if (!s.is_admin(*parent_id))
    return refused(t, "Only an admin of the parent clinic can add a branch.");
  return core::ok_v;
}

core::status check_clinic_update(const catalog::table& t, const scope& s,
                                 const nlohmann::json& new_row, const nlohmann::json& old_row) {
  const auto id = field_id(old_row, "id").value_or("");
  if (!s.is_member(id)) return refused(t, "Only members of the clinic can change it.");
  if (s.is_admin(id)) return core::ok_v;
  if (field_changed(new_row, old_row, "name"))
    return refused(t, "Only an admin of the clinic can rename it.");
  // A member who is no admin may fill in an empty slug once; after that, changing it takes an
  // admin.
  if (field_changed(new_row, old_row, "slug") && !field_text(old_row, "slug").value_or("").empty())
    return refused(t, "Only an admin of the clinic can change its booking link.");
  return core::ok_v;
}

// Needs a signed-in scope, as user_id is dereferenced. A missing or null user_id is filled in with
// the caller's, and the row must then name the caller as admin.
core::status check_membership_insert(store::connection& conn, const catalog::table& t,
                                     const scope& s, nlohmann::json& row) {
  if (!has_field(row, "user_id") || row["user_id"].is_null()) row["user_id"] = *s.user_id;
  if (field_id(row, "user_id") != s.user_id)
    return refused(t, "Members are added through staff management.");
  if (field_text(row, "role") != "admin")
    return refused(t, "Members are added through staff management.");
  auto clinic_id = field_id(row, "clinic_id");
  if (!clinic_id) return core::ok_v;  // the store refuses the missing clinic

  auto clinic = load_clinic(conn, *clinic_id);
  if (!clinic.ok()) return clinic.err();
  if (!*clinic) return refused(t, "Members are added through staff management.");
  const clinic_facts& c = **clinic;
  // A root clinic accepts its creator as first member only: with one member already counted, the
  // same insert is refused. A branch instead accepts an admin of its parent, whatever its member
  // count.
  if (!c.parent) {
    if (c.created_by == s.user_id && c.members == 0) return core::ok_v;
  } else if (s.is_admin(*c.parent)) {
    return core::ok_v;
  }
  return refused(t, "Members are added through staff management.");
}

core::status check_membership_update(const catalog::table& t, const scope& s,
                                     const nlohmann::json& old_row) {
  if (field_id(old_row, "user_id") != s.user_id)
    return refused(t, "Members are changed through staff management.");
  return core::ok_v;
}

}  // namespace veltrano::rules
