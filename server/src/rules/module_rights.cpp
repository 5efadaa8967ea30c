#include "rules/module_rights.h"

#include <algorithm>
#include <initializer_list>

#include "core/error.h"
#include "rules/scope.h"

namespace veltrano::rules {

namespace {

using list = std::vector<grant>;

// The given modules' right `r`.
list by(right r, std::initializer_list<std::string_view> modules) {
  list out;
  for (auto m : modules) out.push_back({m, r});
  return out;
}
list operator+(list a, const list& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const list member{{"member", right::read}};
const list signed_in{{"signed_in", right::read}};
const list nobody{};

// A module's own table: read, write, edit, delete all in that module.
table_access own(std::string_view table, std::initializer_list<std::string_view> modules) {
  return {table, by(right::read, modules), by(right::write, modules), by(right::edit, modules),
          by(right::remove, modules)};
}

// Which screen reads and writes which table, under which right. A page's module guards what
// the page does; the Control Center's sections go by the staff module (and the settings module
// for the clinic's configuration).
std::vector<table_access> build_tables() {
  using r = right;
  std::vector<table_access> t;
  // Sign-up, branches and the branch switcher; the privilege rules decide who may. A new
  // clinic and its first membership come before the caller is a member of it.
  t.push_back({"clinics", member, signed_in, member, nobody});
  t.push_back({"clinic_members", member, signed_in, member, nobody});
  t.push_back({"verification_codes", by(r::read, {"verification"}), nobody, nobody, nobody});

  // Patients and the visit. The booking form registers and corrects patients; the case paper
  // adds the terms it meets to the master lists.
  const std::initializer_list<std::string_view> patient_readers = {
      "dashboard", "appointments", "patients", "doctors",   "finance",
      "inventory", "lab",          "reports",  "marketing", "consent_forms"};
  t.push_back({"patients", by(r::read, patient_readers), by(r::write, {"patients", "appointments"}),
               by(r::edit, {"patients"}) +
                   list{{"appointments", r::edit, {"name", "age", "gender", "city"}}},
               by(r::remove, {"patients"})});
  // The bell's patient summary reads visits.
  t.push_back({"case_papers", by(r::read, {"patients", "dashboard", "appointments", "reports"}),
               by(r::write, {"patients"}), by(r::edit, {"patients"}), by(r::remove, {"patients"})});
  t.push_back({"prescriptions", by(r::read, {"patients", "doctors", "reports"}),
               by(r::write, {"patients"}), by(r::edit, {"patients"}), by(r::remove, {"patients"})});
  t.push_back(own("patient_xrays", {"patients"}));
  t.push_back(own("patient_documents", {"patients"}));
  t.push_back(
      {"treatments", by(r::read, {"dashboard", "appointments", "patients", "finance", "reports"}),
       by(r::write, {"appointments", "patients"}), by(r::edit, {"appointments", "patients"}),
       by(r::remove, {"appointments", "patients"})});

  // Scheduling. The bell's acceptance confirms a booking for any reader of the dashboard; the
  // prescription dialog books the next visit.
  t.push_back(
      {"appointments",
       by(r::read, {"dashboard", "appointments", "patients", "doctors", "finance", "reports"}),
       by(r::write, {"appointments", "patients"}),
       by(r::edit, {"appointments"}) + list{{"dashboard", r::read, {"status"}}},
       by(r::remove, {"appointments"})});
  t.push_back({"doctors",
               by(r::read, {"dashboard", "appointments", "patients", "doctors", "finance", "lab",
                            "reports", "consent_forms", "staff"}),
               by(r::write, {"doctors"}), by(r::edit, {"doctors"}), by(r::remove, {"doctors"})});

  // Money is written under the finance module's rights whichever screen writes it: the visit's
  // invoice from the case paper and a lab order's cost from the lab page or the visit need
  // finance write like the finance page. The appointment card and the dashboard read what is
  // due.
  const std::initializer_list<std::string_view> bill_readers = {
      "finance", "patients", "dashboard", "appointments", "doctors", "reports"};
  for (std::string_view table : {"invoices", "invoice_items", "invoice_discounts"})
    t.push_back({table, by(r::read, bill_readers), by(r::write, {"finance"}),
                 by(r::edit, {"finance"}), by(r::remove, {"finance"})});
  // Payments are recorded and removed by their procedures alone.
  t.push_back({"invoice_payments", by(r::read, bill_readers), nobody, nobody, nobody});
  t.push_back({"ledger_entries", by(r::read, {"finance", "reports"}), by(r::write, {"finance"}),
               by(r::edit, {"finance"}), by(r::remove, {"finance"})});
  t.push_back({"vendors", by(r::read, {"finance", "vendors", "lab", "inventory"}),
               by(r::write, {"finance"}), by(r::edit, {"finance"}), by(r::remove, {"finance"})});
  t.push_back({"vendor_transactions", by(r::read, {"finance", "vendors", "lab"}),
               by(r::write, {"finance"}), nobody, nobody});
  t.push_back(own("petty_cash_entries", {"finance"}));

  // Paperwork; the patient profile sends consent forms.
  t.push_back({"consent_templates", by(r::read, {"consent_forms", "patients"}),
               by(r::write, {"consent_forms"}), by(r::edit, {"consent_forms"}),
               by(r::remove, {"consent_forms"})});
  t.push_back({"consent_links", by(r::read, {"consent_forms", "patients"}),
               by(r::write, {"consent_forms", "patients"}), nobody,
               by(r::remove, {"consent_forms"})});

  // Configuration: every screen reads the clinic's settings row (branding, printing, hours);
  // the Control Center writes it, and the review page its review link.
  t.push_back(
      {"clinic_settings", member, by(r::write, {"staff", "settings"}),
       by(r::edit, {"staff", "settings"}) + list{{"marketing", r::edit, {"google_review_link"}}},
       nobody});
  const auto config_tables = {"procedures", "medication_pricing", "prescription_sets"};
  for (std::string_view table : config_tables)
    t.push_back(
        {table,
         by(r::read, {"patients", "finance", "appointments", "dashboard", "staff", "settings"}),
         by(r::write, {"staff", "settings"}), by(r::edit, {"staff", "settings"}),
         by(r::remove, {"staff", "settings"})});
  for (std::string_view table :
       {"complaints", "medical_history_list", "advice_list", "on_examination_list",
        "dental_history_list", "diagnosis_list", "allergies_list", "medications_list"})
    t.push_back({table, by(r::read, {"patients", "staff", "settings"}),
                 by(r::write, {"patients", "staff", "settings"}),
                 by(r::edit, {"staff", "settings"}), by(r::remove, {"staff", "settings"})});

  // Staff: every member reads the roster (names, signatures, their own rights) and writes their
  // own profile and clock; the privilege rules hold the rest to admins and staff managers.
  t.push_back({"staff", member, member, member, by(r::remove, {"staff"})});
  t.push_back({"staff_permissions", member, by(r::edit, {"staff"}), by(r::edit, {"staff"}),
               by(r::edit, {"staff"})});
  t.push_back({"attendance", member, member, member, by(r::remove, {"staff"})});

  // Notifications and the message log (Control Center).
  t.push_back({"notification_preferences", by(r::read, {"staff", "settings"}),
               by(r::write, {"staff", "settings"}), by(r::edit, {"staff", "settings"}),
               by(r::remove, {"staff", "settings"})});
  t.push_back({"message_logs", by(r::read, {"staff", "settings"}), nobody, nobody, nobody});

  // Operations: the offers section of the Control Center, the invoice editor's discounts.
  t.push_back({"offers", by(r::read, {"finance", "patients", "marketing", "staff", "settings"}),
               by(r::write, {"marketing", "staff", "settings"}),
               by(r::edit, {"marketing", "staff", "settings"}),
               by(r::remove, {"marketing", "staff", "settings"})});
  for (std::string_view table : {"offer_campaigns", "offer_campaign_items", "privilege_coupons"})
    t.push_back(own(table, {"marketing", "staff", "settings"}));
  t.push_back({"inventory_items", by(r::read, {"inventory"}), by(r::write, {"inventory"}),
               by(r::edit, {"inventory"}), by(r::remove, {"inventory"})});
  // Written by apply_stock_movement and with an item's creation and deletion alone.
  t.push_back({"inventory_movements", by(r::read, {"inventory"}), nobody, nobody, nobody});
  // Lab work is the lab module's, from the lab page and from the case paper's order form alike.
  t.push_back({"lab_orders", by(r::read, {"lab", "patients", "reports"}), by(r::write, {"lab"}),
               by(r::edit, {"lab"}), by(r::remove, {"lab"})});
  t.push_back({"lab_partners", by(r::read, {"lab", "patients"}), by(r::write, {"lab"}),
               by(r::edit, {"lab"}), by(r::remove, {"lab"})});
  // Reports: the download counter is the one client write.
  t.push_back({"generated_reports", by(r::read, {"reports"}), nobody,
               list{{"reports", r::read, {"download_count"}}}, nobody});
  // The support center needs no right.
  t.push_back({"support_tickets", member, member, nobody, nobody});
  t.push_back({"feature_requests", member, member, nobody, nobody});
  t.push_back({"clinic_feedback", nobody, member, nobody, nobody});
  return t;
}

std::vector<call_access> build_calls() {
  using r = right;
  std::vector<call_access> c;
  const call_access anonymous{"", {}, true};
  for (std::string_view name :
       {"get_clinic_booking_info", "get_clinic_booking_color", "get_clinic_booking_logo",
        "get_clinic_booking_alert_phone", "get_active_offer_campaign", "get_public_busy_slots",
        "check_privilege_coupon", "create_public_booking", "redeem_privilege_coupon",
        "get_consent_link", "sign_consent_link", "send-signup-otp", "verify-signup-otp"}) {
    call_access a = anonymous;
    a.name = name;
    c.push_back(a);
  }
  c.push_back({"clinic_role", member});
  // A suspended member holds no membership, and is told so.
  c.push_back({"clinic_access", signed_in});
  c.push_back({"switch_current_clinic", member});
  // The dashboard asks once per session; the guarded deletes ask before they delete.
  c.push_back({"verify_master_password", member});
  for (std::string_view name : {"set_master_password", "verify_recovery_phone",
                                "verify_recovery_email", "send-verification-email"})
    c.push_back({name, by(r::write, {"verification"})});
  // Booking, the bell, the patient profile, billing, paperwork and the Control Center's test
  // sends all message patients.
  c.push_back(
      {"send-whatsapp-message", by(r::read, {"dashboard", "appointments", "patients", "finance",
                                             "consent_forms", "staff", "settings"})});
  c.push_back({"manage-staff", by(r::write, {"staff"}) + by(r::edit, {"staff"})});
  c.push_back({"record_invoice_payment", by(r::write, {"finance"})});
  c.push_back({"remove_invoice_payment", by(r::remove, {"finance"})});
  for (std::string_view name : {"finance_invoice_figures", "finance_invoice_page",
                                "finance_ledger_page", "finance_ledger_totals"})
    c.push_back({name, by(r::read, {"finance"})});
  c.push_back({"dashboard_sheet", by(r::read, {"dashboard"})});
  c.push_back({"dashboard_cards", by(r::read, {"dashboard"})});
  c.push_back({"calendar_days", by(r::read, {"appointments"})});
  for (std::string_view name : {"patient_list_page", "patient_list_summary"})
    c.push_back({name, by(r::read, {"patients"})});
  c.push_back({"apply_stock_movement", by(r::write, {"inventory"}) + by(r::edit, {"inventory"})});
  for (std::string_view name :
       {"increment_report_download", "generate-report", "send-custom-report"})
    c.push_back({name, by(r::read, {"reports"})});
  return c;
}

// The screens that upload: doctor and staff signatures from their dialogs, the member's own
// photo and signature from the profile page (and a staff manager's, who sets staff photos), the
// clinic's logo and branding from the Control Center, patient scans and documents from the patient
// file. Report files are the server's.
std::vector<bucket_access> build_buckets() {
  using r = right;
  const list configuration =
      by(r::write, {"staff", "settings"}) + by(r::edit, {"staff", "settings"});
  return {
      {"clinic-assets", "doctor-signatures", member,
       by(r::write, {"doctors"}) + by(r::edit, {"doctors"}), by(r::remove, {"doctors"})},
      {"clinic-assets", "staff-signatures", member,
       by(r::write, {"staff"}) + by(r::edit, {"staff"}), by(r::remove, {"staff"}), true},
      {"clinic-assets", "staff-photos", member, by(r::edit, {"staff"}), by(r::edit, {"staff"}),
       true},
      {"clinic-assets", "clinic-template", member, configuration,
       by(r::edit, {"staff", "settings"})},
      {"clinic-branding", "", member, configuration, by(r::edit, {"staff", "settings"})},
      {"avatars", "", member, by(r::edit, {"staff"}), by(r::edit, {"staff"})},
      {"xrays", "", member, by(r::write, {"patients"}), by(r::remove, {"patients"})},
      {"documents", "", member, by(r::write, {"patients"}), by(r::remove, {"patients"})},
      {"reports", "", by(r::read, {"reports"}), nobody, nobody},
  };
}

}  // namespace

std::optional<std::size_t> module_index(std::string_view module) {
  for (std::size_t i = 0; i < permission_modules.size(); ++i)
    if (permission_modules[i] == module) return i;
  return std::nullopt;
}

const std::vector<table_access>& table_access_map() {
  static const std::vector<table_access> map = build_tables();
  return map;
}

const std::vector<call_access>& call_access_map() {
  static const std::vector<call_access> map = build_calls();
  return map;
}

const std::vector<bucket_access>& bucket_access_map() {
  static const std::vector<bucket_access> map = build_buckets();
  return map;
}

const bucket_access* access_of_file(std::string_view bucket, std::string_view path) {
  const bucket_access* whole = nullptr;
  for (const auto& a : bucket_access_map()) {
    if (a.bucket != bucket) continue;
    if (a.folder.empty())
      whole = &a;
    else if (path.size() > a.folder.size() && path.starts_with(a.folder) &&
             path[a.folder.size()] == '/')
      return &a;
  }
  return whole;
}

const table_access* access_of_table(std::string_view table) {
  for (const auto& a : table_access_map())
    if (a.table == table) return &a;
  return nullptr;
}

const call_access* access_of_call(std::string_view name) {
  for (const auto& a : call_access_map())
    if (a.name == name) return &a;
  return nullptr;
}

module_rights rights_in(const scope& s, std::string_view clinic_id, bool root_filed) {
  module_rights out;
  for (const auto& m : s.memberships)
    if (m.clinic_id == clinic_id || (root_filed && m.root_clinic == clinic_id)) out.merge(m.rights);
  return out;
}

bool grants_allow(const std::vector<grant>& grants, const module_rights& r,
                  const std::vector<std::string_view>& changed) {
  for (const auto& g : grants) {
    if (g.module == "signed_in") return true;
    if (!r.member) continue;
    if (!g.only_columns.empty() &&
        !std::all_of(changed.begin(), changed.end(), [&](std::string_view c) {
          return std::find(g.only_columns.begin(), g.only_columns.end(), c) != g.only_columns.end();
        }))
      continue;
    if (g.module == "member") return true;
    if (auto i = module_index(g.module); i && r.holds(*i, g.needs)) return true;
  }
  return false;
}

core::error permission_refused() {
  return core::forbidden("You do not have permission to do this.");
}

core::status require_call_right(const scope& s, std::string_view clinic_id, std::string_view name,
                                bool root_filed) {
  const call_access* a = access_of_call(name);
  if (a == nullptr)
    return core::internal("rules: no module rights listed for " + std::string(name));
  if (a->anonymous) return core::ok_v;
  if (!s.signed_in()) return core::unauthorized();
  if (!grants_allow(a->grants, rights_in(s, clinic_id, root_filed))) return permission_refused();
  return core::ok_v;
}

}  // namespace veltrano::rules
