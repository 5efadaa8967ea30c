// PATCH and DELETE find their rows outside the writer's turn: the writer's work is the rows
// found, however costly the filter, and each found row is checked again as it stands then.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <vector>

#include "rest/rest_world.h"
#include "rest/table_reader.h"
#include "rest/table_writer.h"
#include "rules/scope.h"

namespace veltrano::rest::testing {
namespace {

// A filter of many substring searches, none of which any row matches: each row costs it work.
std::string costly_filter() {
  std::string f = "or=(";
  for (int i = 0; i < 190; ++i)
    f += (i ? ",notes.ilike.*q" : "notes.ilike.*q") + std::to_string(i) + "z*";
  return f + ")";
}

class costly_write : public rest_world {
 protected:
  void add_patients(const std::string& clinic, int rows) {
    raw("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO patients (clinic_id, name, phone, notes) SELECT ?, 'Patient ' || i, "
        "printf('8%09d', i), 'note ' || i FROM n",
        {std::int64_t{rows}, clinics_[clinic]});
  }

  // The virtual machine steps the writer's connection runs while `call` runs.
  template <class F>
  std::int64_t writer_steps(F&& call) {
    std::atomic<std::int64_t> steps{0};
    const auto count = [](void* n) {
      static_cast<std::atomic<std::int64_t>*>(n)->fetch_add(1, std::memory_order_relaxed);
      return 0;
    };
    EXPECT_TRUE(db_->write([&](store::connection& c) -> core::status {
                     sqlite3_progress_handler(c.raw(), 1, count, &steps);
                     return core::ok_v;
                   })
                    .ok());
    call();
    EXPECT_TRUE(db_->write([](store::connection& c) -> core::status {
                     sqlite3_progress_handler(c.raw(), 0, nullptr, nullptr);
                     return core::ok_v;
                   })
                    .ok());
    return steps.load();
  }
};

// The same PATCH or DELETE over forty times the rows costs the writer no more: its filter ran
// on a reader, and the writer checked only the one row it found. Another clinic's insert waits
// for that much of the writer, not for the filter.
TEST_F(costly_write, a_costly_filter_costs_the_writer_only_the_rows_it_found) {
  const std::string filter = costly_filter();
  for (const std::string method : {"PATCH", "DELETE"}) {
    SCOPED_TRACE(method);
    std::vector<std::int64_t> steps;
    for (const int rows : {100, 4000}) {
      raw("DELETE FROM patients");
      add_patients("A", rows);
      // The one row the filter finds, last of all.
      raw("UPDATE patients SET notes = 'has q7z in it' WHERE name = ?",
          {"Patient " + std::to_string(rows)});
      steps.push_back(writer_steps([&] {
        auto r = call(method, "/rest/v1/patients?" + filter, "alice",
                      method == "PATCH" ? R"({"city":"nowhere"})" : "");
        EXPECT_EQ(r.status, 204) << r.body;
      }));
      EXPECT_EQ(count("SELECT count(*) FROM patients WHERE notes LIKE '%q7z%'"),
                method == "PATCH" ? 1 : 0);
      if (method == "PATCH") {
        EXPECT_EQ(count("SELECT count(*) FROM patients WHERE city = 'nowhere'"), 1);
      }
    }
    EXPECT_LE(steps[1], steps[0]) << "the writer walked the table";
    // A walk of 4,000 rows under 190 searches would take far more steps than that.
    EXPECT_LT(steps[1], 4000);
  }
}

// Between the search and the writer's turn rows change: each found row is written only if it
// still matches the filter and the rules let the caller write it, as it stands in the turn.
TEST_F(costly_write, found_rows_are_checked_again_in_the_writers_turn) {
  std::optional<auth::claims> alice = auth::claims{users_["alice"], "alice@clinic.test", 0};
  auto q = checked("patients", "select=name&name=like.Kept*&order=name");
  ASSERT_TRUE(q.ok()) << q.err().message;
  struct change {
    const char* name;
    const char* meanwhile;  // SQL run between the search and the turn, `?` the row's name
    bool written;
  };
  const std::vector<change> cases = {
      // In the order of their names, which the request's order follows.
      {"Kept rehoused", "UPDATE patients SET city = 'elsewhere' WHERE name = ?", true},
      {"Kept untouched", nullptr, true},
      {"Kept renamed", "UPDATE patients SET name = 'Renamed' WHERE name = ?", false},
      {"Kept deleted", "DELETE FROM patients WHERE name = ?", false},
      {"Kept moved", "UPDATE patients SET clinic_id = ? WHERE name = ?", false},
  };
  for (const auto op : {rules::operation::update, rules::operation::remove}) {
    SCOPED_TRACE(op == rules::operation::update ? "update" : "delete");
    raw("DELETE FROM patients");
    for (const auto& c : cases) patient("A", c.name, "7000000000");
    auto found = db_->read([&](store::connection& conn) -> core::result<target_answer> {
      auto s = rules::resolve_scope(conn, *cat_, alice);
      if (!s.ok()) return std::move(s).err();
      return find_target_rows(conn, *q, *s, op);
    });
    ASSERT_TRUE(found.ok()) << found.err().message;
    ASSERT_EQ(found->rows.data.size(), cases.size());
    for (const auto& c : cases) {
      if (!c.meanwhile) continue;
      if (std::string(c.name) == "Kept moved")
        raw(c.meanwhile, {clinics_["B"], c.name});
      else
        raw(c.meanwhile, {c.name});
    }
    auto written =
        db_->write([&](store::connection& conn) -> core::result<std::optional<std::string>> {
          auto s = rules::resolve_scope(conn, *cat_, alice);
          if (!s.ok()) return std::move(s).err();
          table_writer writer(conn, *s, sink_);
          if (op == rules::operation::update)
            return writer.update(*q, json{{"city", "changed"}}, found->rows, true);
          return writer.remove(*q, found->rows, true);
        });
    ASSERT_TRUE(written.ok()) << written.err().message;
    ASSERT_TRUE(written->has_value());
    json expected = json::array();
    for (const auto& c : cases)
      if (c.written) expected.push_back({{"name", c.name}});
    EXPECT_EQ(json::parse(**written), expected);
    const bool update = op == rules::operation::update;
    EXPECT_EQ(count("SELECT count(*) FROM patients WHERE name LIKE 'Kept%'"), update ? 3 : 1)
        << "only the rows still matching are deleted";
    EXPECT_EQ(count("SELECT count(*) FROM patients WHERE city = 'changed'"), update ? 2 : 0);
  }
}

// An update or delete past its share of the writer's time is undone whole and answers 57014;
// within it, every row is written.
TEST_F(costly_write, a_write_past_its_turn_budget_is_undone_and_answers_57014) {
  add_patients("A", 100);
  const std::string all = "/rest/v1/patients?name=like.Patient*";
  svc_->write_budget = std::chrono::milliseconds(0);
  for (const std::string method : {"PATCH", "DELETE"}) {
    SCOPED_TRACE(method);
    auto r = call(method, all, "alice", method == "PATCH" ? R"({"city":"nowhere"})" : "");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(body(r)["code"], "57014") << r.body;
    EXPECT_EQ(count("SELECT count(*) FROM patients WHERE city IS NULL"), 100);
  }
  svc_->write_budget = std::chrono::milliseconds(1000);
  EXPECT_EQ(call("PATCH", all, "alice", R"({"city":"nowhere"})").status, 204);
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE city = 'nowhere'"), 100);
  EXPECT_EQ(call("DELETE", all, "alice").status, 204);
  EXPECT_EQ(count("SELECT count(*) FROM patients"), 0);
}

}  // namespace
}  // namespace veltrano::rest::testing
