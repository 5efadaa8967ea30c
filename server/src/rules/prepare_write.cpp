#include <array>
#include <string_view>

#include "catalog/value_codec.h"
#include "markup/consent_html.h"
#include "rules/clinic_privileges.h"
#include "rules/clinic_reach.h"
#include "rules/money_writes.h"
#include "rules/parent_lookup.h"
#include "rules/refusal.h"
#include "rules/row_fields.h"
#include "rules/row_rules.h"
#include "rules/server_time.h"
#include "rules/staff_privileges.h"
#include "rules/stored_value.h"
#include "rules/write_policy.h"
#include "store/sqlite_error.h"

namespace veltrano::rules {

namespace {

using catalog::rule_kind;
using json = nlohmann::json;

bool absent(const json& row, std::string_view key) {
  return !has_field(row, key) || row.at(std::string(key)).is_null();
}

// Columns an update of these tables may name; a repeated clinic_id is compared with the
// stored row afterwards.
struct update_columns {
  std::string_view table;
  std::array<std::string_view, 3> columns;
};
constexpr std::array<update_columns, 3> limited_updates{{
    {"clinics", {"name", "slug", ""}},
    {"clinic_members", {"is_current", "clinic_id", ""}},
    {"privilege_coupons", {"code", "clinic_id", ""}},
}};

// Columns an update may never name although an insert may.
struct insert_only_column {
  std::string_view table;
  std::string_view column;
};
constexpr std::array<insert_only_column, 2> insert_only_columns{{
    {"vendors", "amount_owed"},       // moved only by vendor_transactions
    {"inventory_items", "quantity"},  // moved only by apply_stock_movement
}};

core::status check_columns(const catalog::table& t, operation op, const json& row) {
  for (const auto& [key, value] : row.items()) {
    const catalog::column* c = t.find(key);
    if (c == nullptr) continue;  // the caller answers unknown columns with 42703
    if (c->server_only || c->secret) return refused_column(t, key);
  }
  if (op != operation::update) return core::ok_v;
  for (const auto& u : limited_updates) {
    if (u.table != t.name) continue;
    for (const auto& [key, value] : row.items()) {
      bool allowed = false;
      for (auto c : u.columns) allowed = allowed || (!c.empty() && c == key);
      if (!allowed) return refused_column(t, key);
    }
  }
  for (const auto& c : insert_only_columns)
    if (c.table == t.name && has_field(row, c.column)) return refused_column(t, c.column);
  return core::ok_v;
}

// [stamped] columns take the server's value whatever the client sent. The ledger's clinic is
// stamped by file_ledger_entry.
core::status stamp_columns(const catalog::table& t, operation op, const scope& s, json& row) {
  for (const auto& c : t.columns) {
    if (!c.stamped) continue;
    if (c.name == "updated_at") {
      row[c.name] = utc_timestamp();
    } else if (c.name == "created_by" || c.name == "submitted_by") {
      if (op == operation::insert) {
        row[c.name] = c.name == "created_by" ? json(*s.user_id)
                      : s.email.empty()      ? json(nullptr)
                                             : json(s.email);
      } else {
        row.erase(c.name);
      }
    } else if (!(t.name == "ledger_entries" && c.name == "clinic_id")) {
      return core::internal("rules: no stamp for " + t.name + "." + c.name);
    }
  }
  return core::ok_v;
}

// The clinic a row takes from its parent instead of the current clinic (the schema's
// triggers hold coupons to their campaign's clinic).
struct parent_clinic {
  std::string_view table;
  std::string_view fk_column;
  std::string_view parent_table;
};
constexpr std::array<parent_clinic, 2> clinic_from_parent{{
    {"vendor_transactions", "vendor_id", "vendors"},
    {"privilege_coupons", "campaign_id", "offer_campaigns"},
}};

core::status parent_writable(store::connection& conn, const scope& s, std::string_view parent_table,
                             const std::string& id, std::string* clinic_out) {
  std::vector<std::string> cols;
  if (clinic_out != nullptr) cols.push_back("clinic_id");
  auto r = writable_row(conn, s, parent_table, id, cols);
  if (!r.ok()) return r.err();
  // A parent out of reach answers as a missing one, so other clinics' ids cannot be probed.
  if (!*r) return store::foreign_key_error();
  if (clinic_out != nullptr) *clinic_out = text_or_empty((**r)[0]);
  return core::ok_v;
}

// ledger_entries.clinic_id: the invoice's clinic when invoice_id is set, else the root of the
// writer's current clinic.
core::status file_ledger_entry(store::connection& conn, const catalog::table& t, operation op,
                               const scope& s, json& row) {
  std::string clinic;
  if (auto invoice = field_id(row, "invoice_id")) {
    if (auto st = parent_writable(conn, s, "invoices", *invoice, &clinic); !st.ok()) return st;
  } else if (s.root_clinic) {
    clinic = *s.root_clinic;
  }
  if (op == operation::update) {
    row.erase("clinic_id");  // fixed at insert
    return core::ok_v;
  }
  if (clinic.empty()) return refused(t, "You need a clinic to add rows.");
  row["clinic_id"] = clinic;
  return core::ok_v;
}

// The clinic column of an insert: the given clinic (which must be visible), else the parent's,
// else the current clinic (its root for root-filed tables).
core::status file_under_clinic(store::connection& conn, const catalog::table& t, const scope& s,
                               json& row) {
  if (t.rule.kind != rule_kind::clinic && t.rule.kind != rule_kind::root_clinic) return core::ok_v;
  if (t.name == "clinics") return core::ok_v;  // filed under its own id
  if (t.name == "ledger_entries") return file_ledger_entry(conn, t, operation::insert, s, row);
  const std::string& col = t.rule.column;

  for (const auto& p : clinic_from_parent) {
    if (p.table != t.name) continue;
    auto parent_id = field_id(row, p.fk_column);
    if (!parent_id) break;  // the store refuses the missing parent
    std::string clinic;
    if (auto st = parent_writable(conn, s, p.parent_table, *parent_id, &clinic); !st.ok())
      return st;
    if (absent(row, col)) row[col] = clinic;
  }

  if (absent(row, col) && t.name != "staff_permissions") {
    const auto& fallback = t.rule.kind == rule_kind::root_clinic ? s.root_clinic : s.current_clinic;
    if (!fallback) return refused(t, "You need a clinic to add rows.");
    row[col] = *fallback;
  }
  if (auto clinic = field_id(row, col); clinic && !clinic_writable(t, s, *clinic))
    return refused(t, "new row violates row-level security policy for table \"" + t.name + "\"");
  return core::ok_v;
}

core::status prepare_attendance(store::connection& conn, const catalog::table& t, operation op,
                                const scope& s, json& row) {
  attendance_access access = attendance_access::own;
  if (auto staff_id = field_id(row, "staff_id")) {
    auto a = attendance_access_for(conn, s, *staff_id);
    if (!a.ok()) return a.err();
    access = *a;
    if (access == attendance_access::none)
      return refused(t, "You can record attendance only for yourself.");
  } else if (op == operation::insert) {
    return core::ok_v;  // the store refuses the missing staff row
  }
  // An update patch reaches only the caller's own rows unless they manage attendance
  // somewhere; the mixed case is corrected per row after the write.
  if (op == operation::update && manages_attendance_anywhere(s)) return core::ok_v;
  if (access != attendance_access::own) return core::ok_v;

  const std::string now = utc_timestamp();
  for (const char* col : {"clock_in_at", "clock_out_at"})
    if (!absent(row, col)) row[col] = now;
  if (op == operation::insert && has_field(row, "clock_in_at") && has_field(row, "date")) {
    // An upsert on (staff_id, date) keeps a stored clock-in.
    auto r = conn.query(
        "SELECT \"clock_in_at\" FROM \"attendance\" WHERE \"staff_id\" = ? AND \"date\" = ?",
        {*field_id(row, "staff_id"),
         row["date"].is_string() ? row["date"].get<std::string>() : std::string()});
    if (!r.ok()) return r.err();
    if (!r->data.empty() && text_of(r->data.front()[0])) row.erase("clock_in_at");
  }
  return core::ok_v;
}

// Consent links start pending and expire within five minutes.
core::status prepare_consent_link(const catalog::table& t, json& row) {
  if (has_field(row, "status") && field_text(row, "status") != "pending")
    return refused_column(t, "status");
  const std::string latest = utc_timestamp(5 * 60 * 1000);
  if (absent(row, "expires_at")) {
    row["expires_at"] = latest;
    return core::ok_v;
  }
  const catalog::column* c = t.find("expires_at");
  if (c == nullptr) return core::internal("rules: consent_links without expires_at");
  auto v = catalog::encode_value(*c, row["expires_at"]);
  if (!v.ok()) return v.err();
  const std::string given = text_or_empty(*v);
  row["expires_at"] = given < latest ? given : latest;
  return core::ok_v;
}

// Consent texts are shown to patients as HTML: only bare paragraphs and headings are kept.
void reduce_template_content(json& row) {
  auto it = row.find("content");
  if (it != row.end() && it->is_string()) *it = markup::reduce_consent_html(it->get<std::string>());
}

// The owner's settings row starts with the account's address as its verified recovery e-mail
// when that address was confirmed by a sign-up code: the owner proved it then, and asking again
// on the security page would only repeat the proof.
core::status adopt_signup_email(store::connection& conn, const scope& s, json& row) {
  auto r = conn.query(
      "SELECT u.\"email\" FROM \"users\" AS u WHERE u.\"id\" = ? AND EXISTS (SELECT 1 FROM "
      "\"verification_codes\" AS v WHERE v.\"purpose\" = 'signup' AND v.\"target\" = "
      "lower(u.\"email\") AND v.\"verified_at\" IS NOT NULL)",
      {*s.user_id});
  if (!r) return std::move(r).err();
  if (r->data.empty()) return core::ok_v;
  row["recovery_email"] = text_or_empty(r->data[0][0]);
  row["recovery_email_verified"] = true;
  return core::ok_v;
}

core::status prepare_insert(store::connection& conn, const catalog::table& t, const scope& s,
                            json& row) {
  if (t.name == "clinic_members" && absent(row, "is_current")) row["is_current"] = true;
  if (t.name == "staff" && absent(row, "is_active")) row["is_active"] = true;
  for (const char* dated : {"vendor_transactions", "petty_cash_entries"})
    if (t.name == dated && absent(row, "entry_date")) row["entry_date"] = clinic_local_date();
  if (auto st = file_under_clinic(conn, t, s, row); !st.ok()) return st;

  if (t.rule.kind == rule_kind::via) {
    if (auto parent_id = field_id(row, t.rule.column))
      if (auto st = parent_writable(conn, s, t.rule.parent_table, *parent_id, nullptr); !st.ok())
        return st;
  }

  if (t.name == "clinics") return check_clinic_insert(t, s, row);
  if (t.name == "clinic_members") return check_membership_insert(conn, t, s, row);
  if (t.name == "staff") return check_staff_insert(conn, t, s, row);
  if (t.name == "staff_permissions") return check_permission_write(conn, t, s, row);
  if (t.name == "attendance") return prepare_attendance(conn, t, operation::insert, s, row);
  if (t.name == "consent_links") return prepare_consent_link(t, row);
  if (t.name == "clinic_settings") {
    if (!absent(row, "owner_id") && field_id(row, "owner_id") != s.user_id)
      return refused_column(t, "owner_id");
    if (!absent(row, "owner_id")) return adopt_signup_email(conn, s, row);
  }
  return core::ok_v;
}

core::status prepare_update(store::connection& conn, const catalog::table& t, const scope& s,
                            json& row) {
  if (t.rule.kind == rule_kind::via) {
    if (auto parent_id = field_id(row, t.rule.column))
      if (auto st = parent_writable(conn, s, t.rule.parent_table, *parent_id, nullptr); !st.ok())
        return st;
  }
  if (t.name == "ledger_entries") return file_ledger_entry(conn, t, operation::update, s, row);
  if (t.name == "attendance") return prepare_attendance(conn, t, operation::update, s, row);
  return core::ok_v;
}

}  // namespace

core::status prepare_write(store::connection& conn, const catalog::table& t, operation op,
                           const scope& s, nlohmann::json& row) {
  if (op == operation::read) return core::ok_v;
  if (!s.signed_in()) return core::unauthorized("Sign in to change data.");
  if (!client_may(t, op)) return refused_operation(t, op);
  if (op == operation::remove) return core::ok_v;
  if (!row.is_object()) return core::bad_request("Each row must be a JSON object.", "PGRST102");

  if (auto st = prepare_money_write(t, op, row); !st.ok()) return st;
  if (auto st = check_columns(t, op, row); !st.ok()) return st;
  if (auto st = stamp_columns(t, op, s, row); !st.ok()) return st;
  if (t.name == "consent_templates") reduce_template_content(row);
  return op == operation::insert ? prepare_insert(conn, t, s, row)
                                 : prepare_update(conn, t, s, row);
}

}  // namespace veltrano::rules
