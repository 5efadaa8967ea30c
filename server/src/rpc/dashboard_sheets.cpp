/*
 * Builds one dashboard sheet per call: figures over all of a clinic's rows, a chart series cut at
 * the caller's bounds, and one page of the list. dashboard_sheet checks sign-in, arguments, clinic
 * and right in that order, then hands the parsed sheet_request to the builder for its kind.
 * Patients and invoices are read by the root clinic, appointments by the current one. In three of
 * the kinds the figures come from a pass in C++ and the page from a separate SQL query, so
 * range::holds and range_sql must agree; the unpaid sheet picks its page in memory instead.
 */
#include "rpc/dashboard_sheets.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "money/decimal_amount.h"
#include "rpc/row_cells.h"
#include "rules/module_rights.h"

namespace veltrano::rpc {
namespace {

using money::decimal;
using nlohmann::json;

// 14 bounds make at most 13 bars, one for each neighbouring pair. dashboard_cards relies on this
// limit too: its seven periods can send 14 distinct bounds.
constexpr std::size_t max_bounds = 14;
constexpr std::int64_t max_sheet_page = 100;

using core::bad_argument;

// A bound of a range: stored day or instant text, compared as text; none is open.
using bound = std::optional<std::string>;

// Absent and null both mean an open bound. The text is checked for length only and not parsed as a
// date, so the comparisons depend on stored dates sorting as text.
core::result<bound> bound_argument(const json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return bound{};
  if (!it->is_string() || it->get_ref<const std::string&>().size() > max_bound_text)
    return bad_argument(name, "a date or an instant, or null");
  return bound{it->get<std::string>()};
}

// Half-open, so neighbouring bars never share a row: with bounds 2024-01-01, 2024-02-01 and
// 2024-03-01, a row dated 2024-02-01 falls in the second bar alone.
struct range {
  bound from, until;
  // Whether a row dated `day` (empty: no date) falls in [from, until); an unbounded range
  // holds every row, dated or not.
  bool holds(std::string_view day) const {
    if (!from && !until) return true;
    // Without this test an undated row would pass a range open at its start, since empty text
    // sorts before every other text.
    if (day.empty()) return false;
    return (!from || day >= *from) && (!until || day < *until);
  }
};

// The checked arguments of one call; the defaults here stand for arguments left out. Without
// p_bounds there are no bars and the series is an empty array.
struct sheet_request {
  std::string kind;
  range chosen;             // the list's rows
  std::vector<range> bars;  // the chart's bars
  bound recent_from;        // patients: registered since
  bound attended_until;     // appointments: the days that should have been attended
  bool figures = true;
  std::int64_t offset = 0, limit = 50;
};

// Stops at the first bad argument, before any query runs. Arguments are checked whatever the kind,
// so a malformed p_attended_until also fails a patients sheet.
core::result<sheet_request> read_sheet_request(const json& args) {
  sheet_request r;
  auto kind = args.find("p_kind");
  if (kind == args.end() || !kind->is_string()) return bad_argument("p_kind", "a sheet's kind");
  r.kind = kind->get<std::string>();
  if (r.kind != "patients" && r.kind != "appointments" && r.kind != "revenue" &&
      r.kind != "outstanding")
    return bad_argument("p_kind", "patients, appointments, revenue or outstanding");
  auto from = bound_argument(args, "p_from");
  if (!from) return std::move(from).err();
  auto until = bound_argument(args, "p_until");
  if (!until) return std::move(until).err();
  r.chosen = {*from, *until};
  // The letter after "p_" picks the target field: 'r' for p_recent_from, otherwise attended_until.
  // Another name in this list would need a test of its own.
  for (const char* name : {"p_recent_from", "p_attended_until"}) {
    auto b = bound_argument(args, name);
    if (!b) return std::move(b).err();
    (name[2] == 'r' ? r.recent_from : r.attended_until) = *b;
  }
  auto bounds = args.find("p_bounds");
  if (bounds != args.end() && !bounds->is_null()) {
    if (!bounds->is_array() || bounds->size() < 2 || bounds->size() > max_bounds)
      return bad_argument("p_bounds", "a list of 2 to 14 bounds");
    std::vector<bound> cut;
    for (std::size_t i = 0; i < bounds->size(); ++i) {
      const json& b = (*bounds)[i];
      // Only the outer bounds may be open: [null, "2024-02-01", null] gives one bar for everything
      // before that day and one from it on. A null in the middle would open the bars on both sides
      // of it.
      const bool end = i == 0 || i + 1 == bounds->size();
      if (b.is_null() && end) {
        cut.emplace_back();
        continue;
      }
      if (!b.is_string() || b.get_ref<const std::string&>().size() > max_bound_text)
        return bad_argument("p_bounds", "dates or instants (null only at either end)");
      cut.emplace_back(b.get<std::string>());
    }
    // Each bound but the outer two closes one bar and opens the next, so n bounds give n - 1 bars,
    // in the caller's order.
    for (std::size_t i = 0; i + 1 < cut.size(); ++i) r.bars.push_back({cut[i], cut[i + 1]});
  }
  if (auto f = args.find("p_figures"); f != args.end() && !f->is_null()) {
    if (!f->is_boolean()) return bad_argument("p_figures", "true or false");
    r.figures = f->get<bool>();
  }
  for (const char* name : {"p_offset", "p_limit"}) {
    auto it = args.find(name);
    if (it == args.end() || it->is_null()) continue;
    const bool limit = name[2] == 'l';
    // The integer test must come first: get would cut 2.5 down to 2 and would throw on a string.
    if (!it->is_number_integer() || it->get<std::int64_t>() < (limit ? 1 : 0) ||
        (limit && it->get<std::int64_t>() > max_sheet_page))
      return bad_argument(name,
                          limit ? "a whole number from 1 to 100" : "a whole number, 0 or more");
    (limit ? r.limit : r.offset) = it->get<std::int64_t>();
  }
  return r;
}

// The bar a row dated `day` falls in, if any.
std::optional<std::size_t> bar_of(const sheet_request& r, std::string_view day) {
  // Needed besides range::holds, which takes undated rows when both ends are open, as with the
  // bounds [null, null]. The chart holds dated rows only.
  if (day.empty()) return std::nullopt;
  // The first bar that holds the day takes the row, so a row counts at most once in the series.
  for (std::size_t i = 0; i < r.bars.size(); ++i)
    if (r.bars[i].holds(day)) return i;
  return std::nullopt;
}

// A cell that yields no decimal counts as 0, so one such amount doesn't fail the whole sheet.
decimal amount_of(const store::row_view& row, int i) {
  return money::decimal_of(store::value_at(row, i)).value_or(decimal(0));
}

// Exact sums of many stored amounts: amounts of at most four decimals are added as whole
// ten-thousandths, anything else as decimals, so a clinic's years of invoices add up quickly.
class exact_sum {
 public:
  // Picks the integer path only when it loses nothing; each amount goes to either units_ or rest_,
  // and value() joins the two.
  void add(const store::row_view& row, int i) {
    const auto c = row.at(i);
    // Below 2^40 the product stays under about 1.1e16, well within the 9.2e18 a 64-bit integer
    // holds.
    if (c.type == store::row_view::kind::integer && std::abs(c.integer) < (1LL << 40)) {
      units_ += c.integer * 10'000;
      return;
    }
    if (c.type == store::row_view::kind::real && std::abs(c.real) < 1e11) {
      // Dividing back shows whether four decimals were enough: 12.34 becomes 123400 and returns as
      // 12.34, while 0.12344 rounds to 1234, returns as 0.1234 and goes to rest_. Below 1e11 the
      // scaled value stays under 1e15, where a double still holds every whole number.
      const double units = std::round(c.real * 10'000);
      if (units / 10'000 == c.real) {
        units_ += static_cast<std::int64_t>(units);
        return;
      }
    }
    rest_ += amount_of(row, i);
  }
  void add(const decimal& d) { rest_ += d; }
  // The division is done on decimals, so 123400 units give 12.34; dividing the integer itself
  // would drop the fraction.
  decimal value() const { return decimal(units_) / 10'000 + rest_; }
  json number() const { return money::decimal_json(value()); }

 private:
  std::int64_t units_ = 0;
  decimal rest_ = 0;
};

// One discount granted after issue: its value (amount, else discount_amount, else
// discount_value: the first that is not 0) and whether it is a percent of the total.
struct discount {
  decimal value;
  bool percent = false;
};

// What an invoice still owes from its stored total, discounts and paid amount, as every screen
// shows it: the total less its discounts, never below 0, less what was paid, never below 0.
decimal owed_of(const decimal& total, const decimal& paid, const std::vector<discount>* discounts) {
  // Percents are taken from the original total, not from what earlier discounts left, so their
  // order doesn't matter: 200 with 10 percent and 30 off is 200 - 20 - 30 = 150.
  decimal due = total;
  if (discounts != nullptr)
    for (const auto& d : *discounts) due -= d.percent ? total * d.value / 100 : d.value;
  // With 150 due and 180 paid this gives 0, not -30, so an overpaid invoice doesn't reduce what
  // the others owe in the sums.
  return std::max(decimal(0), std::max(decimal(0), due) - paid);
}

// Writes one entry per bar, 0 for a bar without rows, so that entry i belongs to bar i;
// dashboard_cards adds up runs of entries by position.
json series_json(const std::vector<exact_sum>& sums) {
  json out = json::array();
  for (const auto& s : sums) out.push_back(s.number());
  return out;
}

json counts_json(const std::vector<std::int64_t>& counts) {
  return json(counts);
}

// The order here fixes the numbers ?1 to ?3 that range_sql and the page queries use. An open bound
// is passed as null, which range_sql tests for.
std::vector<store::value> range_params(const std::string& clinic, const range& r) {
  return {clinic, r.from ? store::value{*r.from} : store::value{},
          r.until ? store::value{*r.until} : store::value{}};
}

// The SQL test of a row's date column against the range bound as ?2 and ?3 (null: open), as
// range::holds tests it: the stored value as text, so that a bound that looks like a number
// ("2026") is still compared as text, and an undated row only in an open range.
std::string range_sql(const char* column) {
  // A null date stays null through the cast, so its comparison with '' is not true and the row is
  // left out just like one with empty text. The column name is spliced into the statement, so pass
  // only fixed names.
  const std::string c = "CAST(" + std::string(column) + " AS TEXT)";
  return "((?2 IS NULL AND ?3 IS NULL) OR (" + c + " <> '' AND (?2 IS NULL OR " + c +
         " >= ?2) AND (?3 IS NULL OR " + c + " < ?3)))";
}

// Turns null into empty text, the one mark for "no date" that range::holds and bar_of test.
std::string text_of(const store::row_view& row, int i) {
  return row.type(i) == store::row_view::kind::null ? std::string() : std::string(row.text(i));
}

// The list's page: `select` names the columns as `names` does, `from_where` binds the clinic as
// ?1, tests the range with ?2 and ?3 (range_sql) and ends with its order; LIMIT and OFFSET
// follow.
core::status read_page(store::connection& conn, const std::string& clinic, const sheet_request& r,
                       const std::string& select, const std::string& from_where,
                       const std::vector<const char*>& names, json& out) {
  // Limit and then offset are appended as ?4 and ?5; anything added to range_params would shift
  // them.
  auto params = range_params(clinic, r.chosen);
  params.push_back(r.limit);
  params.push_back(r.offset);
  json rows = json::array();
  auto st = conn.for_each_row("SELECT " + select + " " + from_where + " LIMIT ?4 OFFSET ?5", params,
                              [&](const store::row_view& row) -> core::status {
                                json one = json::object();
                                // Names and columns are matched by position alone, which is how
                                // p."name" comes out as patient_name. A column added to `select`
                                // needs its name at the same place.
                                for (std::size_t i = 0; i < names.size(); ++i)
                                  one[names[i]] = cell_of(row, static_cast<int>(i));
                                rows.push_back(std::move(one));
                                return core::ok_v;
                              });
  if (!st) return st;
  out["rows"] = std::move(rows);
  return core::ok_v;
}

// One pass gives all the figures and a second query the page. With p_figures false the pass is
// skipped, so turning a page costs only the list query.
core::result<json> patients_sheet(store::connection& conn, const std::string& root,
                                  const sheet_request& r) {
  json out = json::object();
  if (r.figures) {
    std::int64_t total = 0, chosen = 0, recent = 0;
    std::vector<std::int64_t> bars(r.bars.size(), 0);
    auto st = conn.for_each_row("SELECT \"created_at\" FROM \"patients\" WHERE \"clinic_id\" = ?",
                                {root}, [&](const store::row_view& row) -> core::status {
                                  const std::string day = text_of(row, 0);
                                  total += 1;
                                  // Uses the same range as the page query, so `listed` is the
                                  // length of the whole list, not of one page.
                                  if (r.chosen.holds(day)) chosen += 1;
                                  // An open p_recent_from counts every dated patient; an undated
                                  // one is never recent.
                                  if (!day.empty() && (!r.recent_from || day >= *r.recent_from))
                                    recent += 1;
                                  if (auto b = bar_of(r, day)) bars[*b] += 1;
                                  return core::ok_v;
                                });
    if (!st) return std::move(st).err();
    out["figures"] = {
        {"total", total}, {"listed", chosen}, {"recent", recent}, {"series", counts_json(bars)}};
  }
  // The id settles ties in created_at, giving the rows one fixed order, without which OFFSET could
  // repeat or skip rows between pages.
  auto st = read_page(conn, root, r, "\"id\", \"name\", \"phone\", \"age\"",
                      "FROM \"patients\" WHERE \"clinic_id\" = ?1 AND " +
                          range_sql("\"created_at\"") + " ORDER BY \"created_at\" DESC, \"id\"",
                      {"id", "name", "phone", "age"}, out);
  if (!st) return std::move(st).err();
  return out;
}

// Accepts differences in case and a dash for the underscore, so "No-Show" and "no_show" both
// match.
bool no_show(std::string_view status) {
  std::string s(status);
  // The cast matters because tolower is undefined for negative values, which a plain char can have
  // for non-ASCII bytes.
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (auto dash = s.find('-'); dash != std::string::npos) s[dash] = '_';
  return s == "no_show";
}

// Takes the current clinic, not the root, and compares against the appointment's own date column,
// so its bounds are days rather than creation instants.
core::result<json> appointments_sheet(store::connection& conn, const std::string& clinic,
                                      const sheet_request& r) {
  json out = json::object();
  if (r.figures) {
    std::int64_t total = 0, chosen = 0, attended = 0, no_shows = 0;
    std::vector<std::int64_t> bars(r.bars.size(), 0);
    auto st = conn.for_each_row(
        "SELECT \"date\", \"status\" FROM \"appointments\" WHERE \"clinic_id\" = ?", {clinic},
        [&](const store::row_view& row) -> core::status {
          const std::string day = text_of(row, 0);
          total += 1;
          if (r.chosen.holds(day)) chosen += 1;
          // The end is exclusive: with 2024-05-10 the count runs through 2024-05-09. `attended`
          // includes the no-shows, which are counted only within these same days, so they can be
          // read as a share of it.
          if (!day.empty() && (!r.attended_until || day < *r.attended_until)) {
            attended += 1;
            if (no_show(row.text(1))) no_shows += 1;
          }
          if (auto b = bar_of(r, day)) bars[*b] += 1;
          return core::ok_v;
        });
    if (!st) return std::move(st).err();
    out["figures"] = {{"total", total},
                      {"listed", chosen},
                      {"attended", attended},
                      {"no_shows", no_shows},
                      {"series", counts_json(bars)}};
  }
  // The LEFT JOIN keeps an appointment without a matching patient in the list, with a null
  // patient_name, so the rows still add up to `listed`.
  auto st = read_page(conn, clinic, r, "a.\"id\", a.\"time\", a.\"notes\", p.\"name\"",
                      "FROM \"appointments\" AS a LEFT JOIN \"patients\" AS p ON p.\"id\" = "
                      "a.\"patient_id\" WHERE a.\"clinic_id\" = ?1 AND " +
                          range_sql("a.\"date\"") +
                          " ORDER BY a.\"date\" DESC, a.\"time\" DESC, a.\"id\"",
                      {"id", "time", "notes", "patient_name"}, out);
  if (!st) return std::move(st).err();
  return out;
}

// The discounts of the root's invoices, by invoice.
core::result<std::map<std::string, std::vector<discount>>> discounts_of(store::connection& conn,
                                                                        const std::string& root) {
  std::map<std::string, std::vector<discount>> out;
  auto st = conn.for_each_row(
      "SELECT d.\"invoice_id\", d.\"amount\", d.\"discount_amount\", d.\"discount_value\", "
      "d.\"discount_type\" FROM \"invoice_discounts\" AS d JOIN \"invoices\" AS i ON i.\"id\" = "
      "d.\"invoice_id\" WHERE i.\"clinic_id\" = ?",
      {root}, [&](const store::row_view& row) -> core::status {
        // Only the text "percent" makes a percent; any other type, null included, is an amount of
        // money.
        discount d{0, row.type(4) == store::row_view::kind::text && row.text(4) == "percent"};
        // Columns 1 to 3 follow the order in the SELECT: with 0, 0 and 15 the value is 15. If all
        // three are 0 the discount takes nothing off.
        for (int i = 1; i <= 3; ++i) {
          d.value = amount_of(row, i);
          if (d.value != 0) break;
        }
        out[std::string(row.text(0))].push_back(d);
        return core::ok_v;
      });
  if (!st) return std::move(st).err();
  return out;
}

// Every invoice of the root with its date, total, paid amount and what it still owes.
core::status each_invoice(store::connection& conn, const std::string& root,
                          const std::function<void(const store::row_view&, const std::string& day,
                                                   const decimal& owed)>& fn) {
  // All discounts are loaded first, so each invoice needs just a map lookup instead of its own
  // query. The callback gets the row itself, where column 2 is the total and column 3 the paid
  // amount.
  auto discounts = discounts_of(conn, root);
  if (!discounts) return std::move(discounts).err();
  return conn.for_each_row(
      "SELECT \"id\", \"created_at\", \"total_amount\", \"paid_amount\" FROM \"invoices\" WHERE "
      "\"clinic_id\" = ?",
      {root}, [&](const store::row_view& row) -> core::status {
        auto found = discounts->find(std::string(row.text(0)));
        const decimal owed = owed_of(amount_of(row, 2), amount_of(row, 3),
                                     found == discounts->end() ? nullptr : &found->second);
        fn(row, text_of(row, 1), owed);
        return core::ok_v;
      });
}

core::result<json> revenue_sheet(store::connection& conn, const std::string& root,
                                 const sheet_request& r) {
  json out = json::object();
  if (r.figures) {
    exact_sum paid, billed, owed, chosen_paid, chosen_billed;
    std::int64_t listed = 0;
    std::vector<exact_sum> bars(r.bars.size());
    auto st = each_invoice(
        conn, root, [&](const store::row_view& row, const std::string& day, const decimal& left) {
          // These three sums cover every invoice, dated or not; the chosen_ sums below cover only
          // the list's range. dashboard_cards takes its outstanding card from `owed` here.
          paid.add(row, 3);
          billed.add(row, 2);
          owed.add(left);
          if (r.chosen.holds(day)) {
            chosen_paid.add(row, 3);
            chosen_billed.add(row, 2);
            // Counts only invoices with something paid, to match the page's paid_amount > 0,
            // whereas chosen_billed also includes the unpaid ones.
            if (amount_of(row, 3) > 0) listed += 1;
          }
          if (auto b = bar_of(r, day)) bars[*b].add(row, 3);
        });
    if (!st) return std::move(st).err();
    out["figures"] = {{"paid", paid.number()},
                      {"billed", billed.number()},
                      {"owed", owed.number()},
                      {"chosen_paid", chosen_paid.number()},
                      {"chosen_billed", chosen_billed.number()},
                      {"listed", listed},
                      {"series", series_json(bars)}};
  }
  auto st =
      read_page(conn, root, r,
                "i.\"id\", i.\"invoice_number\", i.\"payment_method\", p.\"name\", "
                "i.\"paid_amount\"",
                "FROM \"invoices\" AS i LEFT JOIN \"patients\" AS p ON p.\"id\" = "
                "i.\"patient_id\" WHERE i.\"clinic_id\" = ?1 AND i.\"paid_amount\" > 0 AND " +
                    range_sql("i.\"created_at\"") + " ORDER BY i.\"created_at\" DESC, i.\"id\"",
                {"id", "invoice_number", "payment_method", "patient_name", "paid_amount"}, out);
  if (!st) return std::move(st).err();
  return out;
}

// The unpaid list is ordered by what each invoice owes, worked out from its discounts: the
// pass over every invoice picks the page, and a second read fills in the page's rows.
core::result<json> outstanding_sheet(store::connection& conn, const std::string& root,
                                     const sheet_request& r) {
  // Keeps just what the ordering needs, since every unpaid invoice in the range is held in memory;
  // names and numbers are read later for the page alone.
  struct unpaid {
    decimal owed;
    std::string id, day;
  };
  std::vector<unpaid> chosen;
  exact_sum owed;
  std::int64_t unpaid_count = 0;
  std::vector<exact_sum> bars(r.bars.size());
  // Runs even when p_figures is false, because the page itself is picked from this pass.
  auto st = each_invoice(
      conn, root, [&](const store::row_view& row, const std::string& day, const decimal& left) {
        // Invoices with nothing left to pay stay out of the count, the sums and the list alike.
        if (left <= 0) return;
        unpaid_count += 1;
        owed.add(left);
        // The debt goes in the bar of the invoice's creation date, and does so whether or not the
        // list's range holds that day.
        if (auto b = bar_of(r, day)) bars[*b].add(left);
        if (r.chosen.holds(day)) chosen.push_back({left, std::string(row.text(0)), day});
      });
  if (!st) return std::move(st).err();
  json out = json::object();
  if (r.figures)
    out["figures"] = {{"owed", owed.number()},
                      {"unpaid", unpaid_count},
                      {"listed", static_cast<std::int64_t>(chosen.size())},
                      {"series", series_json(bars)}};
  // Most owed first; the newer first among equals, then by id, so pages never overlap.
  const auto first = static_cast<std::size_t>(
      std::min<std::int64_t>(r.offset, static_cast<std::int64_t>(chosen.size())));
  // `first` is already capped at the list's size, so an offset past the end gives an empty page:
  // 30 invoices with offset 40 make both ends 30.
  const std::size_t last = std::min(chosen.size(), first + static_cast<std::size_t>(r.limit));
  const auto order = [](const unpaid& a, const unpaid& b) {
    if (a.owed != b.owed) return a.owed > b.owed;
    if (a.day != b.day) return a.day > b.day;
    return a.id < b.id;
  };
  // Everything before the page must be ordered too, to know which rows the page starts with:
  // offset 50 and limit 50 put the top 100 in place and leave the rest unsorted.
  std::partial_sort(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(last),
                    chosen.end(), order);
  json rows = json::array();
  for (std::size_t i = first; i < last; ++i) {
    // One query per row, at most 100 of them because the limit is capped at max_sheet_page.
    auto detail = conn.query(
        "SELECT i.\"invoice_number\", p.\"name\", i.\"created_at\" FROM \"invoices\" AS i LEFT "
        "JOIN \"patients\" AS p ON p.\"id\" = i.\"patient_id\" WHERE i.\"id\" = ?",
        {chosen[i].id});
    if (!detail) return std::move(detail).err();
    // An invoice that no longer reads back is left out, so a page can hold fewer rows than asked
    // for.
    if (detail->data.empty()) continue;
    const auto& d = detail->data[0];
    // Keeps text and numbers as stored; any other value, such as the name of a missing patient,
    // becomes null.
    const auto cell = [](const store::value& v) -> json {
      if (const auto* s = std::get_if<std::string>(&v)) return *s;
      if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
      if (const auto* x = std::get_if<double>(&v)) return *x;
      return nullptr;
    };
    rows.push_back({{"id", chosen[i].id},
                    {"invoice_number", cell(d[0])},
                    {"patient_name", cell(d[1])},
                    {"created_at", cell(d[2])},
                    {"owed", money::decimal_json(chosen[i].owed)}});
  }
  out["rows"] = std::move(rows);
  return out;
}

}  // namespace

// Also called directly by dashboard_cards, so these checks run again for each of its sheets and
// its callers need the dashboard_sheet right as well.
core::result<json> dashboard_sheet(rest::rpc_context& ctx, const json& args) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  auto r = read_sheet_request(args);
  if (!r) return std::move(r).err();
  // Both ids are dereferenced just below, so this test has to come before them.
  if (!ctx.scope.current_clinic || !ctx.scope.root_clinic) return rules::permission_refused();
  const std::string& clinic = *ctx.scope.current_clinic;
  const std::string& root = *ctx.scope.root_clinic;
  // The right is checked at the current clinic, even for the kinds that read the root's rows.
  if (auto st = rules::require_call_right(ctx.scope, clinic, "dashboard_sheet"); !st.ok())
    return std::move(st).err();
  if (r->kind == "patients") return patients_sheet(ctx.conn, root, *r);
  if (r->kind == "appointments") return appointments_sheet(ctx.conn, clinic, *r);
  if (r->kind == "revenue") return revenue_sheet(ctx.conn, root, *r);
  // No test is needed for the last kind, since read_sheet_request refuses unknown ones. A new kind
  // has to be added both there and here, or it would be answered as outstanding.
  return outstanding_sheet(ctx.conn, root, *r);
}

void register_dashboard_procedures(rest::rpc_registry& registry) {
  registry.add("dashboard_sheet", dashboard_sheet, false, rest::rpc_access::read);
}

}  // namespace veltrano::rpc
