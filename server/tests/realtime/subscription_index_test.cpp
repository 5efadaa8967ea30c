#include "realtime/subscription_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "storage/seeded_clinics.h"

namespace veltrano::realtime {
namespace {

using json = nlohmann::json;
using testkit::seeded_clinics;

const std::string row_id = "aaaaaaaa-2222-4000-8000-000000000001";

rules::scope member_of(const catalog::catalog& schema, std::optional<std::string> clinic) {
  rules::scope s;
  s.user_id = "u";
  s.schema = &schema;
  if (clinic) {
    s.member_clinics = {*clinic};
    s.root_visible_clinics = {*clinic};
    s.current_clinic = s.root_clinic = clinic;
  }
  return s;
}

// Which subscriptions a change of one clinic's row is offered to, decided without the
// database: its clinic, and the filters its row's values meet.
TEST(SubscriptionIndex, OffersARowOnlyToItsClinicsSubscriptionsWhoseFilterItMeets) {
  seeded_clinics seed;
  const auto& schema = *seed.schema;
  const rules::scope in_a = member_of(schema, seeded_clinics::clinic_a);
  const rules::scope in_b = member_of(schema, seeded_clinics::clinic_b);
  const rules::scope in_none = member_of(schema, std::nullopt);
  struct item {
    std::string what;
    const rules::scope* scope;
    std::optional<std::string> filter;
    bool offered;
  };
  const item cases[] = {
      {"its clinic, no filter", &in_a, std::nullopt, true},
      {"its id", &in_a, "id=eq." + row_id, true},
      {"another id", &in_a, "id=eq.bbbbbbbb-2222-4000-8000-000000000002", false},
      {"another status", &in_a, "status=eq.confirmed", false},
      {"its length", &in_a, "duration_minutes=eq.30", true},
      {"another length", &in_a, "duration_minutes=eq.45", false},
      {"a value the row has none of", &in_a, "notes=eq.x", false},
      {"its clinic named", &in_a, std::string("clinic_id=eq.") + seeded_clinics::clinic_a, true},
      {"another clinic named", &in_a, std::string("clinic_id=eq.") + seeded_clinics::clinic_b,
       false},
      {"another clinic's user", &in_b, std::nullopt, false},
      {"another clinic's user, its id", &in_b, "id=eq." + row_id, false},
      {"a user of no clinic", &in_none, std::nullopt, false},
      {"a user of no clinic, its id", &in_none, "id=eq." + row_id, false},
  };
  std::vector<std::vector<subscription>> subs;
  for (const auto& c : cases) {
    json change = {{"event", "*"}, {"table", "appointments"}};
    if (c.filter) change["filter"] = *c.filter;
    auto request = parse_change_request(change, schema);
    ASSERT_TRUE(request.ok()) << c.what;
    subs.push_back({subscription{c.what, nullptr, {std::move(request).value()}, {}}});
  }
  subscription_index index(schema);
  for (std::size_t i = 0; i < subs.size(); ++i) {
    const rules::scope* s = cases[i].scope;
    index.add(i, subs[i], [s](const auth::claims&) { return s; });
  }
  const json row = {{"id", row_id},
                    {"clinic_id", seeded_clinics::clinic_a},
                    {"status", "pending"},
                    {"duration_minutes", 30},
                    {"notes", nullptr}};
  const auto& appointments = *schema.find("appointments");
  std::vector<const subscription_index::entry*> out;
  index.candidates(appointments, seeded_clinics::clinic_a, row, out);
  std::set<std::size_t> offered;
  for (const auto* e : out) offered.insert(e->owner);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(offered.count(i) == 1, cases[i].offered) << cases[i].what;

  // Removed, a connection's entries are offered nothing more.
  for (std::size_t i = 0; i < subs.size(); ++i) index.remove(i);
  out.clear();
  index.candidates(appointments, seeded_clinics::clinic_a, row, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(index.watches(appointments));
}

}  // namespace
}  // namespace veltrano::realtime
