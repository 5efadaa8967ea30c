#include "rules/write_policy.h"

#include <array>
#include <string_view>

namespace veltrano::rules {

namespace {

struct allowed_writes {
  std::string_view table;
  bool insert;
  bool update;
  bool remove;
};

// Tables whose writes are narrower than insert, update and delete; every other table
// reachable through the table API takes all three.
constexpr std::array<allowed_writes, 12> narrowed_tables{{
    {"clinics", true, true, false},
    {"clinic_members", true, true, false},
    {"clinic_settings", true, true, false},
    {"vendor_transactions", true, false, false},
    // Written by their procedures alone (written_by_procedure).
    {"invoice_payments", false, false, false},
    {"inventory_movements", false, false, false},
    {"consent_links", true, false, true},
    {"support_tickets", true, false, false},
    {"feature_requests", true, false, false},
    {"clinic_feedback", true, false, false},
    // Written by "generate-report"; clients only count downloads.
    {"generated_reports", false, true, false},
    {"verification_codes", false, false, false},
}};

}  // namespace

std::string_view written_by_procedure(std::string_view table) {
  if (table == "invoice_payments")
    return "Payments are recorded with record_invoice_payment and removed with "
           "remove_invoice_payment.";
  if (table == "inventory_movements")
    return "Stock moves with apply_stock_movement, which logs each movement.";
  return {};
}

bool client_may(const catalog::table& t, operation op) {
  if (op == operation::read) return t.rule.kind != catalog::rule_kind::internal;
  if (t.rule.kind == catalog::rule_kind::internal) return false;
  for (const auto& a : narrowed_tables) {
    if (a.table != t.name) continue;
    return op == operation::insert ? a.insert : op == operation::update ? a.update : a.remove;
  }
  // Service tables are written by the server alone unless listed above.
  return t.rule.kind != catalog::rule_kind::service;
}

}  // namespace veltrano::rules
