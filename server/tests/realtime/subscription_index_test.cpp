/*
 * Checks which subscriptions an in-memory index offers a changed row to, judged by the row's
 * clinic, its values and the kind of event. Scopes are filled in by hand, and the seeded database
 * supplies the schema and clinic ids. Every subscription is added with its position as owner, so
 * the owners found lead straight back to the expected cases. Both tests end by removing all owners
 * and expecting the table to be watched no more.
 */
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

// Both changed rows carry this id, and the matching id filters are built from it.
const std::string row_id = "aaaaaaaa-2222-4000-8000-000000000001";

// Builds a scope without asking the database. With no clinic given, the clinic members keep their
// defaults, which stands for a user who belongs nowhere. The scope points at the schema, so the
// schema has to outlive it.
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
  // Filter values are text while the row holds JSON, so "30" must meet the number 30. The row's
  // notes are null, which equals no value, so the filter on "x" is not met. A filter that matches,
  // such as the row's own id, still offers nothing to a scope outside the clinic.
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
  // All subscriptions are built before the first add, so no later push_back can move a vector
  // already handed to the index.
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
    // The callback returns the case's scope whatever claims it is given. It copies the pointer s,
    // so it stays usable after this turn of the loop ends.
    index.add(i, subs[i], [s](const auth::claims&) { return s; });
  }
  const json row = {{"id", row_id},
                    {"clinic_id", seeded_clinics::clinic_a},
                    {"status", "pending"},
                    {"duration_minutes", 30},
                    {"notes", nullptr}};
  const auto& appointments = *schema.find("appointments");
  std::vector<const subscription_index::entry*> out;
  index.candidates(appointments, "UPDATE", seeded_clinics::clinic_a, row, out);
  // Collecting owners in a set answers only who was offered the row; how many entries were
  // returned is checked in the next test.
  std::set<std::size_t> offered;
  for (const auto* e : out) offered.insert(e->owner);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(offered.count(i) == 1, cases[i].offered) << cases[i].what;

  // Removed, a connection's entries are offered nothing more.
  for (std::size_t i = 0; i < subs.size(); ++i) index.remove(i);
  // Emptied first, so that entries left from the call above cannot pass for new offers.
  out.clear();
  index.candidates(appointments, "UPDATE", seeded_clinics::clinic_a, row, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(index.watches(appointments));
}

// An entry is filed under the events it asks for: a change of another event never looks at
// it, however many such entries there are.
TEST(SubscriptionIndex, LooksOnlyAtTheEntriesForTheChangesEvent) {
  seeded_clinics seed;
  const auto& schema = *seed.schema;
  const rules::scope in_a = member_of(schema, seeded_clinics::clinic_a);
  // The positions are the owners used below: 0 asks for every event, 1 for INSERT, 2 for UPDATE
  // and 3 for DELETE. Scope and table are the same for all and none has a filter, so the event
  // alone decides.
  const char* asks[] = {"*", "INSERT", "UPDATE", "DELETE"};
  std::vector<std::vector<subscription>> subs;
  for (const char* event : asks) {
    auto request =
        parse_change_request({{"event", event}, {"table", "appointments"}}, schema).value();
    subs.push_back({subscription{event, nullptr, {std::move(request)}, {}}});
  }
  subscription_index index(schema);
  // in_a is captured by reference; it is declared before the index and so outlives the callbacks.
  for (std::size_t i = 0; i < subs.size(); ++i)
    index.add(i, subs[i], [&](const auth::claims&) { return &in_a; });
  const json row = {{"id", row_id}, {"clinic_id", seeded_clinics::clinic_a}};
  const auto& appointments = *schema.find("appointments");
  struct item {
    const char* event;
    std::set<std::size_t> offered;
  };
  // An INSERT reaches owner 0 through "*" and owner 1 by name. TRUNCATE reaches nobody, not even
  // the "*" entry.
  const item cases[] = {
      {"INSERT", {0, 1}}, {"UPDATE", {0, 2}}, {"DELETE", {0, 3}}, {"TRUNCATE", {}}};
  for (const auto& c : cases) {
    std::vector<const subscription_index::entry*> out;
    index.candidates(appointments, c.event, seeded_clinics::clinic_a, row, out);
    std::set<std::size_t> offered;
    for (const auto* e : out) offered.insert(e->owner);
    EXPECT_EQ(offered, c.offered) << c.event;
    // The set would hide an entry returned twice for one owner, so the raw count is compared too:
    // INSERT must yield exactly two entries.
    EXPECT_EQ(out.size(), c.offered.size()) << c.event;
  }
  // With a null second argument, owners has to report all four, whichever event each asked for.
  EXPECT_EQ(index.owners(appointments, nullptr).size(), subs.size());
  for (std::size_t i = 0; i < subs.size(); ++i) index.remove(i);
  EXPECT_FALSE(index.watches(appointments));
}

}  // namespace
}  // namespace veltrano::realtime
