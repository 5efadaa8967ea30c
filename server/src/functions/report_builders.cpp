/*
 * Builds the CSV reports over a clinic's data. write_report picks a builder by type; the builder
 * queries the store for the requested local days and writes a header and rows to the csv_writer.
 * Builders whose SQL already groups or orders the rows stream them straight out, while the others
 * gather counts in ordered maps and write once the query has succeeded. Stored instants are
 * bounded by instant_bounds, calendar dates by day texts with both ends included. An error from
 * the store or the writer ends the report and is returned.
 */
#include "functions/report_builders.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "booking/opening_hours.h"
#include "functions/clinic_zone.h"
#include "store/instant_text.h"

namespace veltrano::functions {
namespace {

// The types here must match the keys of the map in write_report: a type listed here alone would be
// found by find_report_kind and then refused as unknown when it is written.
constexpr std::array<report_kind, 12> kinds{{
    {"monthly_revenue", "Monthly Revenue", "Financial"},
    {"outstanding_invoices", "Outstanding Invoices", "Financial"},
    {"payment_methods", "Payment Methods", "Financial"},
    {"expense_summary", "Expense Summary", "Financial"},
    {"chair_utilization", "Chair Utilization", "Operational"},
    {"patient_flow", "Patient Flow", "Operational"},
    {"staff_performance", "Staff Performance", "Operational"},
    {"no_show_analysis", "No-show Analysis", "Operational"},
    {"treatment_completion", "Treatment Completion", "Clinical"},
    {"procedure_breakdown", "Procedure Breakdown", "Clinical"},
    {"lab_orders", "Lab Orders", "Clinical"},
    {"prescription_summary", "Prescription Summary", "Clinical"},
}};

const char* const weekday_names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

// Copies the cell, so that map keys and set entries own their text after the row callback has
// ended.
std::string text(const store::row_view& r, int i) {
  return std::string(r.text(i));
}
// A null amount counts as zero, so it leaves a sum unchanged.
double number(const store::row_view& r, int i) {
  return r.type(i) == store::row_view::kind::null ? 0.0 : r.real(i);
}

// Cuts "2024-03-15" to "2024-03". Such texts sort in calendar order, which is why maps keyed by
// them give their months in sequence.
std::string month_of(std::int64_t day) {
  return day_text(day).substr(0, 7);
}

// Instants bounding the local days of the request: [start of from, start of the day after to).
struct bounds {
  std::string from;
  std::string to;
};
// The end is the next day's local midnight rather than 24 hours later, because a day with a clock
// change can be shorter or longer. A request for day 19800 alone runs from the midnight of 19800
// up to, but not including, that of 19801.
bounds instant_bounds(const report_request& req) {
  return {store::instant_text(local_instant_ms(req.from_day, 0)),
          store::instant_text(local_instant_ms(req.to_day + 1, 0))};
}

// An instant that cannot be parsed gives day 0, which is 1970-01-01.
std::int64_t local_day_of_text(std::string_view instant) {
  auto ms = parse_instant_ms(instant);
  return ms ? local_day_of(*ms) : 0;
}

// Starts at zero, so a group that a map creates on first use can be added to at once.
struct tally {
  std::int64_t count = 0;
  double sum = 0;
};

// Payments received in the period on the root's invoices: paid_at, amount, method, invoice.
constexpr const char* payments_sql =
    "SELECT p.\"paid_at\", p.\"amount\", coalesce(p.\"payment_method\", ''), p.\"invoice_id\" "
    "FROM \"invoice_payments\" AS p JOIN \"invoices\" AS i ON i.\"id\" = p.\"invoice_id\" "
    "WHERE i.\"clinic_id\" = ? AND p.\"paid_at\" >= ? AND p.\"paid_at\" < ?";

// Adds up payments by the local month they were received in, whatever the date of their invoice. A
// month without payments gets no row.
core::status monthly_revenue(store::connection& c, const report_request& req, csv_writer& out) {
  // The order is that of the method columns in the header below; the two have to change together.
  static constexpr std::array<std::string_view, 4> methods{"Cash", "UPI", "Card", "Bank Transfer"};
  struct month {
    tally all;
    std::array<double, methods.size() + 1> by_method{};  // the last: any other method
  };
  // Only the months payments fall in: a range's length costs nothing.
  std::map<std::string, month> months;
  const auto b = instant_bounds(req);
  auto st = c.for_each_row(payments_sql, {req.root_clinic_id, b.from, b.to},
                           [&](const store::row_view& r) -> core::status {
                             // The month is the local one: in a zone five hours ahead, a payment
                             // at 2024-03-31T20:00:00Z belongs to April.
                             month& m = months[month_of(local_day_of_text(r.text(0)))];
                             const double amount = number(r, 1);
                             m.all.count += 1;
                             m.all.sum += amount;
                             const auto method = r.text(2);
                             // The search stops at the method's index, or at methods.size() when
                             // it is not listed: "Card" gives 2, while an empty method gives 4,
                             // the "Other" column. Each amount lands in exactly one column, so the
                             // columns add up to the month's total.
                             std::size_t k = 0;
                             while (k < methods.size() && methods[k] != method) ++k;
                             m.by_method[k] += amount;
                             return core::ok_v;
                           });
  if (!st) return st;
  if (auto w = out.row(
          {"Month", "Payments received", "Count", "Cash", "UPI", "Card", "Bank Transfer", "Other"});
      !w)
    return w;
  for (const auto& [name, m] : months) {
    std::vector<std::string> cells{name, money_cell(m.all.sum), count_cell(m.all.count)};
    for (double sum : m.by_method) cells.push_back(money_cell(sum));
    if (auto w = out.row(cells); !w) return w;
  }
  return core::ok_v;
}

// Unlike monthly_revenue, this gives every recorded method text its own row instead of folding the
// unlisted ones into one. Texts that differ in case or spacing stay apart, and the rows come out
// in the order of the method text.
core::status payment_methods(store::connection& c, const report_request& req, csv_writer& out) {
  std::map<std::string, tally> by_method;
  const auto b = instant_bounds(req);
  auto st = c.for_each_row(payments_sql, {req.root_clinic_id, b.from, b.to},
                           [&](const store::row_view& r) -> core::status {
                             std::string method = text(r, 2);
                             tally& t = by_method[method.empty() ? "Not recorded" : method];
                             t.count += 1;
                             t.sum += number(r, 1);
                             return core::ok_v;
                           });
  if (!st) return st;
  if (auto w = out.row({"Payment method", "Payments", "Amount"}); !w) return w;
  for (const auto& [method, t] : by_method)
    if (auto w = out.row({method, count_cell(t.count), money_cell(t.sum)}); !w) return w;
  return core::ok_v;
}

// Lists invoices dated in the period that are still unpaid now. The period limits the invoice's
// date, not its payments, so a past period shows today's balances and not those of its last day.
core::status outstanding_invoices(store::connection& c, const report_request& req,
                                  csv_writer& out) {
  if (auto w = out.row({"Invoice", "Patient", "Phone", "Date", "Total", "Discounts", "Paid",
                        "Balance", "Days open"});
      !w)
    return w;
  const auto b = instant_bounds(req);
  // An invoice is dated by its finalisation, or by its creation while it has none; the filter, the
  // order and the Date column share that rule. Amounts are floating point, so the 0.005 margin
  // keeps a rounding remainder from showing as a debt.
  return c.for_each_row(
      "SELECT i.\"invoice_number\", pt.\"name\", coalesce(pt.\"phone\", ''), "
      "coalesce(i.\"finalized_at\", i.\"created_at\"), i.\"total_amount\", i.\"discount\", "
      "i.\"paid_amount\" FROM \"invoices\" AS i JOIN \"patients\" AS pt ON pt.\"id\" = "
      "i.\"patient_id\" WHERE i.\"clinic_id\" = ? AND i.\"status\" IN ('pending', 'partial') AND "
      "i.\"total_amount\" - i.\"paid_amount\" > 0.005 AND coalesce(i.\"finalized_at\", "
      "i.\"created_at\") >= ? AND coalesce(i.\"finalized_at\", i.\"created_at\") < ? "
      "ORDER BY coalesce(i.\"finalized_at\", i.\"created_at\")",
      {req.root_clinic_id, b.from, b.to}, [&](const store::row_view& r) -> core::status {
        const std::int64_t day = local_day_of_text(r.text(3));
        const double total = number(r, 4), paid = number(r, 6);
        // Days open runs to today and not to the end of the period: an invoice of day 19800 shows
        // 10 when today is 19810.
        return out.row({text(r, 0), text(r, 1), text(r, 2), day_text(day), money_cell(total),
                        money_cell(number(r, 5)), money_cell(paid), money_cell(total - paid),
                        count_cell(req.today - day)});
      });
}

// Sums the outgoing ledger entries by category, largest amount first. entry_date is compared as a
// calendar day, so the request's last day is included with <= and no time zone is involved. A null
// category and an empty one share the "Uncategorised" row.
core::status expense_summary(store::connection& c, const report_request& req, csv_writer& out) {
  if (auto w = out.row({"Category", "Entries", "Amount"}); !w) return w;
  return c.for_each_row(
      "SELECT coalesce(nullif(\"category\", ''), 'Uncategorised'), count(*), "
      "coalesce(sum(\"amount\"), 0) FROM \"ledger_entries\" WHERE \"clinic_id\" = ? AND "
      "\"direction\" = 'out' AND \"entry_date\" >= ? AND \"entry_date\" <= ? GROUP BY 1 ORDER BY 3 "
      "DESC",
      {req.root_clinic_id, day_text(req.from_day), day_text(req.to_day)},
      [&](const store::row_view& r) -> core::status {
        return out.row({text(r, 0), count_cell(r.integer(1)), money_cell(number(r, 2))});
      });
}

// How far ahead of today a clinic's chairs are reported on though nothing is booked yet.
constexpr std::int64_t days_ahead = 90;

// The request's days that the clinic's chairs can have been booked on: from the clinic's start
// (its creation, or its first booking when older records were brought in) to its last booking or
// a quarter ahead of today, whichever is later. An empty range has its first day after its last.
core::result<std::pair<std::int64_t, std::int64_t>> bookable_days(store::connection& c,
                                                                  const report_request& req) {
  // Scalar subqueries without an outer table give exactly one row, with nulls where nothing was
  // found, so data[0] exists even for an unknown clinic. ?1 lets the three share one bound value.
  auto found = c.query(
      "SELECT (SELECT \"created_at\" FROM \"clinics\" WHERE \"id\" = ?1), (SELECT "
      "min(\"date\") FROM \"appointments\" WHERE \"clinic_id\" = ?1), (SELECT max(\"date\") "
      "FROM \"appointments\" WHERE \"clinic_id\" = ?1)",
      {req.clinic_id});
  if (!found) return std::move(found).err();
  // Column 0 is an instant and needs the local zone to become a day; the other two are calendar
  // dates already. A null or unreadable value gives nullopt, and the callers below then go on
  // without it.
  const auto day_of = [&](int i) -> std::optional<std::int64_t> {
    const auto* t = std::get_if<std::string>(&found->data[0][static_cast<std::size_t>(i)]);
    if (!t) return std::nullopt;
    if (i == 0) {
      auto ms = parse_instant_ms(*t);
      return ms ? std::optional<std::int64_t>(local_day_of(*ms)) : std::nullopt;
    }
    return parse_day_text(*t);
  };
  // Without a readable creation time the clinic starts today, unless a booking is earlier.
  std::int64_t first = day_of(0).value_or(req.today);
  if (auto earliest = day_of(1)) first = std::min(first, *earliest);
  std::int64_t last = req.today + days_ahead;
  if (auto latest = day_of(2)) last = std::max(last, *latest);
  // Cuts the request to the clinic's span. With creation on day 20000, a first booking on 19900,
  // the last on 20150 and today 20100, the span is 19900 to 20190, so a request for 19000 to 30000
  // is cut to that. A request for 30000 to 30010 gives 30000 to 20190, which a counting loop
  // skips.
  return std::pair{std::max(req.from_day, first), std::min(req.to_day, last)};
}

// Compares the day's bookings with the hours its chairs are open. Bookings are gathered by day
// first, then the loop walks the bookable days, so quiet days appear too and a very long request
// stays bounded.
core::status chair_utilization(store::connection& c, const report_request& req, csv_writer& out) {
  auto settings = c.query(
      "SELECT coalesce(\"chairs\", 1), \"operating_hours\" FROM \"clinic_settings\" WHERE "
      "\"clinic_id\" = ?",
      {req.clinic_id});
  if (!settings) return std::move(settings).err();
  // A clinic without settings counts as one chair with null hours. A stored chair count below 1 is
  // raised to 1.
  std::int64_t chairs = 1;
  nlohmann::json hours;
  if (!settings->data.empty()) {
    if (const auto* n = std::get_if<std::int64_t>(&settings->data[0][0]))
      chairs = std::max<std::int64_t>(1, *n);
    // The last argument turns parse exceptions off: malformed text gives a discarded value instead
    // of throwing.
    if (const auto* t = std::get_if<std::string>(&settings->data[0][1]))
      hours = nlohmann::json::parse(*t, nullptr, false);
  }
  // booked counts the day's appointments; by_hour splits them by starting hour to find the busiest
  // one.
  struct day_use {
    std::int64_t booked = 0;
    std::map<int, std::int64_t> by_hour;
  };
  std::map<std::int64_t, day_use> days;
  // Cancelled appointments free their slot and are left out, while a no-show still counts as
  // booked.
  auto st = c.for_each_row(
      "SELECT \"date\", coalesce(\"time\", '') FROM \"appointments\" WHERE \"clinic_id\" = ? AND "
      "\"date\" >= ? AND \"date\" <= ? AND \"status\" <> 'cancelled'",
      {req.clinic_id, day_text(req.from_day), day_text(req.to_day)},
      [&](const store::row_view& r) -> core::status {
        auto day = parse_day_text(r.text(0));
        // A date that does not parse has no day to count under, so the row is passed over without
        // failing the report.
        if (!day) return core::ok_v;
        day_use& u = days[*day];
        u.booked += 1;
        // 10:45 is minute 645, and 645 / 60 gives hour 10. An appointment without a readable time
        // still counts as booked but has no say in the busiest hour.
        if (auto m = booking::clock_minutes(r.text(1))) u.by_hour[*m / 60] += 1;
        return core::ok_v;
      });
  if (!st) return st;
  auto span = bookable_days(c, req);
  if (!span) return std::move(span).err();
  if (auto w = out.row({"Date", "Bookable slots", "Booked", "Fill rate", "Busiest hour"}); !w)
    return w;
  for (std::int64_t day = span->first; day <= span->second; ++day) {
    // Gives 0 for Sunday to 6 for Saturday. Day 0 gives 11 % 7 = 4, Thursday. Before 1970 the
    // remainder can be negative, which adding 11 rather than 4 makes up for: day -1 gives (-1 +
    // 11) % 7 = 3, Wednesday.
    int weekday = static_cast<int>(((day % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    int open_minutes = 0;
    // A day may have several windows, such as a morning and an evening, and their lengths are
    // added. A window with an unreadable time or an end not after its start adds nothing.
    for (const auto& w : booking::working_windows(hours, weekday)) {
      auto s = booking::clock_minutes(w.start), e = booking::clock_minutes(w.end);
      if (s && e && *e > *s) open_minutes += *e - *s;
    }
    // Slots are one hour long, and the division comes first, so a part hour is dropped before the
    // chairs are counted: 570 minutes with 2 chairs give 9 * 2 = 18 slots, not 19.
    const std::int64_t slots = open_minutes / 60 * chairs;
    // Indexing creates an empty entry for a day without bookings, which gives it a row with 0
    // booked.
    const day_use& u = days[day];
    std::string busiest;
    std::int64_t most = 0;
    // Hours come in ascending order and only a greater count replaces the best, so a tie goes to
    // the earlier hour. Without timed bookings the cell stays empty.
    for (const auto& [hour, n] : u.by_hour)
      if (n > most) {
        most = n;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:00", hour);
        busiest = buf;
      }
    if (auto w = out.row({day_text(day), count_cell(slots), count_cell(u.booked),
                          ratio_cell(static_cast<double>(u.booked), static_cast<double>(slots)),
                          busiest});
        !w)
      return w;
  }
  return core::ok_v;
}

// Merges two queries into one map by month: registrations first, then visits. Registrations are
// read from the root clinic, where the patients are looked up, and visits from the requested
// clinic. A month found by either query gets a row, with zeros for what the other did not find.
core::status patient_flow(store::connection& c, const report_request& req, csv_writer& out) {
  struct month {
    std::int64_t fresh = 0;
    // A set of patient ids, so a patient who comes three times in a month counts as one returning
    // patient and three visits.
    std::set<std::string> returning;
    std::int64_t visits = 0;
  };
  std::map<std::string, month> months;
  const auto b = instant_bounds(req);
  auto st = c.for_each_row(
      "SELECT coalesce(\"registered_at\", \"created_at\") FROM \"patients\" WHERE \"clinic_id\" = "
      "? "
      "AND coalesce(\"registered_at\", \"created_at\") >= ? AND coalesce(\"registered_at\", "
      "\"created_at\") < ?",
      {req.root_clinic_id, b.from, b.to}, [&](const store::row_view& r) -> core::status {
        months[month_of(local_day_of_text(r.text(0)))].fresh += 1;
        return core::ok_v;
      });
  if (!st) return st;
  // Bookings that were cancelled or missed are not visits.
  st = c.for_each_row(
      "SELECT a.\"date\", a.\"patient_id\", coalesce(p.\"registered_at\", p.\"created_at\") FROM "
      "\"appointments\" AS a JOIN \"patients\" AS p ON p.\"id\" = a.\"patient_id\" WHERE "
      "a.\"clinic_id\" = ? AND a.\"date\" >= ? AND a.\"date\" <= ? AND a.\"status\" NOT IN "
      "('cancelled', 'no_show')",
      {req.clinic_id, day_text(req.from_day), day_text(req.to_day)},
      [&](const store::row_view& r) -> core::status {
        // Has the same "YYYY-MM" form as month_of, so that both queries meet in the same entry.
        const std::string m = std::string(r.text(0).substr(0, 7));
        month& entry = months[m];
        entry.visits += 1;
        // Returning means registered in an earlier month than the visit; the texts compare in
        // calendar order. A patient registered on 28 February who visits on 1 March is returning
        // in March, while one registered on 1 March who visits on the 20th is not.
        if (month_of(local_day_of_text(r.text(2))) < m) entry.returning.insert(text(r, 1));
        return core::ok_v;
      });
  if (!st) return st;
  if (auto w = out.row({"Month", "New patients", "Returning patients", "Visits"}); !w) return w;
  for (const auto& [m, e] : months)
    if (auto w = out.row({m, count_cell(e.fresh),
                          count_cell(static_cast<std::int64_t>(e.returning.size())),
                          count_cell(e.visits)});
        !w)
      return w;
  return core::ok_v;
}

// Writes two lists under one header: doctors with their appointments and collections, then staff
// with their days present. The cells that do not apply to a kind stay empty, so both row shapes
// must keep the header's six columns.
core::status staff_performance(store::connection& c, const report_request& req, csv_writer& out) {
  if (auto w =
          out.row({"Kind", "Name", "Appointments", "Completed", "Collections", "Days present"});
      !w)
    return w;
  const auto b = instant_bounds(req);
  // Separate subqueries keep the counts from multiplying one another, as joined appointments and
  // payments would, and a doctor without work still gets a row of zeros. ?2 and ?3 are calendar
  // days for appointment dates; ?4 and ?5 are instants for payments. Collections follow the
  // payment's time, even when the appointment lies outside the period.
  auto st = c.for_each_row(
      "SELECT d.\"name\", (SELECT count(*) FROM \"appointments\" AS a WHERE a.\"doctor_id\" = "
      "d.\"id\" "
      "AND a.\"date\" >= ?2 AND a.\"date\" <= ?3), (SELECT count(*) FROM \"appointments\" AS a "
      "WHERE "
      "a.\"doctor_id\" = d.\"id\" AND a.\"date\" >= ?2 AND a.\"date\" <= ?3 AND a.\"status\" = "
      "'completed'), (SELECT coalesce(sum(p.\"amount\"), 0) FROM \"invoice_payments\" AS p JOIN "
      "\"invoices\" AS i ON i.\"id\" = p.\"invoice_id\" JOIN \"appointments\" AS a ON a.\"id\" = "
      "i.\"appointment_id\" WHERE a.\"doctor_id\" = d.\"id\" AND p.\"paid_at\" >= ?4 AND "
      "p.\"paid_at\" "
      "< ?5) FROM \"doctors\" AS d WHERE d.\"clinic_id\" = ?1 ORDER BY d.\"name\"",
      {req.clinic_id, day_text(req.from_day), day_text(req.to_day), b.from, b.to},
      [&](const store::row_view& r) -> core::status {
        return out.row({"Doctor", text(r, 0), count_cell(r.integer(1)), count_cell(r.integer(2)),
                        money_cell(number(r, 3)), ""});
      });
  if (!st) return st;
  // Counts distinct dates with a clock-in, so two attendance rows on the same day make one day
  // present.
  return c.for_each_row(
      "SELECT s.\"name\", (SELECT count(DISTINCT t.\"date\") FROM \"attendance\" AS t WHERE "
      "t.\"staff_id\" = s.\"id\" AND t.\"date\" >= ?2 AND t.\"date\" <= ?3 AND t.\"clock_in_at\" "
      "IS "
      "NOT NULL) FROM \"staff\" AS s WHERE s.\"clinic_id\" = ?1 ORDER BY s.\"name\"",
      {req.clinic_id, day_text(req.from_day), day_text(req.to_day)},
      [&](const store::row_view& r) -> core::status {
        return out.row({"Staff", text(r, 0), "", "", "", count_cell(r.integer(1))});
      });
}

// Groups bookings by weekday and doctor. Both rates are shares of all the group's bookings,
// cancelled and missed ones included: 10 bookings with 2 cancelled and 1 missed give 2 of 10 and 1
// of 10.
core::status no_show_analysis(store::connection& c, const report_request& req, csv_writer& out) {
  struct counts {
    std::int64_t bookings = 0, cancelled = 0, no_show = 0;
  };
  // The pair sorts by weekday number and then by name, so the report runs from Sunday to Saturday.
  // Doctors with the same name share a group.
  std::map<std::pair<int, std::string>, counts> groups;
  // The LEFT JOIN keeps appointments without a matching doctor; they are grouped as "Unassigned".
  auto st = c.for_each_row(
      "SELECT a.\"date\", coalesce(d.\"name\", 'Unassigned'), a.\"status\" FROM \"appointments\" "
      "AS "
      "a LEFT JOIN \"doctors\" AS d ON d.\"id\" = a.\"doctor_id\" WHERE a.\"clinic_id\" = ? AND "
      "a.\"date\" >= ? AND a.\"date\" <= ?",
      {req.clinic_id, day_text(req.from_day), day_text(req.to_day)},
      [&](const store::row_view& r) -> core::status {
        auto day = parse_day_text(r.text(0));
        if (!day) return core::ok_v;
        // The same weekday sum as in chair_utilization; the result also serves as the index into
        // weekday_names.
        counts& g = groups[{static_cast<int>(((*day % 7) + 11) % 7), text(r, 1)}];
        g.bookings += 1;
        if (r.text(2) == "cancelled") g.cancelled += 1;
        if (r.text(2) == "no_show") g.no_show += 1;
        return core::ok_v;
      });
  if (!st) return st;
  if (auto w = out.row({"Weekday", "Doctor", "Bookings", "Cancelled", "No-show",
                        "Cancellation rate", "No-show rate"});
      !w)
    return w;
  for (const auto& [key, g] : groups)
    if (auto w = out.row({weekday_names[key.first], key.second, count_cell(g.bookings),
                          count_cell(g.cancelled), count_cell(g.no_show),
                          ratio_cell(g.cancelled, g.bookings), ratio_cell(g.no_show, g.bookings)});
        !w)
      return w;
  return core::ok_v;
}

// Counts planned treatments by procedure and progress. They are entries in the JSON dental chart
// of a case paper, and the period applies to the creation of the paper, not to the treatment
// itself.
core::status treatment_completion(store::connection& c, const report_request& req,
                                  csv_writer& out) {
  struct counts {
    std::int64_t planned = 0, in_progress = 0, completed = 0;
  };
  std::map<std::string, counts> by_procedure;
  const auto b = instant_bounds(req);
  // json_each turns each chart entry into a row, so one paper can add many. An entry without a
  // workType is taken as planned work, one without a planStatus as not started, and one without a
  // procedure is left out.
  auto st = c.for_each_row(
      "SELECT json_extract(e.\"value\", '$.procedure'), coalesce(json_extract(e.\"value\", "
      "'$.planStatus'), 'planned') FROM \"case_papers\" AS cp, json_each(cp.\"dental_chart\") AS e "
      "WHERE cp.\"clinic_id\" = ? AND cp.\"created_at\" >= ? AND cp.\"created_at\" < ? AND "
      "json_valid(cp.\"dental_chart\") AND json_type(e.\"value\") = 'object' AND "
      "coalesce(json_extract(e.\"value\", '$.workType'), 'planned') = 'planned' AND "
      "coalesce(json_extract(e.\"value\", '$.procedure'), '') <> ''",
      {req.root_clinic_id, b.from, b.to}, [&](const store::row_view& r) -> core::status {
        counts& k = by_procedure[text(r, 0)];
        // An unknown status falls in with the planned ones, so the three counts always add up to
        // the number of entries.
        const auto s = r.text(1);
        if (s == "completed")
          k.completed += 1;
        else if (s == "in_progress")
          k.in_progress += 1;
        else
          k.planned += 1;
        return core::ok_v;
      });
  if (!st) return st;
  if (auto w = out.row({"Procedure", "Planned", "In progress", "Completed", "Completion rate"}); !w)
    return w;
  for (const auto& [name, k] : by_procedure) {
    // At least 1, because a group exists only once an entry was counted in it. With 3 planned, 1
    // in progress and 4 completed, the rate is 4 of 8.
    const std::int64_t all = k.planned + k.in_progress + k.completed;
    if (auto w = out.row({name, count_cell(k.planned), count_cell(k.in_progress),
                          count_cell(k.completed), ratio_cell(k.completed, all)});
        !w)
      return w;
  }
  return core::ok_v;
}

// Groups invoice lines by their description text, highest revenue first. Draft invoices are left
// out, and the rest are dated by finalisation or else creation, as in outstanding_invoices.
// Revenue is quantity times unit price summed over the lines, whether or not they have been paid.
core::status procedure_breakdown(store::connection& c, const report_request& req, csv_writer& out) {
  if (auto w = out.row({"Treatment", "Times billed", "Quantity", "Revenue"}); !w) return w;
  const auto b = instant_bounds(req);
  return c.for_each_row(
      "SELECT it.\"description\", count(*), sum(it.\"qty\"), sum(it.\"qty\" * it.\"unit_price\") "
      "FROM \"invoice_items\" AS it JOIN \"invoices\" AS i ON i.\"id\" = it.\"invoice_id\" WHERE "
      "i.\"clinic_id\" = ? AND i.\"status\" <> 'draft' AND coalesce(i.\"finalized_at\", "
      "i.\"created_at\") >= ? AND coalesce(i.\"finalized_at\", i.\"created_at\") < ? GROUP BY 1 "
      "ORDER BY 4 DESC",
      {req.root_clinic_id, b.from, b.to}, [&](const store::row_view& r) -> core::status {
        return out.row({text(r, 0), count_cell(r.integer(1)), money_cell(number(r, 2)),
                        money_cell(number(r, 3))});
      });
}

// Sums the lab orders created in the period by lab name: their statuses, their cost and the mean
// time until they came back.
core::status lab_orders(store::connection& c, const report_request& req, csv_writer& out) {
  // The order is that of the status columns in the header. An order with another status counts
  // under Orders but in none of these columns.
  const std::vector<std::string> statuses{"draft", "sent", "in_progress", "received", "cancelled"};
  struct lab {
    std::map<std::string, std::int64_t> by_status;
    // returned counts the orders that have a turnaround, and the mean divides by it rather than by
    // orders, so that open orders do not lower it.
    std::int64_t orders = 0, returned = 0;
    double turnaround_days = 0, cost = 0;
  };
  std::map<std::string, lab> labs;
  const auto b = instant_bounds(req);
  auto st = c.for_each_row(
      "SELECT \"lab_name\", \"status\", \"created_at\", \"received_at\", \"cost\" FROM "
      "\"lab_orders\" WHERE \"clinic_id\" = ? AND \"created_at\" >= ? AND \"created_at\" < ?",
      {req.clinic_id, b.from, b.to}, [&](const store::row_view& r) -> core::status {
        lab& l = labs[text(r, 0)];
        l.orders += 1;
        l.by_status[text(r, 1)] += 1;
        l.cost += number(r, 4);
        auto sent = parse_instant_ms(r.text(2)), back = parse_instant_ms(r.text(3));
        // Both instants have to be readable for the order to enter the mean.
        if (sent && back) {
          l.returned += 1;
          // Milliseconds to days, with the fraction kept: 129,600,000 ms are 1.5 days.
          l.turnaround_days += static_cast<double>(*back - *sent) / 86'400'000.0;
        }
        return core::ok_v;
      });
  if (!st) return st;
  if (auto w = out.row({"Lab", "Orders", "Draft", "Sent", "In progress", "Received", "Cancelled",
                        "Mean turnaround (days)", "Cost"});
      !w)
    return w;
  // The reference is not const because by_status[s] adds a zero for a status the lab has no orders
  // in.
  for (auto& [name, l] : labs) {
    std::vector<std::string> cells{name, count_cell(l.orders)};
    for (const auto& s : statuses) cells.push_back(count_cell(l.by_status[s]));
    char mean[32] = "";
    // Without a returned order the cell stays empty, which also avoids a division by zero.
    if (l.returned) std::snprintf(mean, sizeof mean, "%.1f", l.turnaround_days / l.returned);
    cells.push_back(mean);
    cells.push_back(money_cell(l.cost));
    if (auto w = out.row(cells); !w) return w;
  }
  return core::ok_v;
}

// Counts the entries of the JSON medication lists by medicine, most prescribed first.
core::status prescription_summary(store::connection& c, const report_request& req,
                                  csv_writer& out) {
  if (auto w = out.row({"Medicine", "Times prescribed", "Patients"}); !w) return w;
  const auto b = instant_bounds(req);
  // An entry goes by its name, or by its medicine_name where that is missing. The second count is
  // of distinct patients: a medicine given twice to one patient shows 2 times prescribed and 1
  // patient.
  return c.for_each_row(
      "SELECT coalesce(json_extract(m.\"value\", '$.name'), json_extract(m.\"value\", "
      "'$.medicine_name'), m.\"value\"), count(*), count(DISTINCT pr.\"patient_id\") FROM "
      "\"prescriptions\" AS pr, json_each(pr.\"medications\") AS m WHERE pr.\"clinic_id\" = ? AND "
      "pr.\"created_at\" >= ? AND pr.\"created_at\" < ? AND json_valid(pr.\"medications\") GROUP "
      "BY "
      "1 ORDER BY 2 DESC",
      {req.clinic_id, b.from, b.to}, [&](const store::row_view& r) -> core::status {
        return out.row({text(r, 0), count_cell(r.integer(1)), count_cell(r.integer(2))});
      });
}

}  // namespace

// The match is exact, including case; an unknown type gives nullopt.
std::optional<report_kind> find_report_kind(std::string_view type) {
  for (const auto& k : kinds)
    if (k.type == type) return k;
  return std::nullopt;
}

core::status write_report(store::connection& conn, std::string_view type, const report_request& req,
                          csv_writer& out) {
  using builder = core::status (*)(store::connection&, const report_request&, csv_writer&);
  // Built once, on the first call. The keys are views of string literals, which live as long as
  // the program, so the map may keep them.
  static const std::map<std::string_view, builder> builders{
      {"monthly_revenue", monthly_revenue},
      {"outstanding_invoices", outstanding_invoices},
      {"payment_methods", payment_methods},
      {"expense_summary", expense_summary},
      {"chair_utilization", chair_utilization},
      {"patient_flow", patient_flow},
      {"staff_performance", staff_performance},
      {"no_show_analysis", no_show_analysis},
      {"treatment_completion", treatment_completion},
      {"procedure_breakdown", procedure_breakdown},
      {"lab_orders", lab_orders},
      {"prescription_summary", prescription_summary},
  };
  auto it = builders.find(type);
  // Refused before a builder runs, so an unknown type writes nothing to the output.
  if (it == builders.end()) return core::bad_request("Unknown report type.");
  return it->second(conn, req, out);
}

}  // namespace veltrano::functions
