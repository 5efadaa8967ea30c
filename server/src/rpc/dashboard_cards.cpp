#include "rpc/dashboard_cards.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "money/decimal_amount.h"
#include "rpc/dashboard_sheets.h"
#include "rules/module_rights.h"

namespace veltrano::rpc {
namespace {

using nlohmann::json;

// A sheet takes at most 14 bounds; seven periods give at most 14 distinct ones.
constexpr std::size_t max_periods = 7;

// [from, until) as stored text: calendar days for appointments, UTC instants for the rest.
using bounds = std::array<std::string, 2>;

// One period: none for all time, which holds every row, dated or not.
struct period {
  std::optional<bounds> days, instants;
};

core::result<bounds> bounds_of(const json& v) {
  if (!v.is_array() || v.size() != 2)
    return core::bad_argument("p_periods", "a list of periods, each null or days and instants");
  bounds b;
  for (std::size_t i = 0; i < 2; ++i) {
    if (!v[i].is_string() || v[i].get_ref<const std::string&>().empty() ||
        v[i].get_ref<const std::string&>().size() > max_bound_text)
      return core::bad_argument("p_periods",
                                "a list of periods whose bounds are dates or instants");
    b[i] = v[i].get<std::string>();
  }
  if (!(b[0] < b[1]))
    return core::bad_argument("p_periods", "a list of periods, each ending after it starts");
  return b;
}

core::result<std::vector<period>> read_periods(const json& args) {
  auto it = args.find("p_periods");
  if (it == args.end() || !it->is_array() || it->empty() || it->size() > max_periods)
    return core::bad_argument("p_periods", "a list of 1 to 7 periods");
  std::vector<period> out;
  for (const json& p : *it) {
    if (p.is_null()) {
      out.emplace_back();
      continue;
    }
    if (!p.is_object() || !p.contains("days") || !p.contains("instants"))
      return core::bad_argument("p_periods", "a list of periods, each null or days and instants");
    auto days = bounds_of(p["days"]);
    if (!days) return std::move(days).err();
    auto instants = bounds_of(p["instants"]);
    if (!instants) return std::move(instants).err();
    out.push_back({*days, *instants});
  }
  return out;
}

// The periods' bounds of one kind, in order and once each: the bars of a sheet's chart, so
// each period is a run of consecutive bars.
std::vector<std::string> cuts_of(const std::vector<period>& periods, bool days) {
  std::vector<std::string> cuts;
  for (const auto& p : periods) {
    const auto& b = days ? p.days : p.instants;
    if (b) cuts.insert(cuts.end(), b->begin(), b->end());
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

// A sheet's figures with its chart cut at `cuts`; its list's page is not wanted (one row).
core::result<json> sheet_figures(rest::rpc_context& ctx, const char* kind,
                                 const std::vector<std::string>& cuts) {
  json args = {{"p_kind", kind}, {"p_limit", 1}};
  if (!cuts.empty()) args["p_bounds"] = cuts;
  auto answer = dashboard_sheet(ctx, args);
  if (!answer) return std::move(answer).err();
  if (!answer->contains("figures"))
    return core::internal("dashboard_cards: a sheet without figures");
  return (*answer)["figures"];
}

// The figure of one period: the sheet's whole `total` for all time, else the sum of the bars
// from its start to its end.
money::decimal figure_of(const json& figures, const char* total,
                         const std::vector<std::string>& cuts, const std::optional<bounds>& range) {
  const auto number = [](const json& v) {
    return money::decimal_of(v).value_or(money::decimal(0));
  };
  if (!range) return number(figures[total]);
  const auto first = std::lower_bound(cuts.begin(), cuts.end(), (*range)[0]) - cuts.begin();
  const auto last = std::lower_bound(cuts.begin(), cuts.end(), (*range)[1]) - cuts.begin();
  money::decimal sum(0);
  const json& series = figures["series"];
  for (auto i = first; i < last && static_cast<std::size_t>(i) < series.size(); ++i)
    sum += number(series[static_cast<std::size_t>(i)]);
  return sum;
}

core::result<json> dashboard_cards(rest::rpc_context& ctx, const json& args) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  auto periods = read_periods(args);
  if (!periods) return std::move(periods).err();
  if (!ctx.scope.current_clinic) return rules::permission_refused();
  if (auto st = rules::require_call_right(ctx.scope, *ctx.scope.current_clinic, "dashboard_cards");
      !st.ok())
    return std::move(st).err();

  const auto day_cuts = cuts_of(*periods, true);
  const auto instant_cuts = cuts_of(*periods, false);
  auto patients = sheet_figures(ctx, "patients", instant_cuts);
  if (!patients) return std::move(patients).err();
  auto appointments = sheet_figures(ctx, "appointments", day_cuts);
  if (!appointments) return std::move(appointments).err();
  // The revenue sheet's pass over the invoices also adds up what every one still owes.
  auto revenue = sheet_figures(ctx, "revenue", instant_cuts);
  if (!revenue) return std::move(revenue).err();

  json out = {{"outstanding", (*revenue)["owed"]}, {"periods", json::array()}};
  for (const auto& p : *periods) {
    out["periods"].push_back(
        {{"patients", money::decimal_json(figure_of(*patients, "total", instant_cuts, p.instants))},
         {"appointments", money::decimal_json(figure_of(*appointments, "total", day_cuts, p.days))},
         {"revenue", money::decimal_json(figure_of(*revenue, "paid", instant_cuts, p.instants))}});
  }
  return out;
}

}  // namespace

void register_dashboard_cards(rest::rpc_registry& registry) {
  registry.add("dashboard_cards", dashboard_cards, false, rest::rpc_access::read);
}

}  // namespace veltrano::rpc
