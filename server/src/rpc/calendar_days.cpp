/*
 * Answers one RPC that lists a clinic's appointments by day over a bounded range of dates, each
 * day with its full count and only its first few cards. The arguments are checked into a small
 * request struct first, then the caller's clinic and right are checked, and a single SQL query
 * does the filtering, numbering and counting. Its rows arrive ordered by date and by number within
 * the day, and the row callback relies on that order to build the nested JSON in one pass. Days
 * without a shown appointment are absent from the answer.
 */
#include "rpc/calendar_days.h"

#include <chrono>
#include <iterator>
#include <optional>
#include <string>

#include "rpc/row_cells.h"
#include "rules/module_rights.h"

namespace veltrano::rpc {
namespace {

using nlohmann::json;

// A month's grid is 42 days; a little more leaves room for other grids, never a year.
constexpr int max_days = 62;
constexpr std::size_t max_hidden = 200, max_key_text = 64;
constexpr std::int64_t max_cards = 10;

using core::bad_argument;

// A calendar day as YYYY-MM-DD, as the date column stores it; none unless it is one.
std::optional<std::chrono::sys_days> day_of(const json& v) {
  if (!v.is_string()) return std::nullopt;
  const auto& s = v.get_ref<const std::string&>();
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  // `part` moves on at each dash, so "2024-02-30" fills parts with 2024, 2 and 30.
  for (std::size_t i = 0, part = 0; i < s.size(); ++i) {
    if (i == 4 || i == 7) {
      ++part;
      continue;
    }
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    parts[part] = parts[part] * 10 + (s[i] - '0');
  }
  const std::chrono::year_month_day ymd{std::chrono::year{parts[0]},
                                        std::chrono::month{static_cast<unsigned>(parts[1])},
                                        std::chrono::day{static_cast<unsigned>(parts[2])}};
  // Digits in the right places can still name no real day: 2024-02-30 stops here, 2024-02-29
  // passes.
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days{ymd};
}

// `hidden` and `cards` keep these defaults when their argument is absent or null: nothing hidden,
// two cards a day.
struct calendar_request {
  std::string from, to;
  json hidden = json::array();
  std::int64_t cards = 2;
};

core::result<calendar_request> read_calendar_request(const json& args) {
  calendar_request r;
  const auto from = day_of(args.value("p_from", json()));
  if (!from) return bad_argument("p_from", "a date (YYYY-MM-DD)");
  const auto to = day_of(args.value("p_to", json()));
  if (!to) return bad_argument("p_to", "a date (YYYY-MM-DD)");
  // Both ends count, so a difference of 61 is a range of 62 days: 2024-01-01 to 2024-03-02 passes,
  // to 2024-03-03 is refused.
  if (*to < *from || (*to - *from).count() >= max_days)
    return bad_argument("p_to", "a date from p_from to 61 days after it");
  // operator[] on a const json needs the key to exist; day_of has already shown that both are
  // present and are strings.
  r.from = args["p_from"].get<std::string>();
  r.to = args["p_to"].get<std::string>();
  if (auto it = args.find("p_hidden"); it != args.end() && !it->is_null()) {
    if (!it->is_array() || it->size() > max_hidden)
      return bad_argument("p_hidden", "a list of at most 200 doctor ids or \"unassigned\"");
    // Only strings may pass: a null in the list would make the query's NOT IN yield null for every
    // key not listed, and drop those appointments too. An id that matches no doctor just hides
    // nothing.
    for (const json& key : *it)
      if (!key.is_string() || key.get_ref<const std::string&>().size() > max_key_text)
        return bad_argument("p_hidden", "a list of at most 200 doctor ids or \"unassigned\"");
    r.hidden = *it;
  }
  if (auto it = args.find("p_cards"); it != args.end() && !it->is_null()) {
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::int64_t>() > max_cards)
      return bad_argument("p_cards", "a whole number from 0 to 10");
    r.cards = it->get<std::int64_t>();
  }
  return r;
}

// The appointment's columns a card and its popover use, then its patient's and doctor's.
constexpr const char* card_columns[] = {"id",    "patient_id",         "doctor_id", "date",
                                        "time",  "duration_minutes",   "status",    "source",
                                        "notes", "cancellation_reason"};

// An appointment belongs to its doctor's entry of the team list (the doctors of the current
// clinic), else to "unassigned", as the page's filter and colours take it. Each day's rows run
// in the order the calendar's day read gives them: by time, then as stored.
const char* days_sql =
    "WITH shown AS (SELECT a.rowid AS r, row_number() OVER (PARTITION BY a.\"date\" ORDER BY "
    "a.\"time\", a.rowid) AS n, count(*) OVER (PARTITION BY a.\"date\") AS total FROM "
    "\"appointments\" AS a WHERE a.\"clinic_id\" = ?1 AND a.\"date\" >= ?2 AND a.\"date\" <= ?3 "
    "AND (CASE WHEN EXISTS (SELECT 1 FROM \"doctors\" AS d WHERE d.\"id\" = a.\"doctor_id\" AND "
    "d.\"clinic_id\" = ?1) THEN a.\"doctor_id\" ELSE 'unassigned' END) NOT IN (SELECT value FROM "
    "json_each(?4))) "
    "SELECT s.total, s.n, a.\"id\", a.\"patient_id\", a.\"doctor_id\", a.\"date\", a.\"time\", "
    "a.\"duration_minutes\", a.\"status\", a.\"source\", a.\"notes\", a.\"cancellation_reason\", "
    "p.\"id\", p.\"name\", p.\"phone\", d.\"id\", d.\"name\" FROM shown AS s JOIN "
    "\"appointments\" AS a ON a.rowid = s.r LEFT JOIN \"patients\" AS p ON p.\"id\" = "
    "a.\"patient_id\" AND p.\"clinic_id\" IN (?1, ?5) LEFT JOIN \"doctors\" AS d ON d.\"id\" = "
    "a.\"doctor_id\" AND d.\"clinic_id\" IN (?1, ?5) WHERE s.n <= max(?6, 1) ORDER BY "
    "a.\"date\", s.n";

core::result<json> calendar_days(rest::rpc_context& ctx, const json& args) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  auto r = read_calendar_request(args);
  if (!r) return std::move(r).err();
  if (!ctx.scope.current_clinic) return rules::permission_refused();
  const std::string& clinic = *ctx.scope.current_clinic;
  if (auto st = rules::require_call_right(ctx.scope, clinic, "calendar_days"); !st.ok())
    return std::move(st).err();
  // Without a root clinic both ids are the same, and the query's IN (?1, ?5) narrows to the
  // current clinic.
  const std::string root = ctx.scope.root_clinic.value_or(clinic);

  json days = json::array();
  constexpr int columns = static_cast<int>(std::size(card_columns));
  auto st =
      ctx.conn.for_each_row(days_sql, {clinic, r->from, r->to, r->hidden.dump(), root, r->cards},
                            [&](const store::row_view& row) -> core::status {
                              // Number 1 opens a new day. The query returns that row even for zero
                              // cards, so with p_cards 0 a day of five appointments still answers
                              // count 5 and an empty list.
                              if (row.integer(1) == 1)
                                days.push_back({{"date", std::string(row.text(5))},
                                                {"count", row.integer(0)},
                                                {"cards", json::array()}});
                              if (row.integer(1) > r->cards) return core::ok_v;
                              json card = json::object();
                              for (int i = 0; i < columns; ++i)
                                card[card_columns[i]] = cell_of(row, 2 + i);
                              // Follows the select list: total and number at 0 and 1, the ten card
                              // columns at 2 to 11, the patient's id, name and phone from 12, the
                              // doctor's id and name from 15. A column added to the query must be
                              // added to card_columns in the same place.
                              const int patient = 2 + columns, doctor = patient + 3;
                              // A null id means the left join found no patient, which answers null
                              // instead of an object with empty fields.
                              card["patients"] = row.type(patient) == store::row_view::kind::null
                                                     ? json()
                                                     : json{{"name", cell_of(row, patient + 1)},
                                                            {"phone", cell_of(row, patient + 2)}};
                              // The join also accepts the root clinic's doctors, while the hidden
                              // filter looks only in the current clinic, so a card can name a
                              // doctor and still be filtered as "unassigned".
                              card["doctors"] = row.type(doctor) == store::row_view::kind::null
                                                    ? json()
                                                    : json{{"name", cell_of(row, doctor + 1)}};
                              // The day's first row has already pushed its entry, so back() is
                              // this card's day.
                              days.back()["cards"].push_back(std::move(card));
                              return core::ok_v;
                            });
  if (!st) return std::move(st).err();
  return json{{"days", std::move(days)}};
}

}  // namespace

void register_calendar_days(rest::rpc_registry& registry) {
  // The handler passes this same name to require_call_right as a literal of its own, so a rename
  // has to touch both.
  registry.add("calendar_days", calendar_days, false, rest::rpc_access::read);
}

}  // namespace veltrano::rpc
