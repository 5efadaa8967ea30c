// The patient list read a page at a time: every page of each query against the whole list as
// SQL orders it, each row's place and visit figures against SQL, who may read it and what it
// refuses.
#include "rpc/patient_list.h"

#include <gtest/gtest.h>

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

  // Every row the query selects, a page after the other as the list scrolls.
  std::vector<json> every_page(json args, const std::string& who = "alice") {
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
    const auto rows = every_page(q.args);
    EXPECT_EQ(shown(rows), expected(q.where, "A")) << q.args.dump();
    EXPECT_FALSE(rows.empty()) << q.args.dump();
  }
  // Every column of the patient comes with the row.
  const auto first = page({{"p_limit", 1}});
  for (const char* column : {"name", "phone", "gender", "address", "medical_history", "notes",
                             "registered_at", "created_at", "clinic_id"})
    EXPECT_TRUE(first[0].contains(column)) << column;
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
       })
    page(args, "alice", 400);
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
