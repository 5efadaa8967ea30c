/*
 * Finishes a client's insert, update or removal once the row is stored. after_write picks a
 * handler by operation, and the handler picks its checks by table name, comparing the new row with
 * the old one on updates. Some handlers also write, to keep a single current membership, a
 * vendor's balance, a membership role or attendance times in step. General write rights, money
 * effects and the stock log follow in that order, and the first error ends the chain.
 */
#include "rules/clinic_privileges.h"
#include "rules/money_writes.h"
#include "rules/refusal.h"
#include "rules/row_fields.h"
#include "rules/row_rules.h"
#include "rules/server_time.h"
#include "rules/staff_privileges.h"
#include "rules/stock_writes.h"
#include "rules/write_policy.h"
#include "rules/write_rights.h"

namespace veltrano::rules {

namespace {

using catalog::rule_kind;
using json = nlohmann::json;

// The stored value of `key` after an update: the new row's when it carries the key.
std::optional<std::string> after_update_id(const json& new_row, const json& old_row,
                                           std::string_view key) {
  return has_field(new_row, key) ? field_id(new_row, key) : field_id(old_row, key);
}

// Keeps a row in the clinic it was filed under; later steps of after_update count on this when
// they take clinic_id from the old row.
core::status check_clinic_fixed(const catalog::table& t, const json& new_row, const json& old_row) {
  const bool clinic_filed = t.rule.kind == rule_kind::clinic ||
                            t.rule.kind == rule_kind::root_clinic ||
                            t.rule.kind == rule_kind::service;
  if (clinic_filed && field_changed(new_row, old_row, t.rule.column))
    return refused_column(t, t.rule.column);
  // Covers tables that carry a clinic_id although their rule names another column or is of another
  // kind.
  if (t.find("clinic_id") != nullptr && field_changed(new_row, old_row, "clinic_id"))
    return refused_column(t, "clinic_id");
  return core::ok_v;
}

// Setting is_current on one membership clears it on the user's others.
core::status keep_one_current(store::connection& conn, const json& new_row) {
  if (!field_true(new_row, "is_current")) return core::ok_v;
  auto id = field_id(new_row, "id");
  auto user = field_id(new_row, "user_id");
  if (!id || !user) return core::internal("rules: membership row without id or user_id");
  auto r = conn.execute(
      "UPDATE \"clinic_members\" SET \"is_current\" = 0 "
      "WHERE \"user_id\" = ? AND \"id\" <> ? AND \"is_current\" = 1",
      {*user, *id});
  if (!r.ok()) return r.err();
  return core::ok_v;
}

// A bill raises what the clinic owes the vendor, a payment lowers it.
core::status move_vendor_balance(store::connection& conn, const json& new_row) {
  auto id = field_id(new_row, "id");
  if (!id) return core::internal("rules: vendor transaction without id");
  // Amount, direction and vendor are read from the stored transaction, so it must already be in
  // the table. With 200 owed, a bill of 50 gives 250 and a payment of 50 gives 150; another
  // direction adds 0.
  auto r = conn.execute(
      "UPDATE \"vendors\" SET \"amount_owed\" = \"amount_owed\" + "
      "(SELECT CASE t.\"direction\" WHEN 'bill' THEN t.\"amount\" WHEN 'payment' THEN "
      "-t.\"amount\" "
      "ELSE 0 END FROM \"vendor_transactions\" AS t WHERE t.\"id\" = ?1) "
      "WHERE \"id\" = (SELECT t.\"vendor_id\" FROM \"vendor_transactions\" AS t WHERE t.\"id\" = "
      "?1)",
      {*id});
  if (!r.ok()) return r.err();
  return core::ok_v;
}

// The membership role follows the staff role.
core::status copy_staff_role(store::connection& conn, const json& new_row, const json& old_row) {
  if (!field_changed(new_row, old_row, "role")) return core::ok_v;
  // The user may come from the patch, so a staff row linked to another user in the same update
  // gives its role to that user's membership.
  auto user = after_update_id(new_row, old_row, "user_id");
  auto clinic = field_id(old_row, "clinic_id");
  auto role = field_text(new_row, "role");
  if (!user || !clinic || !role) return core::ok_v;
  auto r = conn.execute(
      "UPDATE \"clinic_members\" SET \"role\" = ? WHERE \"user_id\" = ? AND \"clinic_id\" = ?",
      {*role, *user, *clinic});
  if (!r.ok()) return r.err();
  return core::ok_v;
}

core::status check_permission_row(store::connection& conn, const catalog::table& t, const scope& s,
                                  const json& row) {
  // The check sees just these two fields, null where the row lacks them, and works on a copy, so
  // the caller's row stays as it is. The row must be a JSON object, since value() throws on other
  // types.
  json copy = {{"staff_id", row.value("staff_id", json())},
               {"clinic_id", row.value("clinic_id", json())}};
  return check_permission_write(conn, t, s, copy);
}

// Returns none as a success only for a row without a staff_id; for a named staff member, none
// becomes a refusal. Callers can therefore go on with own or wider access.
core::result<attendance_access> access_of(store::connection& conn, const catalog::table& t,
                                          const scope& s, const json& row) {
  auto staff_id = field_id(row, "staff_id");
  if (!staff_id) return attendance_access::none;
  auto a = attendance_access_for(conn, s, *staff_id);
  if (!a.ok()) return a.err();
  if (*a == attendance_access::none)
    return refused(t, "You can record attendance only for yourself.");
  return *a;
}

// A non-admin's own row keeps a stored clock-in and takes server time for new clock times.
// prepare_write already put server time into patches of callers who manage no attendance.
core::status correct_own_attendance(store::connection& conn, const scope& s, const json& new_row,
                                    const json& old_row) {
  // True when prepare_write has already stamped the patch. It is false for a caller who manages
  // attendance somewhere but has only own access to this row, whose clock times are still the ones
  // sent and get replaced below.
  const bool stamped_before = !manages_attendance_anywhere(s);
  json fix = json::object();
  if (field_changed(new_row, old_row, "clock_in_at")) {
    // A stored clock-in wins over the patch: 09:00 patched to 08:00 goes back to 09:00. Only a
    // first clock-in can take the server's time.
    if (auto stored = field_text(old_row, "clock_in_at"))
      fix["clock_in_at"] = *stored;
    else if (!stamped_before && field_text(new_row, "clock_in_at"))
      fix["clock_in_at"] = utc_timestamp();
  }
  // Unlike the clock-in, a stored clock-out may be replaced, but the new value becomes the
  // server's time and not the one sent.
  if (!stamped_before && field_changed(new_row, old_row, "clock_out_at") &&
      field_text(new_row, "clock_out_at"))
    fix["clock_out_at"] = utc_timestamp();
  auto id = field_id(old_row, "id");
  if (fix.empty() || !id) return core::ok_v;
  // SQL cannot bind a column name, so it is joined into the statement; it can only be one of the
  // two literals set above, while the value is bound.
  for (const auto& [col, value] : fix.items()) {
    auto r = conn.execute("UPDATE \"attendance\" SET \"" + col + "\" = ? WHERE \"id\" = ?",
                          {value.get<std::string>(), *id});
    if (!r.ok()) return r.err();
  }
  return core::ok_v;
}

// Passes nullptr as the old row to the checks shared with after_update, as an insert has no
// earlier row to compare with.
core::status after_insert(store::connection& conn, const catalog::table& t, const scope& s,
                          const json& new_row) {
  if (t.name == "clinic_members") return keep_one_current(conn, new_row);
  if (t.name == "staff_permissions") return check_permission_grant(conn, t, s, new_row, nullptr);
  if (t.name == "attendance") {
    auto a = access_of(conn, t, s, new_row);
    if (!a.ok()) return a.err();
    if (*a == attendance_access::own) return check_own_attendance(t, new_row, nullptr);
  }
  if (t.name == "vendor_transactions") return move_vendor_balance(conn, new_row);
  return core::ok_v;
}

// Runs the clinic check before the table's own branch, and within a branch the checks before the
// writes, so a refused role change, for example, never reaches copy_staff_role.
core::status after_update(store::connection& conn, const catalog::table& t, const scope& s,
                          const json& new_row, const json& old_row) {
  if (auto st = check_clinic_fixed(t, new_row, old_row); !st.ok()) return st;
  if (t.name == "clinics") return check_clinic_update(t, s, new_row, old_row);
  // An upsert may repeat the owner; only the insert sets it.
  if (t.name == "clinic_settings" && field_changed(new_row, old_row, "owner_id"))
    return refused_column(t, "owner_id");
  if (t.name == "clinic_members") {
    if (auto st = check_membership_update(t, s, old_row); !st.ok()) return st;
    return keep_one_current(conn, new_row);
  }
  if (t.name == "staff") {
    if (auto st = check_staff_update(t, s, new_row, old_row); !st.ok()) return st;
    return copy_staff_role(conn, new_row, old_row);
  }
  if (t.name == "staff_permissions") {
    // Both ends of a move are checked: changing staff_id from A to B needs the right to write
    // permissions for A and for B. Only staff_id is merged, since a clinic_id change was refused
    // above.
    if (auto st = check_permission_row(conn, t, s, old_row); !st.ok()) return st;
    json merged = old_row;
    if (has_field(new_row, "staff_id")) merged["staff_id"] = new_row["staff_id"];
    if (auto st = check_permission_row(conn, t, s, merged); !st.ok()) return st;
    return check_permission_grant(conn, t, s, new_row, old_row);
  }
  if (t.name == "attendance") {
    // Only the refusal matters here: without it, a caller could take over another person's record
    // by patching staff_id to their own. The level that decides the next steps is the one for the
    // row after the update.
    auto before = access_of(conn, t, s, old_row);
    if (!before.ok()) return before.err();
    json after_row = old_row;
    if (has_field(new_row, "staff_id")) after_row["staff_id"] = new_row["staff_id"];
    auto after = access_of(conn, t, s, after_row);
    if (!after.ok()) return after.err();
    if (*after == attendance_access::own) {
      if (auto st = check_own_attendance(t, new_row, old_row); !st.ok()) return st;
      return correct_own_attendance(conn, s, new_row, old_row);
    }
  }
  return core::ok_v;
}

core::status after_remove(store::connection& conn, const catalog::table& t, const scope& s,
                          const json& old_row) {
  if (t.name == "staff") {
    // The schema's trigger removes the staff row's membership with it.
    return check_staff_remove(t, s, old_row);
  }
  if (t.name == "staff_permissions") return check_permission_row(conn, t, s, old_row);
  if (t.name == "attendance") {
    // Own access is enough to pass at this point; check_write_rights still runs afterwards.
    auto a = access_of(conn, t, s, old_row);
    if (!a.ok()) return a.err();
  }
  return core::ok_v;
}

}  // namespace

// The row, and others the handlers touch, may already be changed when an error is returned, so a
// refusal holds only if the caller rolls the whole write back. For an insert old_row is not read
// by the handlers, nor new_row for a removal.
core::status after_write(store::connection& conn, const catalog::table& t, operation op,
                         const scope& s, const nlohmann::json& new_row,
                         const nlohmann::json& old_row) {
  if (op == operation::read) return core::ok_v;
  if (!s.signed_in()) return core::unauthorized("Sign in to change data.");
  if (!client_may(t, op)) return refused_operation(t, op);
  core::status st = core::ok_v;
  switch (op) {
    case operation::insert:
      st = after_insert(conn, t, s, new_row);
      break;
    case operation::update:
      st = after_update(conn, t, s, new_row, old_row);
      break;
    case operation::remove:
      st = after_remove(conn, t, s, old_row);
      break;
    case operation::read:
      break;
  }
  if (!st.ok()) return st;
  // Rights come after the table's own checks, so a table's more specific refusal is the one
  // reported when both would fail.
  if (auto rights = check_write_rights(conn, t, op, s, new_row, old_row); !rights.ok())
    return rights;
  // Money effects and the stock log come last, so a write refused above reaches neither.
  if (auto money = after_money_write(conn, t, op, new_row, old_row); !money.ok()) return money;
  return log_stock_write(conn, t, op, new_row, old_row);
}

}  // namespace veltrano::rules
