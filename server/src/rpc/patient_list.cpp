#include "rpc/patient_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalog/value_codec.h"
#include "rest/procedure_arguments.h"
#include "rules/module_rights.h"
#include "rules/server_time.h"
#include "rules/stored_value.h"

namespace veltrano::rpc {
namespace {

using nlohmann::json;

constexpr std::int64_t default_page = 100, max_page = 500;
// The largest whole number a browser holds exactly.
constexpr std::int64_t max_place = (std::int64_t{1} << 53) - 1;
constexpr std::size_t max_search = 100, max_choice = 200;
// The filter panel offers at most this many genders and treatments.
constexpr std::size_t max_offered = 200;

using core::bad_argument;

// An optional text argument of at most `longest` bytes; none when missing or null.
core::result<std::optional<std::string>> text_argument(const json& args, const std::string& name,
                                                       std::size_t longest) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string() || it->get_ref<const std::string&>().size() > longest)
    return bad_argument(name, "text of at most " + std::to_string(longest) + " characters");
  return std::optional<std::string>{it->get<std::string>()};
}

std::string ascii_lower(std::string s) {
  for (auto& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

struct page_request {
  std::optional<std::string> day;  // the Today's tab: patients booked at the branch that day
  std::string today;               // the caller's date, from which next visits count
  std::string search;
  std::optional<std::string> gender, treatment;
  std::optional<std::string> registered_from, registered_until;
  std::optional<std::string> after_at, after_id;
  // The place the caller holds for the row the page follows, from which the page is numbered on.
  std::optional<std::int64_t> after_place;
  std::int64_t limit = default_page;
};

core::result<page_request> read_page_request(const rest::rpc_context& ctx, const json& args) {
  page_request r;
  const std::string date = "a date (YYYY-MM-DD)", instant = "an instant";
  auto day = rest::stored_form_argument(ctx, args, "p_day", "appointments", "date", date);
  if (!day) return std::move(day).err();
  r.day = std::move(*day);
  auto today = rest::stored_form_argument(ctx, args, "p_today", "appointments", "date", date);
  if (!today) return std::move(today).err();
  r.today = today->value_or(rules::clinic_local_date());
  auto search = text_argument(args, "p_search", max_search);
  if (!search) return std::move(search).err();
  r.search = search->value_or("");
  auto gender = text_argument(args, "p_gender", max_choice);
  if (!gender) return std::move(gender).err();
  r.gender = std::move(*gender);
  auto treatment = text_argument(args, "p_treatment", max_choice);
  if (!treatment) return std::move(treatment).err();
  r.treatment = std::move(*treatment);
  auto from =
      rest::stored_form_argument(ctx, args, "p_registered_from", "patients", "created_at", instant);
  if (!from) return std::move(from).err();
  r.registered_from = std::move(*from);
  auto until = rest::stored_form_argument(ctx, args, "p_registered_until", "patients", "created_at",
                                          instant);
  if (!until) return std::move(until).err();
  r.registered_until = std::move(*until);
  auto after_at = rest::stored_form_argument(ctx, args, "p_after_created_at", "patients",
                                             "created_at", instant);
  if (!after_at) return std::move(after_at).err();
  auto after_id =
      rest::stored_form_argument(ctx, args, "p_after_id", "patients", "id", "a patient's id");
  if (!after_id) return std::move(after_id).err();
  if (after_at->has_value() != after_id->has_value())
    return bad_argument("p_after_created_at", "given with p_after_id");
  r.after_at = std::move(*after_at);
  r.after_id = std::move(*after_id);
  if (auto it = args.find("p_after_place"); it != args.end() && !it->is_null()) {
    if (!r.after_id) return bad_argument("p_after_place", "given with p_after_id");
    if (!it->is_number_integer() || *it < 1 || *it > max_place)
      return bad_argument("p_after_place", "a whole number from 1 to " + std::to_string(max_place));
    r.after_place = it->get<std::int64_t>();
  }
  if (auto it = args.find("p_limit"); it != args.end() && !it->is_null()) {
    if (!it->is_number_integer() || *it < 1 || *it > max_page)
      return bad_argument("p_limit", "a whole number from 1 to 500");
    r.limit = it->get<std::int64_t>();
  }
  return r;
}

// The clinic whose patients are listed (the root of the caller's current clinic) and the
// branch whose appointments count, once the caller is found to hold the patients module's read
// right at the current clinic, as its table reads need.
struct list_clinics {
  std::string root, branch;
};

core::result<list_clinics> clinics_of(const rest::rpc_context& ctx, std::string_view name) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  if (!ctx.scope.current_clinic || !ctx.scope.root_clinic) return rules::permission_refused();
  if (auto st = rules::require_call_right(ctx.scope, *ctx.scope.current_clinic, name); !st.ok())
    return std::move(st).err();
  return list_clinics{*ctx.scope.root_clinic, *ctx.scope.current_clinic};
}

// A patient's appointments at the branch, as the list shows them: the latest (whatever its
// status; future and cancelled ones count), the first pending or confirmed one from today on,
// and how many there are. Each is "YYYY-MM-DDTHH:MM" text, an empty time read as midnight.
struct visit_figures {
  std::string last, next;
  std::int64_t count = 0;
};

std::string visit_key(const store::value& date, const store::value& time) {
  const std::string t = rules::text_or_empty(time);
  return rules::text_or_empty(date) + "T" + (t.empty() ? "00:00" : t);
}

core::result<std::unordered_map<std::string, visit_figures>> figures_of(store::connection& conn,
                                                                        const std::string& branch,
                                                                        const json& patient_ids,
                                                                        const std::string& today) {
  std::unordered_map<std::string, visit_figures> out;
  auto rows = conn.query(patient_visit_figures_sql, {patient_ids.dump(), branch});
  if (!rows) return std::move(rows).err();
  for (const auto& r : rows->data) {
    auto& f = out[rules::text_or_empty(r[0])];
    f.count += 1;
    const std::string date = rules::text_or_empty(r[1]);
    if (date.empty()) continue;
    const std::string key = visit_key(r[1], r[2]);
    if (key > f.last) f.last = key;
    const std::string status = rules::text_or_empty(r[3]);
    if (date >= today && (status == "pending" || status == "confirmed") &&
        (f.next.empty() || key < f.next))
      f.next = key;
  }
  return out;
}

// Each page row's 1-based place in the whole list (newest first, then by id), numbered on from
// the row the page follows over a walk from it to the page's last row; for a narrowed list the
// walk passes over the rows it left out. The followed row's place is the one the caller holds
// when given (the page before numbered it, and a count would cost the patients before it), else
// the count of the patients up to it; a first page is walked from the top.
core::result<std::unordered_map<std::string, std::int64_t>> places_of(
    store::connection& conn, const std::string& root, const page_request& r,
    const std::string& last_at, const std::unordered_set<std::string>& ids) {
  std::int64_t place = 0;
  if (r.after_place) {
    place = *r.after_place;
  } else if (r.after_at) {
    auto before = conn.query(
        "SELECT (SELECT COUNT(*) FROM \"patients\" WHERE \"clinic_id\" = ?1 AND \"created_at\" > "
        "?2) + (SELECT COUNT(*) FROM \"patients\" WHERE \"clinic_id\" = ?1 AND \"created_at\" = ?2 "
        "AND \"id\" <= ?3)",
        {root, *r.after_at, *r.after_id});
    if (!before) return std::move(before).err();
    const auto* counted = std::get_if<std::int64_t>(&before->data.at(0).at(0));
    place = counted ? *counted : 0;
  }
  std::unordered_map<std::string, std::int64_t> out;
  const auto number = [&](const store::row_view& row) -> core::status {
    place += 1;
    if (auto found = ids.find(std::string(row.text(0))); found != ids.end())
      out.emplace(*found, place);
    return core::ok_v;
  };
  std::string walk =
      "SELECT \"id\" FROM \"patients\" WHERE \"clinic_id\" = ?1 AND \"created_at\" >= ?2";
  std::vector<store::value> params{root, last_at};
  if (r.after_at) {
    walk += " AND \"created_at\" <= ?3 AND (\"created_at\" < ?3 OR \"id\" > ?4)";
    params.emplace_back(*r.after_at);
    params.emplace_back(*r.after_id);
  }
  auto st = conn.for_each_row(walk + " ORDER BY \"created_at\" DESC, \"id\"", params, number);
  if (!st.ok()) return std::move(st).err();
  return out;
}

}  // namespace

// Without statistics SQLite weighs the clinic's indexes of appointments as it does the
// patient's, and may take one of them: a walk of every appointment the branch ever had to find
// a page's few hundred. The page's patients name its rows, so they are found by their index.
const char* const patient_visit_figures_sql =
    "SELECT \"patient_id\", \"date\", \"time\", \"status\" FROM \"appointments\" INDEXED BY "
    "\"appointments_patient_id_date_idx\" WHERE \"patient_id\" IN (SELECT value FROM "
    "json_each(?)) AND \"clinic_id\" = ?";

// One page of the list: the root clinic's patients, newest first (then by id), after the row
// p_after_created_at and p_after_id name (the last row of the page before, numbered
// p_after_place when the caller holds its place), that the tab, the search and the filters
// select; every column of each, with place, last_visit, next_visit and visit_count beside them.
core::result<json> patient_list_page(rest::rpc_context& ctx, const json& args) {
  auto clinics = clinics_of(ctx, "patient_list_page");
  if (!clinics) return std::move(clinics).err();
  auto r = read_page_request(ctx, args);
  if (!r) return std::move(r).err();
  const catalog::table* table = ctx.schema.find("patients");
  if (table == nullptr) return core::internal("patient list: no patients table");

  std::vector<const catalog::column*> columns;
  std::string select;
  for (const auto& c : table->columns) {
    if (c.secret) continue;
    columns.push_back(&c);
    select += std::string(select.empty() ? "" : ", ") + "p.\"" + c.name + "\"";
  }
  std::vector<store::value> params{clinics->root};
  std::string where = "p.\"clinic_id\" = ?";
  if (r->day) {
    where +=
        " AND p.\"id\" IN (SELECT a.\"patient_id\" FROM \"appointments\" a WHERE a.\"clinic_id\" "
        "= ? AND a.\"date\" = ?)";
    params.emplace_back(clinics->branch);
    params.emplace_back(*r->day);
  }
  if (!r->search.empty()) {
    where += " AND (instr(lower(p.\"name\"), ?) > 0 OR instr(p.\"phone\", ?) > 0)";
    params.emplace_back(ascii_lower(r->search));
    params.emplace_back(r->search);
  }
  if (r->gender) {
    where += " AND lower(COALESCE(p.\"gender\", '')) = ?";
    params.emplace_back(ascii_lower(*r->gender));
  }
  if (r->treatment) {
    where += " AND p.\"treatment\" = ?";
    params.emplace_back(*r->treatment);
  }
  const std::string registered = "COALESCE(NULLIF(p.\"registered_at\", ''), p.\"created_at\")";
  if (r->registered_from) {
    where += " AND " + registered + " >= ?";
    params.emplace_back(*r->registered_from);
  }
  if (r->registered_until) {
    where += " AND " + registered + " < ?";
    params.emplace_back(*r->registered_until);
  }
  if (r->after_at) {
    where += " AND p.\"created_at\" <= ? AND (p.\"created_at\" < ? OR p.\"id\" > ?)";
    params.emplace_back(*r->after_at);
    params.emplace_back(*r->after_at);
    params.emplace_back(*r->after_id);
  }
  params.emplace_back(r->limit);
  auto rows =
      ctx.conn.query("SELECT " + select + ", p.\"created_at\", p.\"id\" FROM \"patients\" p " +
                         "WHERE " + where + " ORDER BY p.\"created_at\" DESC, p.\"id\" LIMIT ?",
                     params);
  if (!rows) return std::move(rows).err();
  json out = json::array();
  if (rows->data.empty()) return out;

  const std::size_t keys = columns.size();
  json ids = json::array();
  std::unordered_set<std::string> id_set;
  for (const auto& row : rows->data) {
    ids.push_back(rules::text_or_empty(row[keys + 1]));
    id_set.insert(rules::text_or_empty(row[keys + 1]));
  }
  auto figures = figures_of(ctx.conn, clinics->branch, ids, r->today);
  if (!figures) return std::move(figures).err();
  auto places =
      places_of(ctx.conn, clinics->root, *r, rules::text_or_empty(rows->data.back()[keys]), id_set);
  if (!places) return std::move(places).err();

  const auto text_or_null = [](const std::string& s) { return s.empty() ? json() : json(s); };
  for (const auto& row : rows->data) {
    json one = json::object();
    for (std::size_t i = 0; i < keys; ++i)
      one[columns[i]->name] = catalog::decode_value(columns[i]->type, row[i]);
    const std::string id = rules::text_or_empty(row[keys + 1]);
    const auto place = places->find(id);
    one["place"] = place == places->end() ? json() : json(place->second);
    const auto f = figures->find(id);
    const visit_figures none;
    const visit_figures& v = f == figures->end() ? none : f->second;
    one["last_visit"] = text_or_null(v.last);
    one["next_visit"] = text_or_null(v.next);
    one["visit_count"] = v.count;
    out.push_back(std::move(one));
  }
  return out;
}

// {total, genders, treatments}: how many patients the root clinic has, and every distinct
// non-empty gender and treatment as stored, in the order the list first shows each.
core::result<json> patient_list_summary(rest::rpc_context& ctx, const json& /*args*/) {
  auto clinics = clinics_of(ctx, "patient_list_summary");
  if (!clinics) return std::move(clinics).err();
  std::int64_t total = 0;
  json genders = json::array(), treatments = json::array();
  std::unordered_set<std::string> seen_genders, seen_treatments;
  const auto offer = [](const store::row_view& row, int i, std::unordered_set<std::string>& seen,
                        json& list) {
    if (row.type(i) != store::row_view::kind::text || row.text(i).empty()) return;
    if (seen.size() >= max_offered) return;
    if (seen.emplace(row.text(i)).second) list.push_back(std::string(row.text(i)));
  };
  auto st = ctx.conn.for_each_row(
      "SELECT \"gender\", \"treatment\" FROM \"patients\" WHERE \"clinic_id\" = ? ORDER BY "
      "\"created_at\" DESC, \"id\"",
      {clinics->root}, [&](const store::row_view& row) -> core::status {
        total += 1;
        offer(row, 0, seen_genders, genders);
        offer(row, 1, seen_treatments, treatments);
        return core::ok_v;
      });
  if (!st.ok()) return std::move(st).err();
  return json{
      {"total", total}, {"genders", std::move(genders)}, {"treatments", std::move(treatments)}};
}

void register_patient_list_procedures(rest::rpc_registry& registry) {
  registry.add("patient_list_page", patient_list_page, false, rest::rpc_access::read);
  registry.add("patient_list_summary", patient_list_summary, false, rest::rpc_access::read);
}

}  // namespace veltrano::rpc
