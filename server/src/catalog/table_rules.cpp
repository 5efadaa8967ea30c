/*
 * Lists by hand the row rule, column flags and publication of each table. catalog::load() matches
 * the list with the database by name, and a table absent on either side, or a named column absent
 * from the database, stops the load. Small helpers write the common shapes; longer entries give
 * the fields in the order of table_rules, where swapping two neighbouring lists would still
 * compile. The list is built once, on first use, and shared after that.
 */
#include "catalog/table_rules.h"

namespace veltrano::catalog {

namespace {

using k = rule_kind;

// For rows that carry their own clinic in clinic_id; no flags, not published.
table_rules clinic_table(std::string_view name) {
  return {name, k::clinic, "clinic_id", ""};
}
// Same column as clinic_table(), but the rows are filed under the root clinic, so a patient of a
// branch belongs to the branch's parent.
table_rules root_table(std::string_view name) {
  return {name, k::root_clinic, "clinic_id", ""};
}
// For rows that reach their clinic through another row: treatments goes through appointment_id to
// appointments, which has the clinic_id. `column` must be a foreign key to `parent`.
table_rules child_table(std::string_view name, std::string_view column, std::string_view parent) {
  return {name, k::via, column, parent};
}
// The empty rule column is accepted only for this kind, since apply_rules() returns before looking
// it up. Secret columns must still exist.
table_rules internal_table(std::string_view name, std::vector<std::string_view> secret = {}) {
  return {name, k::internal, "", "", false, {}, {}, std::move(secret)};
}

// The entries hold views, not strings, so names must be literals; one put together at run time
// would dangle after build() returns.
std::vector<table_rules> build() {
  std::vector<table_rules> t;
  // Identity and clinics
  t.push_back({"clinics", k::clinic, "id", "", false, {}, {"created_by"}});
  // The rule column here is the member's user_id, not a clinic column.
  t.push_back({"clinic_members", k::self, "user_id", ""});
  // code_hash has two flags: server_only keeps clients from writing it, secret keeps the stored
  // hash out of answers.
  t.push_back(
      {"verification_codes", k::service, "clinic_id", "", false, {"code_hash"}, {}, {"code_hash"}});
  // Patients and clinical
  t.push_back(root_table("patients"));
  t.push_back(root_table("case_papers"));
  t.push_back(clinic_table("prescriptions"));
  t.push_back(child_table("patient_xrays", "patient_id", "patients"));
  t.push_back(child_table("patient_documents", "patient_id", "patients"));
  t.push_back(child_table("treatments", "appointment_id", "appointments"));
  // Scheduling
  t.push_back({"appointments", k::clinic, "clinic_id", "", true});
  t.push_back(clinic_table("doctors"));
  // Billing and finance
  // paid_amount follows the payments; the payment procedures and the discount and total
  // writes keep it. The invoices, their discounts and the cash book are published, so the
  // finance screens follow the money changed on other devices.
  t.push_back({"invoices", k::root_clinic, "clinic_id", "", true, {"paid_amount"}});
  t.push_back(child_table("invoice_items", "invoice_id", "invoices"));
  // Written out in full because child_table() cannot set published.
  t.push_back({"invoice_discounts", k::via, "invoice_id", "invoices", true});
  t.push_back(child_table("invoice_payments", "invoice_id", "invoices"));
  // clinic_id is both the rule column and stamped, so the server itself fills in the value that
  // the row rule looks at.
  t.push_back({"ledger_entries",
               k::root_clinic,
               "clinic_id",
               "",
               true,
               {"petty_cash_entry_id", "payment_id"},
               {"clinic_id"}});
  t.push_back(root_table("vendors"));
  t.push_back(root_table("vendor_transactions"));
  t.push_back(root_table("petty_cash_entries"));
  // Documents and consent
  t.push_back(clinic_table("consent_templates"));
  // Published, so the paperwork lists show a form signed on the patient's phone as it is signed.
  t.push_back({"consent_links",
               k::clinic,
               "clinic_id",
               "",
               true,
               {"signature_name", "signature_data_url", "signed_at", "signed_template_name",
                "signed_content"}});
  // Configuration and master lists
  t.push_back(
      {"clinic_settings",
       k::clinic,
       "clinic_id",
       "",
       false,
       {"master_password_hash", "master_password_set", "recovery_phone", "recovery_phone_verified",
        "recovery_email", "recovery_email_verified", "whatsapp_mode"},
       {"updated_at"},
       {"master_password_hash"}});
  t.push_back(clinic_table("procedures"));
  t.push_back(clinic_table("medication_pricing"));
  t.push_back(clinic_table("prescription_sets"));
  // These lists share one shape: a new one needs its name here and a table in the database, and
  // either without the other stops the load.
  for (std::string_view list :
       {"complaints", "medical_history_list", "advice_list", "on_examination_list",
        "dental_history_list", "diagnosis_list", "allergies_list", "medications_list"})
    t.push_back(clinic_table(list));
  // Staff and attendance
  t.push_back(clinic_table("staff"));
  t.push_back({"staff_permissions", k::clinic, "clinic_id", "", false, {}, {"updated_at"}});
  t.push_back(child_table("attendance", "staff_id", "staff"));
  // Notifications and messaging
  t.push_back(clinic_table("notification_preferences"));
  t.push_back({"message_logs", k::service, "clinic_id", ""});
  // Operations
  t.push_back(clinic_table("offers"));
  t.push_back(root_table("offer_campaigns"));
  t.push_back(child_table("offer_campaign_items", "campaign_id", "offer_campaigns"));
  // The flags keep a client from marking a coupon as used, or from changing who used it and when.
  t.push_back({"privilege_coupons",
               k::root_clinic,
               "clinic_id",
               "",
               false,
               {"is_used", "used_by_name", "used_by_phone", "used_at"}});
  t.push_back({"inventory_items", k::clinic, "clinic_id", "", false, {}, {"updated_at"}});
  t.push_back(clinic_table("inventory_movements"));
  t.push_back(clinic_table("lab_orders"));
  t.push_back(clinic_table("lab_partners"));
  // Even the rule column is server_only, so a client cannot choose the clinic a report is filed
  // under.
  t.push_back({"generated_reports",
               k::service,
               "clinic_id",
               "",
               false,
               {"clinic_id", "report_type", "report_name", "category", "period_from", "period_to",
                "generated_at", "generated_by", "storage_path"}});
  // status is closed to clients, while submitted_by is filled in by the server on insert.
  t.push_back({"support_tickets",
               k::clinic,
               "clinic_id",
               "",
               false,
               {"status", "updated_at"},
               {"submitted_by"}});
  t.push_back(
      {"feature_requests", k::clinic, "clinic_id", "", false, {"status"}, {"submitted_by"}});
  t.push_back({"clinic_feedback", k::clinic, "clinic_id", "", false, {}, {"submitted_by"}});
  // Server-internal: never reachable through the table API
  t.push_back(internal_table("users", {"password_hash"}));
  t.push_back(internal_table("refresh_tokens", {"token_hash"}));
  t.push_back(internal_table("recovery_tokens", {"token_hash"}));
  t.push_back(internal_table("storage_objects"));
  t.push_back(internal_table("storage_clinic_totals"));
  t.push_back(internal_table("delete_grants"));
  t.push_back(internal_table("password_failures"));
  // rate_limiter counts, adds and prunes these rows.
  t.push_back(internal_table("rate_events"));
  t.push_back(internal_table("sign_in_addresses", {"key_hash"}));
  t.push_back(internal_table("public_bookings"));
  // Bookkeeping tables need an entry too, because load() refuses a table without a rule.
  t.push_back(internal_table("schema_migrations"));
  t.push_back(internal_table("scheduled_send_claims"));
  return t;
}

}  // namespace

const std::vector<table_rules>& schema_table_rules() {
  // C++ initialises a local static once, even with concurrent first calls, and it lives until
  // exit, so callers may keep pointers to the entries.
  static const std::vector<table_rules> rules = build();
  return rules;
}

}  // namespace veltrano::catalog
