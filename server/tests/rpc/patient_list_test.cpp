// The patient list read a page at a time: every page of each query against the whole list as
// SQL orders it, each row's place and visit figures against SQL, who may read it and what it
// refuses.
#include "rpc/patient_list.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rest/rest_world.h"

namespace veltrano::rpc {
namespace {

using rest::testing::json;

constexpr const char* today = "2030-06-10";

// Root A's patients (shared with its branch A1), with appointments at A and A1 of every status,
// some on one day and some ahead; clinic B's rows beside them, which A never shows.
class patient_list : public rest::testing::rest_world {
 protected:
  void SetUp() override {
    rest_world::SetUp();
    register_patient_list_procedures(procedures_);
    for (const char* where : {"A", "B"}) {
      // Four patients share each instant, so pages break inside a tie; genders as older rows
      // spell them, registration days apart from creation for some.
      raw("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
          "INSERT INTO patients (clinic_id, name, phone, gender, treatment, registered_at, "
          "created_at) SELECT ?, CASE i % 5 WHEN 0 THEN 'ASHA ' ELSE 'Patient ' END || i, '98' "
          "|| printf('%08d', i * 7), CASE i % 4 WHEN 0 THEN 'male' WHEN 1 THEN 'Male' WHEN 2 THEN "
          "'female' ELSE NULL END, CASE i % 3 WHEN 0 THEN 'Cleaning' WHEN 1 THEN 'cleaning' ELSE "
          "NULL END, CASE WHEN i % 6 = 0 THEN strftime('%Y-%m-%dT00:00:00.000Z', "
          "'2030-06-01', '-' || i || ' days') END, strftime('%Y-%m-%dT%H:%M:%fZ', "
          "'2030-06-09T10:00:00.000Z', '-' || (i / 4) || ' days') FROM n",
          {clinics_[where]});
    }
    for (const char* where : {"A", "A1", "B"}) {
      const std::string root = clinics_[where == std::string("A1") ? "A" : where];
      raw("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 599) "
          "INSERT INTO appointments (clinic_id, patient_id, date, time, status) SELECT ?1, "
          "(SELECT id FROM patients WHERE clinic_id = ?2 AND substr(name, instr(name, ' ') + 1) "
          "= CAST(i % 250 AS TEXT)), date('2030-06-20', '-' || (i % 40) || ' days'), CASE i % 9 "
          "WHEN 0 THEN NULL ELSE printf('%02d:%02d', 9 + i % 8, (i % 4) * 15) END, CASE i % 6 "
          "WHEN 0 THEN 'cancelled' WHEN 1 THEN 'no_show' WHEN 2 THEN 'pending' WHEN 3 THEN "
          "'confirmed' ELSE 'completed' END FROM n",
          {clinics_[where], root});
    }
  }

  json page(json args, const std::string& who = "alice", int status = 200) {
    auto r = call("POST", "/rest/v1/rpc/patient_list_page", who, args.dump());
    EXPECT_EQ(r.status, status) << args.dump() << " " << r.body;
    return body(r);
  }

  // Every row the query selects, a page after the other as the list scrolls: each page after
  // the last row of the one before, numbered on from that row's place when `held` (as the
  // client asks), else by the server's count.
  std::vector<json> every_page(json args, const std::string& who = "alice", bool held = true) {
    std::vector<json> rows;
    args["p_limit"] = 37;
    args["p_today"] = today;
    for (;;) {
      json answer = page(args, who);
      if (!answer.is_array()) return rows;
      for (auto& row : answer) rows.push_back(row);
      if (answer.size() < 37) return rows;
      args["p_after_created_at"] = rows.back()["created_at"];
      args["p_after_id"] = rows.back()["id"];
      if (held) args["p_after_place"] = rows.back()["place"];
    }
  }

  // The same rows in SQL, with their place in the whole list and their figures at `branch`.
  std::vector<json> expected(const std::string& where, const std::string& branch) {
    auto answer = db_->read([&](store::connection& c) {
      return c.query(
          "WITH ranked AS (SELECT p.*, ROW_NUMBER() OVER (ORDER BY created_at DESC, id) AS place "
          "FROM patients p WHERE clinic_id = ?1) SELECT r.id, r.place, (SELECT MAX(a.date || 'T' "
          "|| COALESCE(NULLIF(a.time, ''), '00:00')) FROM appointments a WHERE a.patient_id = "
          "r.id AND a.clinic_id = ?2), (SELECT MIN(a.date || 'T' || COALESCE(NULLIF(a.time, ''), "
          "'00:00')) FROM appointments a WHERE a.patient_id = r.id AND a.clinic_id = ?2 AND "
          "a.date >= ?3 AND a.status IN ('pending', 'confirmed')), (SELECT COUNT(*) FROM "
          "appointments a WHERE a.patient_id = r.id AND a.clinic_id = ?2) FROM ranked r WHERE " +
              where + " ORDER BY r.place",
          {clinics_["A"], clinics_[branch], std::string(today)});
    });
    EXPECT_TRUE(answer.ok());
    std::vector<json> out;
    const auto text = [](const store::value& v) -> json {
      if (const auto* s = std::get_if<std::string>(&v)) return *s;
      return nullptr;
    };
    for (const auto& r : answer->data)
      out.push_back({{"id", text(r[0])},
                     {"place", std::get<std::int64_t>(r[1])},
                     {"last_visit", text(r[2])},
                     {"next_visit", text(r[3])},
                     {"visit_count", std::get<std::int64_t>(r[4])}});
    return out;
  }

  static std::vector<json> shown(const std::vector<json>& rows) {
    std::vector<json> out;
    for (const auto& r : rows)
      out.push_back({{"id", r["id"]},
                     {"place", r["place"]},
                     {"last_visit", r["last_visit"]},
                     {"next_visit", r["next_visit"]},
                     {"visit_count", r["visit_count"]}});
    return out;
  }
};

TEST_F(patient_list, every_page_of_each_query_matches_the_whole_list_and_its_figures) {
  struct query {
    json args;
    std::string where;  // over "r", the ranked patients of A
  };
  const std::vector<query> queries{
      {json::object(), "1"},
      {{{"p_search", "asha 1"}}, "instr(lower(r.name), 'asha 1') > 0"},
      {{{"p_search", "0000"}}, "instr(r.phone, '0000') > 0 OR instr(lower(r.name), '0000') > 0"},
      {{{"p_gender", "male"}}, "lower(r.gender) = 'male'"},
      {{{"p_treatment", "Cleaning"}, {"p_gender", "female"}},
       "r.treatment = 'Cleaning' AND r.gender = 'female'"},
      {{{"p_registered_from", "2030-05-01T00:00:00.000Z"},
        {"p_registered_until", "2030-05-20T00:00:00+05:30"}},
       "COALESCE(r.registered_at, r.created_at) >= '2030-05-01T00:00:00.000Z' AND "
       "COALESCE(r.registered_at, r.created_at) < '2030-05-19T18:30:00.000Z'"},
      {{{"p_day", "2030-06-01"}},
       "r.id IN (SELECT patient_id FROM appointments WHERE clinic_id = ?2 AND date = "
       "'2030-06-01')"},
      {{{"p_day", "2030-06-01"}, {"p_search", "PATIENT 1"}},
       "r.id IN (SELECT patient_id FROM appointments WHERE clinic_id = ?2 AND date = "
       "'2030-06-01') AND instr(lower(r.name), 'patient 1') > 0"},
  };
  for (const auto& q : queries) {
    for (const bool held : {true, false}) {
      const auto rows = every_page(q.args, "alice", held);
      EXPECT_EQ(shown(rows), expected(q.where, "A")) << q.args.dump() << " held " << held;
      EXPECT_FALSE(rows.empty()) << q.args.dump();
    }
  }
  // Every column of the patient comes with the row.
  const auto first = page({{"p_limit", 1}});
  for (const char* column : {"name", "phone", "gender", "address", "medical_history", "notes",
                             "registered_at", "created_at", "clinic_id"})
    EXPECT_TRUE(first[0].contains(column)) << column;
}

// A page after a row whose place the caller holds is the page the whole list has there: the
// same rows, in the same order, with the same places, whatever the query keeps.
TEST_F(patient_list, a_page_after_a_held_place_is_the_lists_page_there) {
  struct slice {
    const char* what;
    json args;
    std::string where;     // over "r", as in expected()
    std::ptrdiff_t after;  // the index, in the query's rows, of the row the page follows; -1
                           // for the first page
    std::ptrdiff_t limit;
  };
  const std::string day =
      "r.id IN (SELECT patient_id FROM appointments WHERE clinic_id = ?2 AND "
      "date = '2030-06-01')";
  const std::vector<slice> slices{
      {"first page", json::object(), "1", -1, 37},
      {"after the first of four created at one instant", json::object(), "1", 36, 37},
      {"after the second of four", json::object(), "1", 37, 5},
      {"the last page, short", json::object(), "1", 289, 37},
      {"after the last row", json::object(), "1", 299, 37},
      {"a search", {{"p_search", "asha"}}, "instr(lower(r.name), 'asha') > 0", 4, 7},
      {"filters",
       {{"p_gender", "MALE"}, {"p_treatment", "Cleaning"}},
       "lower(r.gender) = 'male' AND r.treatment = 'Cleaning'",
       9,
       9},
      {"a day", {{"p_day", "2030-06-01"}}, day, 1, 3},
      {"a registration range",
       {{"p_registered_from", "2030-05-01T00:00:00.000Z"},
        {"p_registered_until", "2030-05-20T00:00:00.000Z"}},
       "COALESCE(r.registered_at, r.created_at) >= '2030-05-01T00:00:00.000Z' AND "
       "COALESCE(r.registered_at, r.created_at) < '2030-05-20T00:00:00.000Z'",
       3,
       4},
  };
  for (const auto& c : slices) {
    SCOPED_TRACE(c.what);
    const auto rows = expected(c.where, "A");
    ASSERT_LT(c.after, static_cast<std::ptrdiff_t>(rows.size()));
    json args = c.args;
    args["p_limit"] = c.limit;
    args["p_today"] = today;
    if (c.after >= 0) {
      const json& anchor = rows[c.after];
      args["p_after_created_at"] =
          raw("SELECT created_at FROM patients WHERE id = ?", {anchor["id"].get<std::string>()});
      args["p_after_id"] = anchor["id"];
      args["p_after_place"] = anchor["place"];
    }
    const auto from = rows.begin() + (c.after + 1);
    const std::vector<json> want(from, from + std::min<std::ptrdiff_t>(c.limit, rows.end() - from));
    const json answer = page(args);
    EXPECT_EQ(shown({answer.begin(), answer.end()}), want);
    if (c.after == 289) {
      EXPECT_EQ(want.size(), 10u);
    }
  }
}

// The row a page follows may be deleted before the page is read: the page still starts after
// it, and numbers on from the place the caller holds for it, as the rows it shows run; a caller
// holding no place has the rows numbered as the list stands now.
TEST_F(patient_list, a_page_after_a_deleted_row_starts_where_it_stood) {
  const json first = page({{"p_limit", 37}, {"p_today", today}});
  ASSERT_EQ(first.size(), 37u);
  const json& anchor = first.back();
  const std::string gone = anchor["id"], earlier = first[4]["id"];
  for (const std::string& id : {gone, earlier}) {
    raw("DELETE FROM appointments WHERE patient_id = ?", {id});
    raw("DELETE FROM patients WHERE id = ?", {id});
  }
  json args = {{"p_limit", 10},
               {"p_today", today},
               {"p_after_created_at", anchor["created_at"]},
               {"p_after_id", gone}};
  const auto now = expected("1", "A");
  // Of the list as it stands now, the rows from the anchor's old place on (two fewer before it).
  const std::vector<json> counted(now.begin() + 35, now.begin() + 45);
  EXPECT_EQ(shown(page(args).get<std::vector<json>>()), counted);

  args["p_after_place"] = 37;
  const auto held = page(args).get<std::vector<json>>();
  ASSERT_EQ(held.size(), 10u);
  for (std::size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(held[i]["id"], counted[i]["id"]);
    EXPECT_EQ(held[i]["place"], 38 + static_cast<int>(i));
  }
}

// A page's cost does not grow with its depth: numbered from the place the caller holds, a page
// after the 3,000th patient takes about the SQLite steps the first page takes, where counting
// the patients before it takes a step or more for each.
TEST_F(patient_list, a_deep_page_costs_what_the_first_page_costs) {
  raw("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
      "INSERT INTO patients (clinic_id, name, phone, created_at) SELECT ?, 'Older ' || i, '97' "
      "|| printf('%08d', i), strftime('%Y-%m-%dT%H:%M:%fZ', '2029-01-01', '-' || i || ' "
      "minutes') FROM n",
      {clinics_["A"]});
  std::int64_t steps = 0;
  procedures_.add(
      "counted_page",
      [&](rest::rpc_context& ctx, const json& args) {
        sqlite3_progress_handler(
            ctx.conn.raw(), 1,
            [](void* n) {
              ++*static_cast<std::int64_t*>(n);
              return 0;
            },
            &steps);
        auto answer = patient_list_page(ctx, args);
        sqlite3_progress_handler(ctx.conn.raw(), 0, nullptr, nullptr);
        return answer;
      },
      false, rest::rpc_access::read);
  const auto cost = [&](json args) {
    args["p_limit"] = 20;
    args["p_today"] = today;
    steps = 0;
    auto r = call("POST", "/rest/v1/rpc/counted_page", "alice", args.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(body(r).size(), 20u);
    return steps;
  };
  const auto rows = expected("1", "A");
  ASSERT_EQ(rows.size(), 3300u);
  const json& deep = rows[3250];
  json after = {{"p_after_created_at", raw("SELECT created_at FROM patients WHERE id = ?",
                                           {deep["id"].get<std::string>()})},
                {"p_after_id", deep["id"]}};
  const std::int64_t top = cost(json::object()), counted = cost(after);
  after["p_after_place"] = deep["place"];
  const std::int64_t held = cost(after);
  EXPECT_LT(held, top + top / 4) << "top " << top;
  EXPECT_GT(counted, top + 3000) << "the count this replaces walked the rows before the page";
}

TEST_F(patient_list, a_branch_member_sees_the_roots_patients_with_the_branchs_visits) {
  users_["bina"] =
      raw("INSERT INTO users (email, password_hash) VALUES ('bina@clinic.test', 'x') RETURNING id");
  member("bina", "A1", true);
  const auto rows = every_page(json::object(), "bina");
  EXPECT_EQ(shown(rows), expected("1", "A1"));
  EXPECT_EQ(rows.size(), 300u);
  // Cancelled and no-show visits count as visits; only pending and confirmed ones are next.
  const auto day = every_page({{"p_day", "2030-06-20"}}, "bina");
  ASSERT_FALSE(day.empty());
  EXPECT_EQ(shown(day), expected("r.id IN (SELECT patient_id FROM appointments WHERE clinic_id = "
                                 "?2 AND date = '2030-06-20')",
                                 "A1"));
  // Carol, of clinic B, lists B's patients alone.
  const auto theirs = every_page(json::object(), "carol");
  ASSERT_EQ(theirs.size(), 300u);
  for (const auto& row : theirs) EXPECT_EQ(row["clinic_id"], clinics_["B"]);

  auto summary = call("POST", "/rest/v1/rpc/patient_list_summary", "bina", "{}");
  ASSERT_EQ(summary.status, 200) << summary.body;
  // Each value where the list first shows it, as SQL orders the list.
  const auto first_seen = [&](const std::string& column) {
    return json::parse(raw("SELECT json_group_array(v) FROM (SELECT " + column +
                               " AS v FROM (SELECT *, ROW_NUMBER() OVER (ORDER BY created_at DESC, "
                               "id) AS place FROM patients WHERE clinic_id = ?) WHERE v <> '' "
                               "GROUP BY v ORDER BY MIN(place))",
                           {clinics_["A"]}));
  };
  EXPECT_EQ(first_seen("gender").size(), 3u);
  EXPECT_EQ(body(summary), json({{"total", 300},
                                 {"genders", first_seen("gender")},
                                 {"treatments", first_seen("treatment")}}));
}

// A page's figures come from its patients' own appointments, never from a walk of every
// appointment of the branch: a five-year clinic holds hundreds of thousands of them.
TEST_F(patient_list, visit_figures_are_read_by_the_patients_index) {
  auto plan = db_->read([&](store::connection& c) {
    return c.query(std::string("EXPLAIN QUERY PLAN ") + patient_visit_figures_sql,
                   {json::array({"p1", "p2"}).dump(), clinics_["A"]});
  });
  ASSERT_TRUE(plan.ok()) << plan.err().message;
  std::string details;
  for (const auto& row : plan->data) details += std::get<std::string>(row[3]) + "; ";
  EXPECT_NE(details.find("SEARCH appointments USING INDEX appointments_patient_id_date_idx "
                         "(patient_id=?)"),
            std::string::npos)
      << details;
  EXPECT_EQ(details.find("clinic_id"), std::string::npos) << details;
}

TEST_F(patient_list, refuses_bad_arguments_and_callers_without_the_patients_module) {
  for (const json& args : std::vector<json>{
           {{"p_limit", 0}},
           {{"p_limit", 501}},
           {{"p_limit", "50"}},
           {{"p_day", "10/06/2030"}},
           {{"p_today", 20300610}},
           {{"p_search", std::string(101, 'a')}},
           {{"p_gender", json::array()}},
           {{"p_registered_from", "yesterday"}},
           {{"p_after_created_at", "2030-06-01T00:00:00.000Z"}},
           {{"p_after_created_at", "2030-06-01T00:00:00.000Z"}, {"p_after_id", "not an id"}},
           {{"p_after_place", 5}},
       })
    page(args, "alice", 400);
  // A held place is a whole number a browser holds exactly, beside the row it numbers.
  const json after = {{"p_after_created_at", "2030-06-01T00:00:00.000Z"},
                      {"p_after_id", raw("SELECT id FROM patients LIMIT 1")}};
  for (const json& place :
       {json(0), json(-3), json("5"), json(2.5), json(std::int64_t{1} << 53), json::array({5})}) {
    json args = after;
    args["p_after_place"] = place;
    page(args, "alice", 400);
  }
  json args = after;
  args["p_after_place"] = (std::int64_t{1} << 53) - 1;
  page(args);
  page(json::object(), "", 401);

  // A receptionist of A holding the dashboard's read right, not the patients module's.
  const std::string staff = receptionist("rita", "A");
  grant_read(staff, "A", "dashboard");
  page(json::object(), "rita", 403);
  EXPECT_EQ(call("POST", "/rest/v1/rpc/patient_list_summary", "rita", "{}").status, 403);
  grant_read(staff, "A", "patients");
  EXPECT_EQ(page({{"p_limit", 5}}, "rita").size(), 5u);
}

}  // namespace
}  // namespace veltrano::rpc
