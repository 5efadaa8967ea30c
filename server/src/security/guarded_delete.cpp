/*
 * Decides whether a delete on a guarded table may go ahead, from short-lived rows in
 * delete_grants. A grant is written per user and clinic, and two checks read it back: a coarse one
 * on the table that accepts a live grant for any clinic, and an exact one per removed row that
 * needs a grant for that row's own clinic. Neither check uses a grant up, so one grant covers
 * several deletes until it expires.
 */
#include "security/guarded_delete.h"

#include <string>

#include "rules/row_fields.h"
#include "rules/stored_value.h"

namespace veltrano::security {
namespace {

core::error password_required() {
  return core::forbidden("Master password required.");
}

// With a clinic, only a grant for that clinic counts; with nullopt, any live grant of the user
// does. The comparison is strict: a grant given at second 1000 expires at 1300 and no longer
// counts at 1300.
core::result<bool> holds_grant(store::connection& c, const std::string& user_id,
                               const std::optional<std::string>& clinic_id, std::int64_t now) {
  auto r = clinic_id ? c.query(
                           "SELECT 1 FROM \"delete_grants\" WHERE \"user_id\" = ? AND "
                           "\"clinic_id\" = ? AND \"expires_at\" > ?",
                           {user_id, *clinic_id, auth::timestamp_text(now)})
                     : c.query(
                           "SELECT 1 FROM \"delete_grants\" WHERE \"user_id\" = ? AND "
                           "\"expires_at\" > ? LIMIT 1",
                           {user_id, auth::timestamp_text(now)});
  if (!r) return std::move(r).err();
  return !r->data.empty();
}

}  // namespace

bool is_guarded_table(std::string_view table) {
  return table == "patients" || table == "case_papers" || table == "invoices" ||
         table == "invoice_payments";
}

core::status give_delete_grant(store::connection& c, std::string_view user_id,
                               std::string_view clinic_id, std::int64_t now) {
  // A clinic without a parent is its own root, so COALESCE falls back to its own id. An unknown
  // clinic gives no row and leaves just the id passed in.
  auto root =
      c.query("SELECT COALESCE(\"parent_clinic_id\", \"id\") FROM \"clinics\" WHERE \"id\" = ?",
              {std::string(clinic_id)});
  if (!root) return std::move(root).err();
  std::vector<std::string> clinics{std::string(clinic_id)};
  if (!root->data.empty()) {
    std::string r = rules::text_or_empty(root->data[0][0]);
    if (r != clinic_id) clinics.push_back(r);
  }
  // The upsert moves the expiry of an existing grant, so a repeated password check renews it
  // instead of failing on the duplicate key.
  for (const auto& clinic : clinics) {
    auto w = c.execute(
        "INSERT INTO \"delete_grants\" (\"user_id\", \"clinic_id\", \"expires_at\") VALUES (?, ?, "
        "?) "
        "ON CONFLICT (\"user_id\", \"clinic_id\") DO UPDATE SET \"expires_at\" = "
        "excluded.\"expires_at\"",
        {std::string(user_id), clinic, auth::timestamp_text(now + grant_seconds)});
    if (!w) return std::move(w).err();
  }
  return core::ok_v;
}

core::status guarded_delete_allowed(store::connection& c, const catalog::table& t,
                                    const rules::scope& s, std::int64_t now) {
  if (!is_guarded_table(t.name)) return core::ok_v;
  if (!s.user_id) return password_required();
  auto held = holds_grant(c, *s.user_id, std::nullopt, now);
  if (!held) return std::move(held).err();
  return *held ? core::status(core::ok_v) : core::status(password_required());
}

core::status guarded_row_delete_allowed(store::connection& c, const catalog::table& t,
                                        const rules::scope& s, const nlohmann::json& old_row,
                                        std::int64_t now) {
  if (!is_guarded_table(t.name)) return core::ok_v;
  if (!s.user_id) return password_required();
  std::optional<std::string> clinic;
  if (t.name == "invoice_payments") {
    auto invoice = rules::field_id(old_row, "invoice_id");
    if (!invoice) return password_required();
    auto r = c.query("SELECT \"clinic_id\" FROM \"invoices\" WHERE \"id\" = ?", {*invoice});
    if (!r) return std::move(r).err();
    if (!r->data.empty()) clinic = rules::text_of(r->data[0][0]);
  } else {
    clinic = rules::field_id(old_row, "clinic_id");
  }
  // A row whose clinic can't be determined is refused here, because passing nullopt on to
  // holds_grant would accept a grant for any clinic.
  if (!clinic) return password_required();
  auto held = holds_grant(c, *s.user_id, clinic, now);
  if (!held) return std::move(held).err();
  return *held ? core::status(core::ok_v) : core::status(password_required());
}

}  // namespace veltrano::security
