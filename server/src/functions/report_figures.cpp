/*
 * Computes a clinic's headline numbers for a span of local days in one query, then turns them into
 * text for a message. Patients and payments are matched on the root clinic and appointments on the
 * clinic itself, so both ids are bound.
 */
#include "functions/report_figures.h"

#include "functions/clinic_zone.h"
#include "functions/report_csv.h"
#include "store/instant_text.h"

namespace veltrano::functions {
namespace {

// With no payments the sum falls back to the integer 0, so integers are read as well as doubles;
// any other kind counts as 0.
double number(const store::value& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return 0;
}

}  // namespace

core::result<figures> period_figures(store::connection& conn, const std::string& clinic_id,
                                     const std::string& root_clinic_id, std::int64_t from_day,
                                     std::int64_t to_day) {
  const std::string from = store::instant_text(local_instant_ms(from_day, 0));
  // The upper instant belongs to the day after to_day and is compared with <, so a payment late on
  // the last day still counts. Appointments compare day texts, hence <= there.
  const std::string to = store::instant_text(local_instant_ms(to_day + 1, 0));
  auto r = conn.query(
      "SELECT (SELECT count(*) FROM \"patients\" WHERE \"clinic_id\" = ?2 AND "
      "coalesce(\"registered_at\", \"created_at\") >= ?3 AND coalesce(\"registered_at\", "
      "\"created_at\") < ?4), (SELECT count(*) FROM \"appointments\" WHERE \"clinic_id\" = ?1 AND "
      "\"date\" >= ?5 AND \"date\" <= ?6 AND \"status\" <> 'cancelled'), (SELECT count(*) FROM "
      "\"appointments\" WHERE \"clinic_id\" = ?1 AND \"date\" >= ?5 AND \"date\" <= ?6 AND "
      "\"status\" = 'completed'), (SELECT coalesce(sum(p.\"amount\"), 0) FROM "
      "\"invoice_payments\" AS p JOIN \"invoices\" AS i ON i.\"id\" = p.\"invoice_id\" WHERE "
      "i.\"clinic_id\" = ?2 AND p.\"paid_at\" >= ?3 AND p.\"paid_at\" < ?4)",
      {clinic_id, root_clinic_id, from, to, day_text(from_day), day_text(to_day)});
  if (!r) return std::move(r).err();
  // A SELECT of scalar subqueries alone gives exactly one row, even for a clinic with no data.
  const auto& row = r->data.at(0);
  return figures{static_cast<std::int64_t>(number(row[0])),
                 static_cast<std::int64_t>(number(row[1])),
                 static_cast<std::int64_t>(number(row[2])), number(row[3])};
}

nlohmann::json figures_variables(const figures& f) {
  return {{"new_patients", count_cell(f.new_patients)},
          {"appointments", count_cell(f.appointments)},
          {"completed_appointments", count_cell(f.completed)},
          {"collections", money_cell(f.collections)}};
}

}  // namespace veltrano::functions
