#include "billing/finance_figures.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "money/decimal_amount.h"
#include "rest/procedure_arguments.h"
#include "rules/module_rights.h"
#include "rules/stored_value.h"

namespace veltrano::billing {
namespace {

using money::decimal;
using money::decimal_json;
using money::decimal_of;
using nlohmann::json;

inline constexpr std::size_t max_search = 100;
inline constexpr std::int64_t default_page = 100, max_page = 500;

using core::bad_argument;

// The clinics whose invoices and cash book the finance page shows, as a table read that names
// no clinic reaches them: the current clinic and its root. Refused unless the caller holds the
// finance module's read right at the current clinic.
core::result<std::vector<std::string>> finance_clinics(const rest::rpc_context& ctx,
                                                       std::string_view name) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  if (!ctx.scope.current_clinic) return rules::permission_refused();
  if (auto st = rules::require_call_right(ctx.scope, *ctx.scope.current_clinic, name); !st.ok())
    return std::move(st).err();
  std::vector<std::string> clinics{*ctx.scope.current_clinic};
  if (ctx.scope.root_clinic && *ctx.scope.root_clinic != clinics.front())
    clinics.push_back(*ctx.scope.root_clinic);
  return clinics;
}

// "?, ?" for the clinics, and the clinics as the statement's first parameters.
std::string clinic_marks(const std::vector<std::string>& clinics,
                         std::vector<store::value>& params) {
  std::string marks;
  for (const auto& id : clinics) {
    marks += marks.empty() ? "?" : ", ?";
    params.emplace_back(id);
  }
  return marks;
}

decimal amount_at(const store::row_view& row, int i) {
  return decimal_of(store::value_at(row, i)).value_or(decimal(0));
}

// A sum of stored amounts, exact: whole rupees (most amounts) are added as integers, a small
// part of what a decimal addition costs over a clinic's hundred thousand invoices; the rest,
// and whatever would leave the integers' range, as decimals.
class exact_sum {
 public:
  void add(std::int64_t v) {
    if (std::int64_t sum = 0; !__builtin_add_overflow(whole_, v, &sum)) {
      whole_ = sum;
    } else {
      rest_ += decimal(v);
    }
  }
  void add(const decimal& v) { rest_ += v; }
  decimal value() const { return decimal(whole_) + rest_; }

 private:
  std::int64_t whole_ = 0;
  decimal rest_{0};
};

// Whether a stored amount is whole rupees far enough from the integers' limits to be added and
// taken from others as an integer with room to spare.
bool whole_amount(const store::row_view::cell& c) {
  constexpr std::int64_t limit = 1'000'000'000'000'000;
  return c.type == store::row_view::kind::integer && c.integer > -limit && c.integer < limit;
}

// A discount granted after issue: its rupees, or a percentage of the invoice's total.
struct discount {
  decimal value;
  bool percent = false;
};
using discounts_by_invoice = std::unordered_map<std::string, std::vector<discount>>;

// What a bill asks for, as the screens count it: its total less its later discounts, never
// below 0.
decimal amount_due(const decimal& total, const std::vector<discount>* discounts) {
  decimal off(0);
  if (discounts != nullptr)
    for (const auto& d : *discounts) off += d.percent ? total * d.value / 100 : d.value;
  return std::max(decimal(0), total - off);
}

// The discounts of the invoices `where` selects (a condition on "i", with its parameters). A
// discount's value is amount, else discount_amount, else discount_value: older rows may carry
// only one of them.
core::result<discounts_by_invoice> read_discounts(store::connection& conn, const std::string& where,
                                                  const std::vector<store::value>& params) {
  discounts_by_invoice out;
  auto st = conn.for_each_row(
      "SELECT d.\"invoice_id\", COALESCE(d.\"amount\", d.\"discount_amount\", "
      "d.\"discount_value\"), d.\"discount_type\" FROM \"invoice_discounts\" d JOIN \"invoices\" "
      "i ON i.\"id\" = d.\"invoice_id\" WHERE " +
          where,
      params, [&](const store::row_view& row) -> core::status {
        out[std::string(row.text(0))].push_back(
            {amount_at(row, 1),
             row.type(2) == store::row_view::kind::text && row.text(2) == "percent"});
        return core::ok_v;
      });
  if (!st.ok()) return std::move(st).err();
  return out;
}

// {collected, billed, outstanding, count, paid_count, paid_billed, owed, owing_invoices,
// owing_patients} over the invoices created from p_since on (all of them without it).
// outstanding is what is due less what was collected over every invoice, as the cards show it;
// owed adds up what each unpaid invoice still owes (never below 0), and owing_patients counts
// the distinct patients of those invoices.
core::result<json> finance_invoice_figures(rest::rpc_context& ctx, const json& args) {
  auto clinics = finance_clinics(ctx, "finance_invoice_figures");
  if (!clinics) return std::move(clinics).err();
  auto since =
      rest::stored_form_argument(ctx, args, "p_since", "invoices", "created_at", "an instant");
  if (!since) return std::move(since).err();
  std::vector<store::value> params;
  std::string where = "i.\"clinic_id\" IN (" + clinic_marks(*clinics, params) + ")";
  if (*since) {
    where += " AND i.\"created_at\" >= ?";
    params.emplace_back(**since);
  }
  auto discounts = read_discounts(ctx.conn, where, params);
  if (!discounts) return std::move(discounts).err();

  exact_sum collected, billed, due, paid_billed, owed;
  std::int64_t count = 0, paid_count = 0, owing = 0;
  std::unordered_set<std::string> patients;
  auto st = ctx.conn.for_each_row(
      "SELECT i.\"id\", i.\"total_amount\", i.\"paid_amount\", i.\"status\", i.\"patient_id\" "
      "FROM \"invoices\" i WHERE " +
          where,
      params, [&](const store::row_view& row) -> core::status {
        const auto found =
            discounts->empty() ? discounts->end() : discounts->find(std::string(row.text(0)));
        const bool paid_status = row.text(3) == "paid";
        ++count;
        if (paid_status) {
          ++paid_count;
        } else {
          ++owing;
          patients.emplace(row.text(4));
        }
        const auto total_cell = row.at(1), paid_cell = row.at(2);
        if (found == discounts->end() && whole_amount(total_cell) && whole_amount(paid_cell)) {
          // Undiscounted whole amounts, as nearly every invoice has: integers throughout.
          const std::int64_t total = total_cell.integer, paid = paid_cell.integer;
          const std::int64_t asks = std::max<std::int64_t>(0, total);
          collected.add(paid);
          billed.add(total);
          due.add(asks);
          if (paid_status)
            paid_billed.add(total);
          else
            owed.add(std::max<std::int64_t>(0, asks - paid));
          return core::ok_v;
        }
        const decimal total = amount_at(row, 1), paid = amount_at(row, 2);
        const decimal asks =
            amount_due(total, found == discounts->end() ? nullptr : &found->second);
        collected.add(paid);
        billed.add(total);
        due.add(asks);
        if (paid_status)
          paid_billed.add(total);
        else
          owed.add(std::max(decimal(0), asks - paid));
        return core::ok_v;
      });
  if (!st.ok()) return std::move(st).err();
  return json{{"collected", decimal_json(collected.value())},
              {"billed", decimal_json(billed.value())},
              {"outstanding", decimal_json(due.value() - collected.value())},
              {"count", count},
              {"paid_count", paid_count},
              {"paid_billed", decimal_json(paid_billed.value())},
              {"owed", decimal_json(owed.value())},
              {"owing_invoices", owing},
              {"owing_patients", static_cast<std::int64_t>(patients.size())}};
}

// A LIKE pattern matching the typed text anywhere, every character as itself.
std::string contains_pattern(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out + "%";
}

// The arguments every list page takes: where it starts (p_after_created_at and p_after_id, the
// last row of the page before, given together), p_search and p_limit.
struct page_arguments {
  std::optional<std::string> after_at, after_id;
  std::string search;
  std::int64_t limit = default_page;
};

core::result<page_arguments> read_page_arguments(const rest::rpc_context& ctx, const json& args,
                                                 const char* table) {
  page_arguments p;
  auto after_at = rest::stored_form_argument(ctx, args, "p_after_created_at", table, "created_at",
                                             "an instant");
  if (!after_at) return std::move(after_at).err();
  auto after_id = rest::stored_form_argument(ctx, args, "p_after_id", table, "id", "a row id");
  if (!after_id) return std::move(after_id).err();
  if (after_at->has_value() != after_id->has_value())
    return bad_argument("p_after_created_at", "given with p_after_id");
  p.after_at = std::move(*after_at);
  p.after_id = std::move(*after_id);
  if (auto it = args.find("p_search"); it != args.end() && !it->is_null()) {
    if (!it->is_string() || it->get_ref<const std::string&>().size() > max_search)
      return bad_argument("p_search", "text of at most 100 characters");
    p.search = it->get<std::string>();
  }
  if (auto it = args.find("p_limit"); it != args.end() && !it->is_null()) {
    if (!it->is_number_integer() || *it < 1 || *it > max_page)
      return bad_argument("p_limit", "a whole number from 1 to 500");
    p.limit = it->get<std::int64_t>();
  }
  return p;
}

// The condition that starts a page after the row it names, in the list's order of `alias`'s
// created_at then id, and the ORDER BY and LIMIT that end the statement.
std::string page_tail(const page_arguments& p, const char* alias, bool oldest_first,
                      std::string& where, std::vector<store::value>& params) {
  const std::string at = std::string(alias) + ".\"created_at\"",
                    id = std::string(alias) + ".\"id\"";
  if (p.after_at) {
    where += " AND (" + at + ", " + id + (oldest_first ? ") > (?, ?)" : ") < (?, ?)");
    params.emplace_back(*p.after_at);
    params.emplace_back(*p.after_id);
  }
  const char* order = oldest_first ? " ASC" : " DESC";
  params.emplace_back(p.limit);
  return " ORDER BY " + at + order + ", " + id + order + " LIMIT ?";
}

json text_or_null(const store::value& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s ? json(*s) : json(nullptr);
}

// One page of the invoice list: [{id, invoice_number, patient_id, work_done, total_amount,
// paid_amount, status, created_at, owed, patients: {name, phone}}], newest first (oldest first
// with p_oldest_first), after the row p_after_created_at and p_after_id when given (the last
// row of the page before). p_search keeps the invoices whose patient's name or number holds
// it, letter case aside; p_filter "paid" or "unpaid" keeps those; p_since the invoices created
// from then on; p_limit rows, 100 by default, at most 500.
core::result<json> finance_invoice_page(rest::rpc_context& ctx, const json& args) {
  auto clinics = finance_clinics(ctx, "finance_invoice_page");
  if (!clinics) return std::move(clinics).err();
  auto since =
      rest::stored_form_argument(ctx, args, "p_since", "invoices", "created_at", "an instant");
  if (!since) return std::move(since).err();
  auto page = read_page_arguments(ctx, args, "invoices");
  if (!page) return std::move(page).err();
  std::string filter = "all";
  if (auto it = args.find("p_filter"); it != args.end() && !it->is_null()) {
    if (!it->is_string() || (*it != "all" && *it != "paid" && *it != "unpaid"))
      return bad_argument("p_filter", "\"all\", \"paid\" or \"unpaid\"");
    filter = it->get<std::string>();
  }
  bool oldest_first = false;
  if (auto it = args.find("p_oldest_first"); it != args.end() && !it->is_null()) {
    if (!it->is_boolean()) return bad_argument("p_oldest_first", "true or false");
    oldest_first = it->get<bool>();
  }

  std::vector<store::value> params;
  std::string where = "i.\"clinic_id\" IN (" + clinic_marks(*clinics, params) + ")";
  if (*since) {
    where += " AND i.\"created_at\" >= ?";
    params.emplace_back(**since);
  }
  if (filter == "paid") where += " AND i.\"status\" = 'paid'";
  if (filter == "unpaid") where += " AND i.\"status\" <> 'paid'";
  if (!page->search.empty()) {
    where += " AND (p.\"name\" LIKE ? ESCAPE '\\' OR i.\"invoice_number\" LIKE ? ESCAPE '\\')";
    const std::string pattern = contains_pattern(page->search);
    params.emplace_back(pattern);
    params.emplace_back(pattern);
  }
  const std::string tail = page_tail(*page, "i", oldest_first, where, params);
  auto rows = ctx.conn.query(
      "SELECT i.\"id\", i.\"invoice_number\", i.\"patient_id\", i.\"work_done\", "
      "i.\"total_amount\", i.\"paid_amount\", i.\"status\", i.\"created_at\", p.\"name\", "
      "p.\"phone\" FROM \"invoices\" i LEFT JOIN \"patients\" p ON p.\"id\" = i.\"patient_id\" "
      "WHERE " +
          where + tail,
      params);
  if (!rows) return std::move(rows).err();

  json ids = json::array();
  for (const auto& r : rows->data) ids.push_back(rules::text_or_empty(r[0]));
  auto discounts =
      read_discounts(ctx.conn, "i.\"id\" IN (SELECT value FROM json_each(?))", {ids.dump()});
  if (!discounts) return std::move(discounts).err();

  json out = json::array();
  for (const auto& r : rows->data) {
    const std::string id = rules::text_or_empty(r[0]);
    const decimal total = decimal_of(r[4]).value_or(decimal(0));
    const decimal paid = decimal_of(r[5]).value_or(decimal(0));
    const auto found = discounts->find(id);
    const decimal asks = amount_due(total, found == discounts->end() ? nullptr : &found->second);
    out.push_back({{"id", id},
                   {"invoice_number", text_or_null(r[1])},
                   {"patient_id", text_or_null(r[2])},
                   {"work_done", text_or_null(r[3])},
                   {"total_amount", decimal_json(total)},
                   {"paid_amount", decimal_json(paid)},
                   {"status", text_or_null(r[6])},
                   {"created_at", text_or_null(r[7])},
                   {"owed", decimal_json(std::max(decimal(0), asks - paid))},
                   {"patients", {{"name", text_or_null(r[8])}, {"phone", text_or_null(r[9])}}}});
  }
  return out;
}

// One page of the cash book: [{id, entry_date, entity_type, entity_name, description, category,
// amount, direction, payment_method, notes, invoice_id, created_at}], newest first by
// created_at, after the row p_after_created_at and p_after_id when given. p_search keeps the
// rows whose entity_name holds it, letter case aside; p_direction "in" or "out" keeps those;
// p_since and p_until the rows dated (entry_date) from and up to those dates; p_limit as above.
core::result<json> finance_ledger_page(rest::rpc_context& ctx, const json& args) {
  auto clinics = finance_clinics(ctx, "finance_ledger_page");
  if (!clinics) return std::move(clinics).err();
  auto page = read_page_arguments(ctx, args, "ledger_entries");
  if (!page) return std::move(page).err();
  auto since = rest::stored_form_argument(ctx, args, "p_since", "ledger_entries", "entry_date",
                                          "a date (YYYY-MM-DD)");
  if (!since) return std::move(since).err();
  auto until = rest::stored_form_argument(ctx, args, "p_until", "ledger_entries", "entry_date",
                                          "a date (YYYY-MM-DD)");
  if (!until) return std::move(until).err();
  std::string direction;
  if (auto it = args.find("p_direction"); it != args.end() && !it->is_null()) {
    if (!it->is_string() || (*it != "in" && *it != "out"))
      return bad_argument("p_direction", "\"in\" or \"out\"");
    direction = it->get<std::string>();
  }

  std::vector<store::value> params;
  std::string where = "l.\"clinic_id\" IN (" + clinic_marks(*clinics, params) + ")";
  if (*since) {
    where += " AND l.\"entry_date\" >= ?";
    params.emplace_back(**since);
  }
  if (*until) {
    where += " AND l.\"entry_date\" <= ?";
    params.emplace_back(**until);
  }
  if (!direction.empty()) {
    where += " AND l.\"direction\" = ?";
    params.emplace_back(direction);
  }
  if (!page->search.empty()) {
    where += " AND l.\"entity_name\" LIKE ? ESCAPE '\\'";
    params.emplace_back(contains_pattern(page->search));
  }
  const std::string tail = page_tail(*page, "l", false, where, params);
  static constexpr std::array<const char*, 12> columns{
      "id",     "entry_date", "entity_type",    "entity_name", "description", "category",
      "amount", "direction",  "payment_method", "notes",       "invoice_id",  "created_at"};
  std::string select;
  for (const char* c : columns)
    select += std::string(select.empty() ? "" : ", ") + "l.\"" + c + "\"";
  auto rows = ctx.conn.query(
      "SELECT " + select + " FROM \"ledger_entries\" l WHERE " + where + tail, params);
  if (!rows) return std::move(rows).err();
  json out = json::array();
  for (const auto& r : rows->data) {
    json row = json::object();
    for (std::size_t i = 0; i < columns.size(); ++i)
      row[columns[i]] = columns[i] == std::string_view("amount")
                            ? decimal_json(decimal_of(r[i]).value_or(decimal(0)))
                            : text_or_null(r[i]);
    out.push_back(std::move(row));
  }
  return out;
}

// {money_in, money_out, net, count} of the cash book's rows dated from p_since on (a date; all
// of them without it).
core::result<json> finance_ledger_totals(rest::rpc_context& ctx, const json& args) {
  auto clinics = finance_clinics(ctx, "finance_ledger_totals");
  if (!clinics) return std::move(clinics).err();
  auto since = rest::stored_form_argument(ctx, args, "p_since", "ledger_entries", "entry_date",
                                          "a date (YYYY-MM-DD)");
  if (!since) return std::move(since).err();
  std::vector<store::value> params;
  std::string sql =
      "SELECT \"direction\", \"amount\" FROM \"ledger_entries\" WHERE \"clinic_id\" IN (" +
      clinic_marks(*clinics, params) + ")";
  if (*since) {
    sql += " AND \"entry_date\" >= ?";
    params.emplace_back(**since);
  }
  exact_sum in, out;
  std::int64_t count = 0;
  auto st = ctx.conn.for_each_row(sql, params, [&](const store::row_view& row) -> core::status {
    ++count;
    const auto direction = row.text(0);
    exact_sum* sum = direction == "in" ? &in : direction == "out" ? &out : nullptr;
    if (sum == nullptr) return core::ok_v;
    const auto cell = row.at(1);
    if (whole_amount(cell))
      sum->add(cell.integer);
    else
      sum->add(amount_at(row, 1));
    return core::ok_v;
  });
  if (!st.ok()) return std::move(st).err();
  return json{{"money_in", decimal_json(in.value())},
              {"money_out", decimal_json(out.value())},
              {"net", decimal_json(in.value() - out.value())},
              {"count", count}};
}

}  // namespace

void register_finance_figures(rest::rpc_registry& registry) {
  constexpr auto read = rest::rpc_access::read;
  registry.add("finance_invoice_figures", finance_invoice_figures, false, read);
  registry.add("finance_invoice_page", finance_invoice_page, false, read);
  registry.add("finance_ledger_page", finance_ledger_page, false, read);
  registry.add("finance_ledger_totals", finance_ledger_totals, false, read);
}

}  // namespace veltrano::billing
