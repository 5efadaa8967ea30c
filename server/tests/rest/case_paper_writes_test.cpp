/*
 * Drives the REST interface as alice and carol and checks three things: the status, the rows
 * returned and what a later read finds. SetUp seeds one patient and one case paper in clinic A
 * with a fixed `updated_at`, and the guarded updates aim at that paper by its id. The master-list
 * test uses neither; it posts a term as alice, then reads as both callers.
 */
#include <gtest/gtest.h>

#include "rest/rest_world.h"

namespace veltrano::rest::testing {
namespace {

// The writes the visit workspace relies on: an update guarded by the `updated_at` it last
// read back, and master-list terms sent with nothing but their name.
class CasePaperWritesTest : public rest_world {
 protected:
  void SetUp() override {
    rest_world::SetUp();
    patient_ = patient("A", "Anita Rao", "9876500001");
    case_paper_ = raw(
        "INSERT INTO case_papers (clinic_id, patient_id, visit_number, clinical_notes, updated_at) "
        "VALUES (?, ?, 1, 'first', '2026-01-01T10:00:00.000Z') RETURNING id",
        {clinics_["A"], patient_});
  }

  std::string notes() {
    auto r =
        call("GET", "/rest/v1/case_papers?select=clinical_notes&id=eq." + case_paper_, "alice");
    EXPECT_EQ(r.status, 200) << r.body;
    return body(r).at(0).at("clinical_notes").get<std::string>();
  }

  std::string patient_, case_paper_;
};

// The cases share one case paper and run in order, so the guard that lands stands last: it
// replaces the notes the others expect as "first".
TEST_F(CasePaperWritesTest, an_update_guarded_by_a_stale_instant_changes_no_row) {
  struct tc {
    const char* guard;
    bool lands;
  } cases[] = {
      {"updated_at=eq.2026-01-01T09:59:59.000Z", false},
      {"updated_at=eq.2026-01-01T15:29:59%2B05:30", false},  // the same stale instant, in IST
      {"updated_at=is.null", false},
      {"updated_at=eq.2026-01-01T15:30:00%2B05:30", true},  // the stored instant, in IST
  };
  // With its offset taken off, 15:29:59+05:30 is 09:59:59Z and misses, while 15:30:00+05:30 is the
  // stored 10:00:00Z. The plus is sent as %2B because a bare one in a query string can be read as
  // a space.
  for (const auto& c : cases) {
    auto r = call("PATCH",
                  "/rest/v1/case_papers?select=id,updated_at&id=eq." + case_paper_ + "&" + c.guard,
                  "alice", R"({"clinical_notes":"second","updated_at":"2026-01-01T10:00:00Z"})",
                  "return=representation");
    // A guard that matches nothing still answers 200, so the caller learns of a lost update from
    // the empty array.
    ASSERT_EQ(r.status, 200) << c.guard << ": " << r.body;
    EXPECT_EQ(body(r).size(), c.lands ? 1u : 0u) << c.guard;
    EXPECT_EQ(notes(), c.lands ? "second" : "first") << c.guard;
  }
}

TEST_F(CasePaperWritesTest, a_master_list_term_sent_as_its_name_is_seen_from_its_own_clinic_only) {
  auto r = call("POST", "/rest/v1/complaints?select=clinic_id,name", "alice",
                R"({"name":"Sensitivity"})", "return=representation");
  ASSERT_EQ(r.status, 201) << r.body;
  // The body named no clinic, so this value was filled in on the server's side.
  EXPECT_EQ(body(r).at(0).at("clinic_id"), clinics_["A"]);

  struct tc {
    const char* who;
    std::string query;
    std::size_t rows;
  } cases[] = {
      {"alice", "name=ilike.sensitivity", 1},
      {"carol", "name=ilike.sensitivity", 0},
      {"carol", "clinic_id=eq." + clinics_["A"], 0},
  };
  // An ilike without wildcards matches the whole name in either case. For carol the term is
  // absent, not forbidden: naming clinic A's id still gives 200 and no rows.
  for (const auto& c : cases) {
    auto read = call("GET", "/rest/v1/complaints?select=name&" + c.query, c.who);
    ASSERT_EQ(read.status, 200) << c.who << ": " << read.body;
    EXPECT_EQ(body(read).size(), c.rows) << c.who << " " << c.query;
  }
}

}  // namespace
}  // namespace veltrano::rest::testing
