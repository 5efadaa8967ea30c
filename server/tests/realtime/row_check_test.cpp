/*
 * Runs one row_checker over many rows on a single database connection, checking which scopes and
 * filters let a row through and what JSON text comes out. Both tests first resolve scopes from
 * claims in a seeded database, in a read of their own, and then use the checker inside a second
 * read. Its errors leave that read as a status, asserted afterwards, while a wrong answer is
 * reported where it occurs.
 */
#include "realtime/row_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "storage/seeded_clinics.h"

namespace veltrano::realtime {
namespace {

using testkit::seeded_clinics;
using json = nlohmann::json;

// The first eight characters of the clinic's id start the row's id, so rows of clinics that differ
// there have different ids. The row names no notes, which the batch test relies on.
json appointment_of(const std::string& clinic) {
  return {{"id", clinic.substr(0, 8) + "-2222-4000-8000-000000000001"},
          {"clinic_id", clinic},
          {"patient_id", "dddddddd-0000-4000-8000-000000000009"},
          {"date", "2026-12-20"},
          {"time", "10:30"},
          {"duration_minutes", 30},
          {"status", "pending"},
          {"source", "online"}};
}

// One checker serves a whole batch: the statements it keeps for one scope and request must
// never answer for another, whichever was asked first.
TEST(RowChecker, KeepsEachScopeAndFilterApartAcrossABatch) {
  seeded_clinics seed;
  const auto scope_of = [&](const char* user) {
    std::optional<auth::claims> claims = auth::claims{user, "x@example.test", 0};
    auto s = seed.db->read(
        [&](store::connection& conn) { return rules::resolve_scope(conn, *seed.schema, claims); });
    EXPECT_TRUE(s.ok());
    return *s;
  };
  const rules::scope a = scope_of(seeded_clinics::user_a);
  const rules::scope b = scope_of(seeded_clinics::user_b);
  // Without a filter the entry has no "filter" member at all, so the request asks for the whole
  // table.
  const auto request_for = [&](std::optional<std::string> filter) {
    json entry = {{"event", "*"}, {"schema", "public"}, {"table", "appointments"}};
    if (filter) entry["filter"] = *filter;
    auto r = parse_change_request(entry, *seed.schema);
    EXPECT_TRUE(r.ok());
    return *r;
  };
  const change_request whole = request_for(std::nullopt);
  // of_a and of_b differ only in the value compared, so a statement told apart by table and filter
  // column alone would give one the other's answer.
  const change_request of_a = request_for(std::string("clinic_id=eq.") + seeded_clinics::clinic_a);
  const change_request of_b = request_for(std::string("clinic_id=eq.") + seeded_clinics::clinic_b);
  const json row_a = appointment_of(seeded_clinics::clinic_a);
  const json row_b = appointment_of(seeded_clinics::clinic_b);

  struct check {
    const rules::scope* scope;
    const change_request* request;
    const json* row;
    bool visible;
  };
  // The order matters: check 1 repeats check 0 with the other scope and must turn from visible to
  // hidden, and the last check repeats the first after all the others. In check 8 row_b meets the
  // filter of of_b, yet stays hidden because scope a does not reach that clinic.
  const check checks[] = {
      {&a, &whole, &row_a, true},  {&b, &whole, &row_a, false}, {&b, &whole, &row_b, true},
      {&a, &whole, &row_b, false}, {&a, &of_a, &row_a, true},   {&a, &of_a, &row_b, false},
      {&b, &of_b, &row_b, true},   {&b, &of_b, &row_a, false},  {&a, &of_b, &row_b, false},
      {&a, &whole, &row_a, true},
  };
  auto checked = seed.db->read([&](store::connection& conn) -> core::status {
    // The checker works on this read's connection, so it is made and dropped inside the read.
    row_checker checker(conn);
    for (std::size_t i = 0; i < std::size(checks); ++i) {
      const check& c = checks[i];
      // The result has two layers: the outer one fails when the check could not be made, the inner
      // one is empty when the row is hidden. That is why the text is reached through two
      // dereferences.
      auto seen = checker.visible_row(*c.request, *c.scope, *c.row);
      if (!seen) return std::move(seen).err();
      EXPECT_EQ(seen->has_value(), c.visible) << "check " << i;
      if (*seen) {
        const json got = json::parse(**seen);
        EXPECT_EQ(got["clinic_id"], (*c.row)["clinic_id"]) << "check " << i;
        EXPECT_EQ(got["duration_minutes"], 30) << "check " << i;
        // A column the given row leaves out still has to be written, as null.
        EXPECT_TRUE(got["notes"].is_null()) << "check " << i;
      }
      // The old row of an update is masked alone, whoever may see it.
      auto masked = checker.masked_row(*whole.table, *c.scope, *c.row);
      // Check 1 shows the difference: scope b may not see row_a, but masking it still succeeds and
      // keeps its id.
      if (!masked) return std::move(masked).err();
      EXPECT_EQ(json::parse(*masked)["id"], (*c.row)["id"]) << "check " << i;
    }
    return core::ok_v;
  });
  EXPECT_TRUE(checked.ok()) << (checked.ok() ? "" : checked.err().message);
}

// A change frame embeds the row's text as it is: it must read byte for byte as nlohmann::json
// writes the decoded row (members by name), whatever the columns' types and contents.
TEST(RowChecker, WritesTheRowAsItsJsonObjectWouldBeWritten) {
  seeded_clinics seed;
  std::optional<auth::claims> claims = auth::claims{seeded_clinics::user_a, "x@example.test", 0};
  auto s = seed.db->read(
      [&](store::connection& conn) { return rules::resolve_scope(conn, *seed.schema, claims); });
  ASSERT_TRUE(s.ok());
  const catalog::table* papers = seed.schema->find("case_papers");
  ASSERT_NE(papers, nullptr);
  // The first row needs escapes for a quote, a backslash, a tab and a control byte, and holds
  // UTF-8 text, nested and empty JSON and a negative number. The second gives one null outright
  // and leaves other columns out.
  const json rows[] = {
      {{"id", "aaaaaaaa-3333-4000-8000-000000000001"},
       {"clinic_id", seeded_clinics::clinic_a},
       {"visit_number", -7},
       {"status", "in_progress"},
       {"doctor_name", "Dr. \"Quote\" \\ Tab\there\x01 \xc3\xa9\xe2\x82\xb9"},
       {"chief_complaints", json::array({"pain", {{"tooth", 36}, {"since", 2.5}}})},
       {"dental_chart", json::object()},
       {"clinical_notes", "line one\nline two"},
       {"created_at", "2026-12-16T10:00:00.000Z"}},
      {{"id", "aaaaaaaa-3333-4000-8000-000000000002"},
       {"clinic_id", seeded_clinics::clinic_a},
       {"visit_number", nullptr},
       {"status", "done"},
       {"created_at", "2026-12-16T10:00:00.000Z"}},
  };
  auto checked = seed.db->read([&](store::connection& conn) -> core::status {
    row_checker checker(conn);
    for (const json& row : rows) {
      auto text = checker.masked_row(*papers, *s, row);
      if (!text) return std::move(text).err();
      const json parsed = json::parse(*text);
      // Parsing sorts the members by name, so writing the result again matches only if the checker
      // used the same order, spacing and escapes.
      EXPECT_EQ(*text, frame_text(parsed));
      // The loop below looks only at members the input gave; this count also catches omitted
      // columns, as the second row names just five.
      EXPECT_EQ(parsed.size(), papers->columns.size());
      for (const auto& [name, value] : row.items()) EXPECT_EQ(parsed[name], value) << name;
    }
    return core::ok_v;
  });
  EXPECT_TRUE(checked.ok()) << (checked.ok() ? "" : checked.err().message);
}

}  // namespace
}  // namespace veltrano::realtime
