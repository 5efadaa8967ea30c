/*
 * Builds the SQL that stands in for a column whose stored value is restricted, and returns nothing
 * for ordinary columns. Salary is tested before secrecy, so staff salaries depend on the caller
 * even if marked secret. The same two tests bar these columns from filters.
 */
#include <array>

#include "rules/row_rules.h"

namespace veltrano::rules {

namespace {

constexpr std::array<std::string_view, 2> salary_columns{"monthly_salary", "salary_pay_day"};

bool is_salary_column(const catalog::table& t, const catalog::column& c) {
  if (t.name != "staff") return false;
  for (auto name : salary_columns)
    if (c.name == name) return true;
  return false;
}

// CASE WHEN the row is the caller's own or filed under a clinic where they may read staff
// THEN the stored value END.
predicate salary_projection(const catalog::column& c, const scope& s, std::string_view alias) {
  predicate p{"(CASE WHEN ", {}};
  std::vector<std::string> clinics;
  for (const auto& m : s.memberships)
    if (m.role == "admin" || m.staff_read) clinics.push_back(m.clinic_id);
  // Standard SQL has no empty IN (), so the test is left out when no clinic qualifies. Two clinics
  // give "IN (?, ?) OR ", with params in placeholder order.
  if (!clinics.empty()) {
    p.sql += column_ref(alias, "clinic_id") + " IN (";
    for (std::size_t i = 0; i < clinics.size(); ++i) {
      p.sql += i == 0 ? "?" : ", ?";
      p.params.emplace_back(clinics[i]);
    }
    p.sql += ") OR ";
  }
  if (s.user_id) {
    p.sql += column_ref(alias, "user_id") + " = ?";
    p.params.emplace_back(*s.user_id);
  } else {
    // Completes the condition after WHEN or OR; being false, it grants no row by ownership.
    p.sql += "0";
  }
  p.sql += " THEN " + column_ref(alias, c.name) + " END)";
  return p;
}

}  // namespace

std::optional<predicate> column_projection(const catalog::table& t, const catalog::column& c,
                                           const scope& s, std::string_view alias) {
  if (is_salary_column(t, c)) return salary_projection(c, s, alias);
  if (!c.secret) return std::nullopt;
  if (t.name == "clinic_settings" && c.name == "master_password_hash") {
    const std::string ref = column_ref(alias, c.name);
    return predicate{"(CASE WHEN " + ref + " IS NOT NULL AND " + ref + " <> '' THEN 'set' END)",
                     {}};
  }
  return predicate{"NULL", {}};
}

// Filtering on the stored value would reveal it through which rows match, even with the output
// masked.
bool column_filterable(const catalog::table& t, const catalog::column& c) {
  return !c.secret && !is_salary_column(t, c);
}

std::size_t insert_row_limit(const catalog::table& t) {
  // Coupons are generated in batches of at most 500.
  return t.name == "privilege_coupons" ? 500 : 1000;
}

}  // namespace veltrano::rules
