// PATCH and DELETE find their rows outside the writer's turn: the writer's work is the rows
// found, however costly the filter, and each found row is checked again as it stands then.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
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

// A delete's cascade is the delete's own work: the rows its keys take with it are bounded,
// and walking them (here the delete guard's walk) counts against the turn's budget. Past
// either, the delete is undone whole. The budget runs on a clock that moves a step at each
// look, so the machine's speed is no part of it.
TEST_F(costly_write, a_delete_whose_cascade_passes_its_bounds_is_undone) {
  auto looks = std::make_shared<std::atomic<std::int64_t>>(0);
  svc_->write_clock = [looks] { return std::chrono::milliseconds(looks->fetch_add(1)); };
  svc_->guard_delete = [](store::connection&, const catalog::table&, const rules::scope&,
                          const json&) -> core::status { return core::ok_v; };
  const std::string patient_id = patient("A", "Cascade Patient", "7000000001");
  constexpr std::int64_t most = table_writer::most_cascaded_rows;
  struct delete_case {
    std::int64_t treatments;
    std::int64_t budget_looks;
    int status;
  };
  for (const delete_case c :
       {delete_case{3, 40, 204}, delete_case{2'000, 40, 503}, delete_case{2'000, 1'000'000, 204},
        delete_case{most, 1'000'000, 204}, delete_case{most + 1, 1'000'000, 503}}) {
    SCOPED_TRACE(std::to_string(c.treatments) + " treatments, " + std::to_string(c.budget_looks) +
                 " looks");
    svc_->write_budget = std::chrono::milliseconds(c.budget_looks);
    const std::string appointment =
        raw("INSERT INTO appointments (clinic_id, patient_id, date) VALUES (?, ?, '2027-01-05') "
            "RETURNING id",
            {clinics_["A"], patient_id});
    raw("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO treatments (appointment_id, procedure_name) SELECT ?, 'Scaling ' || i FROM n",
        {c.treatments, appointment});
    looks->store(0);
    auto r = call("DELETE", "/rest/v1/appointments?id=eq." + appointment, "alice");
    EXPECT_EQ(r.status, c.status) << r.body;
    const bool kept = c.status != 204;
    if (kept) {
      EXPECT_EQ(body(r)["code"], "57014");
    }
    EXPECT_EQ(count("SELECT count(*) FROM appointments WHERE id = ?", {appointment}), kept ? 1 : 0);
    EXPECT_EQ(count("SELECT count(*) FROM treatments WHERE appointment_id = ?", {appointment}),
              kept ? c.treatments : 0);
  }
  // The patient's delete takes the kept appointments and, through them, their treatments:
  // more than the bound at the second depth.
  svc_->write_budget = std::chrono::milliseconds(1'000'000);
  auto r = call("DELETE", "/rest/v1/patients?id=eq." + patient_id, "alice");
  EXPECT_EQ(r.status, 503) << r.body;
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE id = ?", {patient_id}), 1);
}

// Which filters name one row: every column of a unique key compared with eq, beside any other
// filter; anything that may reach more rows is searched for as a read.
TEST_F(costly_write, a_write_names_its_row_by_a_whole_unique_key_compared_with_eq) {
  struct named {
    std::string table;
    std::string query;
    bool one_row;
  };
  const std::vector<named> cases = {
      {"patients", "id=eq.8d0c4b9e-6c1f-4f55-9a57-3a4c1d2e5f60", true},
      {"patients", "id=eq.8d0c4b9e-6c1f-4f55-9a57-3a4c1d2e5f60&" + costly_filter(), true},
      {"invoices", "clinic_id=eq.8d0c4b9e-6c1f-4f55-9a57-3a4c1d2e5f60&invoice_number=eq.INV-7",
       true},
      {"invoices", "invoice_number=eq.INV-7", false},
      {"patients", "id=neq.8d0c4b9e-6c1f-4f55-9a57-3a4c1d2e5f60", false},
      {"patients", "id=not.eq.8d0c4b9e-6c1f-4f55-9a57-3a4c1d2e5f60", false},
      {"patients", "id=in.(8d0c4b9e-6c1f-4f55-9a57-3a4c1d2e5f60)", false},
      {"patients", "or=(id.eq.8d0c4b9e-6c1f-4f55-9a57-3a4c1d2e5f60,name.eq.x)", false},
      {"patients", "name=eq.Asha", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table + "?" + c.query);
    auto q = checked(c.table, c.query);
    ASSERT_TRUE(q.ok()) << q.err().message;
    EXPECT_EQ(names_one_row(*q), c.one_row);
  }
}

// A PATCH or DELETE naming its row by id goes straight to the writer: with every reader held
// by the clinic's own reads, it is answered all the same, and written.
TEST_F(costly_write, a_write_naming_its_row_by_id_goes_to_the_writer_beside_held_readers) {
  const std::string kept = patient("A", "Edited Patient", "7000000002");
  const std::string gone = patient("A", "Deleted Patient", "7000000003");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::thread> reads;
  std::atomic<int> holding{0};
  // As many as the database has readers (rest_world opens it with four).
  for (int i = 0; i < 4; ++i) {
    reads.emplace_back([&] {
      auto r = db_->read([&](store::connection& c) -> core::result<store::rows> {
        holding.fetch_add(1);
        released.wait();
        return c.query("SELECT count(*) FROM patients");
      });
      EXPECT_TRUE(r.ok());
    });
  }
  while (holding.load() < 4) std::this_thread::yield();
  auto writes = std::async(std::launch::async, [&] {
    std::vector<int> statuses;
    statuses.push_back(
        call("PATCH", "/rest/v1/patients?id=eq." + kept, "alice", R"({"city":"Pune"})").status);
    statuses.push_back(call("DELETE", "/rest/v1/patients?id=eq." + gone, "alice").status);
    return statuses;
  });
  // Only a write that wrongly waits for a reader takes this long; it then fails below.
  const bool answered_beside_reads =
      writes.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  release.set_value();
  for (auto& t : reads) t.join();
  EXPECT_TRUE(answered_beside_reads) << "the write waited for a reader";
  EXPECT_EQ(writes.get(), (std::vector<int>{204, 204}));
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE id = ? AND city = 'Pune'", {kept}), 1);
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE id = ?", {gone}), 0);
}

}  // namespace
}  // namespace veltrano::rest::testing
