/*
 * Sends reads, inserts, upserts, updates and deletes to the table routes and checks the status,
 * body, headers and reported changes. The setup adds two patients to clinic A and one to B, with
 * an appointment and a treatment for the first; acting as alice, carol or nobody then shows what
 * the access rules let through. Tests of writes often count rows in the database as well, since an
 * error status alone would not prove that nothing was stored. Each test has its own database, so
 * expected counts are this seed plus what the test itself adds.
 */
#include <gtest/gtest.h>

#include "rest/rest_world.h"

namespace veltrano::rest::testing {
namespace {

class TableEndpointTest : public rest_world {
 protected:
  void SetUp() override {
    // Has to run first: the inserts below look up clinic ids that the base setup stores.
    rest_world::SetUp();
    // The phones have equal length and differ in the last digit, so comparing them as text orders
    // them like numbers. No age is set, which the null filters and the null ordering rely on.
    pa_ = patient("A", "Anita Rao", "9876500001");
    pb_ = patient("A", "Ravi Kumar", "9876500002");
    pc_ = patient("B", "Abel B", "9876500003");
    appt_ =
        raw("INSERT INTO appointments (clinic_id, patient_id, date, time, status) VALUES (?, ?, "
            "'2024-05-01', '10:30', 'pending') RETURNING id",
            {clinics_["A"], pa_});
    raw("INSERT INTO treatments (appointment_id, procedure_name, procedure_price) VALUES (?, "
        "'Scaling', 1500.5)",
        {appt_});
  }

  // Keeps the order of the answer, so comparing the result also checks sorting. The request has to
  // select `name`, or at() throws.
  std::vector<std::string> names(const http::response& r) {
    std::vector<std::string> out;
    for (const auto& row : body(r)) out.push_back(row.at("name").get<std::string>());
    return out;
  }

  std::string pa_, pb_, pc_, appt_;
};

// The rules act as a filter on reads: rows outside them are left out without an error, and an
// anonymous caller gets 200 with an empty list, not 401.
TEST_F(TableEndpointTest, reads_only_rows_the_rules_allow) {
  struct tc {
    const char* who;
    std::vector<std::string> want;
  } cases[] = {
      {"alice", {"Anita Rao", "Ravi Kumar"}},
      {"carol", {"Abel B"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    auto r = call("GET", "/rest/v1/patients?select=name&order=name.asc", c.who);
    ASSERT_EQ(r.status, 200) << c.who << r.body;
    EXPECT_EQ(names(r), c.want) << c.who;
  }
}

TEST_F(TableEndpointTest, filters_with_every_operator) {
  // The rules leave alice two patients, so `neq` on one returns just the other and never clinic
  // B's. Two `or` parameters are joined by AND: the first matches only Ravi and the second only
  // Anita, so together they match nothing.
  struct tc {
    std::string query;
    std::vector<std::string> want;
  } cases[] = {
      {"name=eq.Anita%20Rao", {"Anita Rao"}},
      {"name=neq.Anita%20Rao", {"Ravi Kumar"}},
      {"phone=gt.9876500001", {"Ravi Kumar"}},
      {"phone=gte.9876500001", {"Anita Rao", "Ravi Kumar"}},
      {"phone=lt.9876500002", {"Anita Rao"}},
      {"phone=lte.9876500002", {"Anita Rao", "Ravi Kumar"}},
      {"name=like.Anita*", {"Anita Rao"}},
      {"name=like.anita*", {}},  // like is case-sensitive
      {"name=ilike.*RAO*", {"Anita Rao"}},
      {"name=ilike.*%25*", {}},   // % is a literal, not a wildcard
      {"name=ilike.Anit_*", {}},  // so is _
      {"name=in.(\"Anita Rao\",Nobody)", {"Anita Rao"}},
      {"name=not.in.(\"Anita Rao\")", {"Ravi Kumar"}},
      {"age=is.null", {"Anita Rao", "Ravi Kumar"}},
      {"age=not.is.null", {}},
      {"name=not.eq.Ravi%20Kumar", {"Anita Rao"}},
      {"or=(name.ilike.*ravi*,phone.ilike.*0001*)", {"Anita Rao", "Ravi Kumar"}},
      {"or=(name.eq.\"Ravi Kumar\",name.eq.x)", {"Ravi Kumar"}},
      {"or=(name.ilike.*ravi*)&or=(phone.eq.9876500001)", {}},
      {"clinic_id=eq." + clinics_["B"], {}},     // a clinic alice cannot see
      {"name=eq.x%27%20OR%20%271%27=%271", {}},  // bound, never SQL
  };
  // Ordering by name fixes the sequence, so the expected lists can be compared directly.
  for (const auto& c : cases) {
    auto r = call("GET", "/rest/v1/patients?select=name&order=name&" + c.query, "alice");
    ASSERT_EQ(r.status, 200) << c.query << ": " << r.body;
    EXPECT_EQ(names(r), c.want) << c.query;
  }
}

// A backslash before `*` or `\` makes it literal, in plain filters and inside `or` groups,
// so typed search text matches as typed.
TEST_F(TableEndpointTest, escaped_stars_and_backslashes_match_literally) {
  patient("A", "50*off", "");
  patient("A", "50 percent off", "");
  patient("A", "back\\slash", "");
  // Inside a quoted value of an `or` group the backslash is also the quoting escape, so it has to
  // be doubled: the quoted `*0\\**` is first unquoted to `*0\**`, which then means a wildcard, a
  // 0, a literal star and a wildcard. In a plain filter one level is enough. "50 percent off"
  // sorts before "50*off" because a space comes before a star.
  struct tc {
    std::string query;
    std::vector<std::string> want;
  } cases[] = {
      {"name=ilike.*50*", {"50 percent off", "50*off"}},
      {"name=ilike.*50\\**", {"50*off"}},
      {"name=like.50\\**", {"50*off"}},
      {"name=ilike.*k\\\\s*", {"back\\slash"}},
      {"or=(name.ilike.\"*0\\\\**\",phone.eq.x)", {"50*off"}},
      {"or=(name.ilike.\"*k\\\\\\\\s*\")", {"back\\slash"}},
  };
  for (const auto& c : cases) {
    auto r = call("GET", "/rest/v1/patients?select=name&order=name&" + c.query, "alice");
    ASSERT_EQ(r.status, 200) << c.query << ": " << r.body;
    EXPECT_EQ(names(r), c.want) << c.query;
  }
}

TEST_F(TableEndpointTest, orders_limits_and_counts) {
  patient("A", "Zed", "");
  // Zed becomes the only patient with an age; the other two keep null and so fall back to the
  // second sort key.
  raw("UPDATE patients SET age = 40 WHERE name = 'Zed'");
  // Descending order would put the nulls first, so `nullslast` is what brings Zed to the front.
  // The two without an age then go by name descending, and the limit leaves Ravi.
  auto r = call("GET", "/rest/v1/patients?select=name&order=age.desc.nullslast,name.desc&limit=2",
                "alice");
  EXPECT_EQ(names(r), (std::vector<std::string>{"Zed", "Ravi Kumar"}));
  auto asc = call("GET", "/rest/v1/patients?select=name&order=age.asc,name.asc", "alice");
  EXPECT_EQ(names(asc), (std::vector<std::string>{"Zed", "Anita Rao", "Ravi Kumar"}))
      << "nulls sort last ascending";

  auto counted = call("GET", "/rest/v1/patients?select=name&order=name&limit=2&offset=1", "alice",
                      "", "count=exact");
  EXPECT_EQ(names(counted), (std::vector<std::string>{"Ravi Kumar", "Zed"}));
  // Positions count from 0 and include both ends: of Anita, Ravi and Zed, offset 1 with limit 2
  // gives rows 1 to 2, and the total after the slash ignores the limit.
  EXPECT_EQ(counted.headers.get("Content-Range").value_or(""), "1-2/3");

  auto none = call("GET", "/rest/v1/patients?name=eq.nobody", "alice", "", "count=exact");
  // With no rows there is no range to name, so a star takes its place.
  EXPECT_EQ(none.headers.get("Content-Range").value_or(""), "*/0");

  // HEAD gives the range and total of the matching GET but no body, so a client can count without
  // fetching rows.
  auto head = call("HEAD", "/rest/v1/patients?limit=2", "alice", "", "count=exact");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(head.headers.get("Content-Range").value_or(""), "0-1/3");
}

TEST_F(TableEndpointTest, embeds_in_both_directions) {
  // `patient:patients` embeds the patients table under the key `patient`, and the encoded space
  // before `phone` must be ignored, not taken as part of the column name.
  auto r = call("GET",
                "/rest/v1/appointments?select=id,time,patient:patients(name,%20phone),"
                "treatments(procedure_name,procedure_price)",
                "alice");
  ASSERT_EQ(r.status, 200) << r.body;
  auto rows = body(r);
  ASSERT_EQ(rows.size(), 1u);
  // An appointment points to one patient, so the embed is an object, while its treatments point
  // back to it and come as an array.
  EXPECT_EQ(rows[0]["patient"], (json{{"name", "Anita Rao"}, {"phone", "9876500001"}}));
  EXPECT_EQ(rows[0]["treatments"],
            (json::array({{{"procedure_name", "Scaling"}, {"procedure_price", 1500.5}}})));

  auto back = call("GET", "/rest/v1/patients?select=name,appointments(date)&order=name", "alice");
  auto patients = body(back);
  ASSERT_EQ(patients.size(), 2u);
  EXPECT_EQ(patients[0]["appointments"], (json::array({{{"date", "2024-05-01"}}})));
  // A patient without appointments keeps the key with an empty array, and is not dropped from the
  // result as an inner join would do.
  EXPECT_EQ(patients[1]["appointments"], json::array());

  // With no doctor to point to, the single-object embed is null, unlike the empty array above.
  raw("UPDATE appointments SET doctor_id = NULL");
  auto none = call("GET", "/rest/v1/appointments?select=id,doctors(name)", "alice");
  EXPECT_TRUE(body(none)[0]["doctors"].is_null());
}

TEST_F(TableEndpointTest, answers_values_in_their_declared_types) {
  raw("UPDATE clinic_members SET is_current = 1 WHERE user_id = ?", {users_["alice"]});
  // The sum is not exactly 0.3. Written with 15 digits it would read back as 0.3 and fail the
  // exact comparison below.
  raw("UPDATE treatments SET procedure_price = 0.1 + 0.2");
  raw("UPDATE patients SET age = 31 WHERE id = ?", {pa_});
  raw("INSERT INTO prescriptions (clinic_id, patient_id, medications) VALUES (?, ?, "
      "'[{\"medicine\":\"Amox\"}]')",
      {clinics_["A"], pa_});
  // alice also belongs to A1, so the filter on A makes the first row the one meant.
  auto members = body(call(
      "GET", "/rest/v1/clinic_members?select=is_current&clinic_id=eq." + clinics_["A"], "alice"));
  EXPECT_EQ(members[0]["is_current"], json(true));
  auto t = body(call("GET", "/rest/v1/treatments?select=procedure_price", "alice"));
  EXPECT_EQ(t[0]["procedure_price"].get<double>(), 0.1 + 0.2) << "reals read back exactly";
  auto p = body(call("GET", "/rest/v1/patients?select=age&id=eq." + pa_, "alice"));
  EXPECT_EQ(p[0]["age"], json(31));
  auto rx = body(call("GET", "/rest/v1/prescriptions?select=medications", "alice"));
  // The list was stored as text and has to come back as a JSON array, not as a string holding one.
  EXPECT_EQ(rx[0]["medications"], (json::array({{{"medicine", "Amox"}}})));
}

TEST_F(TableEndpointTest, refuses_unknown_names_with_the_protocol_messages) {
  // The users table does exist, as the setup inserts into it, yet it is answered like an unknown
  // name, both as a target and as an embed. So the answer does not reveal that it is there.
  struct tc {
    std::string target;
    int status;
    std::string code, message;
  } cases[] = {
      {"/rest/v1/nope", 404, "42P01", "relation \"public.nope\" does not exist"},
      {"/rest/v1/users", 404, "42P01", "relation \"public.users\" does not exist"},
      {"/rest/v1/patients?select=nope", 400, "42703",
       "column \"nope\" of relation \"patients\" does not exist"},
      {"/rest/v1/patients?nope=eq.1", 400, "42703",
       "column \"nope\" of relation \"patients\" does not exist"},
      {"/rest/v1/patients?order=nope.asc", 400, "42703",
       "column \"nope\" of relation \"patients\" does not exist"},
      {"/rest/v1/patients?select=*,users(email)", 404, "42P01",
       "relation \"public.users\" does not exist"},
      {"/rest/v1/patients?select=name%22%3B%20DROP%20TABLE%20patients%3B--", 400, "42703",
       "column \"name\"; DROP TABLE patients;--\" of relation \"patients\" does not exist"},
      {"/rest/v1/patients%3B%20DROP%20TABLE%20patients", 404, "42P01",
       "relation \"public.patients; DROP TABLE patients\" does not exist"},
  };
  for (const auto& c : cases) {
    auto r = call("GET", c.target, "alice");
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(body(r)["code"], c.code) << c.target;
    EXPECT_EQ(body(r)["message"], c.message) << c.target;
  }
  // The names carrying DROP TABLE came back as plain text in the messages; the three seeded
  // patients show that they were not run.
  EXPECT_EQ(count("SELECT count(*) FROM patients"), 3);

  auto unrelated = call("GET", "/rest/v1/patients?select=*,vendors(name)", "alice");
  // The code differs from that of an unknown table: here the two tables simply have no relation to
  // embed through.
  EXPECT_EQ(body(unrelated)["code"], "PGRST200");
  // The value is checked against the column's type, so a malformed id is an error and not an empty
  // result.
  auto bad_value = call("GET", "/rest/v1/patients?id=eq.not-a-uuid", "alice");
  EXPECT_EQ(bad_value.status, 400);
  EXPECT_EQ(body(bad_value)["code"], "22P02");
  auto syntax = call("GET", "/rest/v1/patients?name=equals.x", "alice");
  EXPECT_EQ(body(syntax)["code"], "PGRST100");
}

// Builds the request by hand, because request() can only send a properly signed token or no
// Authorization header.
TEST_F(TableEndpointTest, checks_the_bearer_token) {
  http::request req;
  req.method = "GET";
  req.path = req.raw_path = "/rest/v1/patients";
  req.headers.set("apikey", anon_key);
  for (const char* bad : {"garbage", "a.b.c"}) {
    req.headers.set("Authorization", std::string("Bearer ") + bad);
    auto r = router_.dispatch(req);
    EXPECT_EQ(r.status, 401) << bad;
  }
  // Clients may send the anonymous key as the bearer too. It is not a signed token, but it counts
  // as an anonymous caller and not as a bad one.
  req.headers.set("Authorization", std::string("Bearer ") + anon_key);
  auto anon = router_.dispatch(req);
  EXPECT_EQ(anon.status, 200);
  EXPECT_EQ(body(anon), json::array());
}

TEST_F(TableEndpointTest, inserts_one_or_many_rows) {
  // The body names no clinic, so the row gets alice's current clinic A. The `select` limits the
  // returned representation to two columns.
  auto one = call("POST", "/rest/v1/patients?select=name,clinic_id", "alice",
                  R"({"name":"New One","phone":"1"})", "return=representation");
  ASSERT_EQ(one.status, 201) << one.body;
  EXPECT_EQ(body(one), (json::array({{{"name", "New One"}, {"clinic_id", clinics_["A"]}}})));

  // Rows of one batch may have different keys: M1 has no age. Without a `Prefer` header the answer
  // is 201 with an empty body.
  auto many =
      call("POST", "/rest/v1/patients", "alice", R"([{"name":"M1"},{"name":"M2","age":"7"}])");
  EXPECT_EQ(many.status, 201) << many.body;
  EXPECT_TRUE(many.body.empty());
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE name IN ('M1','M2')"), 2);
  // The age was sent as the text "7"; count() reads an integer cell, so this also shows that it
  // was converted before being stored.
  EXPECT_EQ(count("SELECT age FROM patients WHERE name = 'M2'"), 7);
}

TEST_F(TableEndpointTest, refused_or_bad_inserts_write_nothing) {
  // The first three batches start with a valid row named ok and fail on the second, for an unknown
  // column, a bad value and a missing name. The others fail on the rules, a missing user, cut-off
  // JSON and JSON that is neither an object nor an array.
  struct tc {
    std::string who, body;
    int status;
    std::string code;
  } cases[] = {
      {"alice", R"([{"name":"ok"},{"name":"x","nope":1}])", 400, "42703"},
      {"alice", R"([{"name":"ok"},{"name":"x","age":"old"}])", 400, "22P02"},
      {"alice", R"([{"name":"ok"},{"phone":"no name"}])", 400, "23502"},
      {"carol", R"({"name":"ok","clinic_id":")" + clinics_["A"] + "\"}", 403, "42501"},
      {"", R"({"name":"ok"})", 401, "42501"},
      {"alice", R"({"name":)", 400, "PGRST102"},
      {"alice", R"("text")", 400, "PGRST102"},
  };
  for (const auto& c : cases) {
    auto r = call("POST", "/rest/v1/patients", c.who, c.body);
    EXPECT_EQ(r.status, c.status) << c.body << ": " << r.body;
    EXPECT_EQ(body(r)["code"], c.code) << c.body;
  }
  // Finding no ok row proves that a batch is stored as a whole or not at all.
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE name = 'ok'"), 0);

  // 1001 rows are more than one insert accepts. The batch has to be refused outright, not cut down
  // to the limit.
  json rows = json::array();
  for (int i = 0; i < 1001; ++i) rows.push_back({{"name", "bulk"}});
  auto too_many = call("POST", "/rest/v1/patients", "alice", rows.dump());
  EXPECT_EQ(too_many.status, 400);
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE name = 'bulk'"), 0);
}

TEST_F(TableEndpointTest, upserts_only_the_given_columns) {
  raw("INSERT INTO clinic_settings (clinic_id, clinic_name, phone) VALUES (?, 'Old', '111')",
      {clinics_["A"]});
  // The body leaves out `phone`, so the merge must keep the stored 111; writing null for missing
  // keys would erase it. The status is 201 even though an existing row was updated.
  auto r = call("POST", "/rest/v1/clinic_settings?on_conflict=clinic_id&select=clinic_name,phone",
                "alice", json{{"clinic_id", clinics_["A"]}, {"clinic_name", "New"}}.dump(),
                "resolution=merge-duplicates,return=representation");
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(body(r), (json::array({{{"clinic_name", "New"}, {"phone", "111"}}})));
  EXPECT_EQ(count("SELECT count(*) FROM clinic_settings"), 1);

  // A1 has no settings yet, so the same kind of request inserts a row and the count goes from 1 to
  // 2.
  auto fresh = call("POST", "/rest/v1/clinic_settings?on_conflict=clinic_id", "alice",
                    json{{"clinic_id", clinics_["A1"]}, {"clinic_name", "Branch"}}.dump(),
                    "resolution=merge-duplicates");
  EXPECT_EQ(fresh.status, 201) << fresh.body;
  EXPECT_EQ(count("SELECT count(*) FROM clinic_settings"), 2);

  // Without the merge preference the row that already exists is a conflict, answered with 409.
  auto plain =
      call("POST", "/rest/v1/clinic_settings", "alice", json{{"clinic_id", clinics_["A"]}}.dump());
  EXPECT_EQ(plain.status, 409);
  EXPECT_EQ(body(plain)["code"], "23505");
}

// An upsert matches on a unique key only, and never on a row the caller may not read: what it
// answers about another clinic's row is what it answers about a row that does not exist.
TEST_F(TableEndpointTest, upserts_match_unique_keys_among_the_callers_rows) {
  const std::string merge = "resolution=merge-duplicates";
  struct tc {
    std::string phone;  // 9876500003 is clinic B's patient, 9876500099 nobody's
  } phones[] = {{"9876500003"}, {"9876500099"}};
  for (const auto& c : phones) {
    // The phone is not a unique key, so both numbers get the same error and the caller cannot tell
    // that the first one is in use elsewhere.
    auto r = call("POST", "/rest/v1/patients?on_conflict=phone", "alice",
                  json{{"name", "Probe"}, {"phone", c.phone}}.dump(), merge);
    EXPECT_EQ(r.status, 400) << c.phone << r.body;
    EXPECT_EQ(body(r)["code"], "42P10") << c.phone;
  }
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE name = 'Probe'"), 0);

  // On the primary key, another clinic's row is met by the insert's unique key, as a plain
  // insert of the same id is; it is neither updated nor shown.
  auto theirs = call("POST", "/rest/v1/patients?on_conflict=id", "alice",
                     json{{"id", pc_}, {"name", "Taken"}}.dump(), merge);
  // Repeats the request as a plain insert, and the two answers are compared with each other
  // instead of with a fixed code.
  auto plain =
      call("POST", "/rest/v1/patients", "alice", json{{"id", pc_}, {"name", "Taken"}}.dump());
  EXPECT_EQ(theirs.status, plain.status) << theirs.body;
  EXPECT_EQ(body(theirs)["code"], body(plain)["code"]);
  // The name shows that the merge did not overwrite the other clinic's patient.
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE name = 'Abel B'"), 1);

  // The same request with an id alice may read does update the row, so the refusal above comes
  // from the rules and not from the key.
  auto mine = call("POST", "/rest/v1/patients?on_conflict=id", "alice",
                   json{{"id", pa_}, {"name", "Anita R"}}.dump(), merge);
  EXPECT_EQ(mine.status, 201) << mine.body;
  EXPECT_EQ(count("SELECT count(*) FROM patients WHERE name = 'Anita R'"), 1);
}

TEST_F(TableEndpointTest, updates_and_deletes_need_a_filter_and_respect_the_rules) {
  // Without a filter the request would reach every row the caller may change, so it is refused
  // with 400.
  for (const char* method : {"PATCH", "DELETE"}) {
    auto r = call(method, "/rest/v1/patients", "alice", R"({"name":"all"})");
    EXPECT_EQ(r.status, 400) << method;
  }
  auto mine = call("PATCH", "/rest/v1/patients?id=eq." + pa_ + "&select=name,age", "alice",
                   R"({"age":33})", "return=representation");
  ASSERT_EQ(mine.status, 200) << mine.body;
  EXPECT_EQ(body(mine), (json::array({{{"name", "Anita Rao"}, {"age", 33}}})));

  // carol may change her own patient. This also sets the age to 1, an integer that count() can
  // read back further down.
  auto theirs = call("PATCH", "/rest/v1/patients?id=eq." + pc_, "carol", R"({"age":1})");
  EXPECT_EQ(theirs.status, 204);
  // A row outside the rules is treated as not matching: the answer is an empty list, not an error
  // that would confirm the id exists.
  auto foreign = call("PATCH", "/rest/v1/patients?id=eq." + pc_, "alice", R"({"age":99})",
                      "return=representation");
  EXPECT_EQ(body(foreign), json::array()) << "rows outside the rules are not selected";
  // Still the 1 set by carol, so alice's 99 was not written.
  EXPECT_EQ(count("SELECT age FROM patients WHERE id = ?", {pc_}), 1);

  // alice may update this row, but not into a clinic where she has no rights. The rules are thus
  // applied to the row's new values as well as to the rows selected, and the check below finds the
  // patient still in A.
  auto moved = call("PATCH", "/rest/v1/patients?id=eq." + pa_, "alice",
                    json{{"clinic_id", clinics_["B"]}}.dump());
  EXPECT_EQ(moved.status, 403) << moved.body;
  EXPECT_EQ(
      count("SELECT count(*) FROM patients WHERE id = ? AND clinic_id = ?", {pa_, clinics_["A"]}),
      1);

  auto unknown = call("PATCH", "/rest/v1/patients?id=eq." + pa_, "alice", R"({"nope":1})");
  EXPECT_EQ(body(unknown)["code"], "42703");

  // A delete can return its rows too, even though they are gone afterwards, as the count confirms.
  auto gone = call("DELETE", "/rest/v1/treatments?procedure_name=eq.Scaling&select=procedure_name",
                   "alice", "", "return=representation");
  ASSERT_EQ(gone.status, 200) << gone.body;
  EXPECT_EQ(body(gone), (json::array({{{"procedure_name", "Scaling"}}})));
  EXPECT_EQ(count("SELECT count(*) FROM treatments"), 0);
}

TEST_F(TableEndpointTest, reports_committed_changes_of_published_tables) {
  // Starts from an empty list, so that the indexes below refer to this test's own requests.
  sink_.events.clear();
  auto ins = call("POST", "/rest/v1/appointments", "alice",
                  json{{"patient_id", pa_}, {"date", "2024-06-01"}}.dump());
  ASSERT_EQ(ins.status, 201) << ins.body;
  // The seeded appointment is dated 2024-05-01, so this filter matches only the new one and one
  // event is expected.
  auto upd = call("PATCH", "/rest/v1/appointments?date=eq.2024-06-01", "alice",
                  R"({"status":"confirmed"})");
  ASSERT_EQ(upd.status, 204) << upd.body;
  auto del = call("DELETE", "/rest/v1/appointments?date=eq.2024-06-01", "alice");
  ASSERT_EQ(del.status, 204) << del.body;
  ASSERT_EQ(sink_.events.size(), 3u);
  EXPECT_EQ(sink_.events[0].kind, "INSERT");
  EXPECT_EQ(sink_.events[0].record["clinic_id"], clinics_["A"]);
  EXPECT_TRUE(sink_.events[0].old_record.is_null());
  EXPECT_EQ(sink_.events[1].kind, "UPDATE");
  EXPECT_EQ(sink_.events[1].record["status"], "confirmed");
  // The insert gave no status, so pending is the default filled in on insert; the old record shows
  // the row as it stood before the update.
  EXPECT_EQ(sink_.events[1].old_record["status"], "pending");
  EXPECT_EQ(sink_.events[2].kind, "DELETE");
  // A delete has only an old record and an insert only a new one; the other side is null.
  EXPECT_TRUE(sink_.events[2].record.is_null());

  sink_.events.clear();
  // The second row has an invalid date, so the valid first row is undone with it and must not be
  // reported either.
  call("POST", "/rest/v1/appointments", "alice",
       json::array({{{"patient_id", pa_}, {"date", "2024-06-02"}}, {{"date", "bad"}}}).dump());
  EXPECT_TRUE(sink_.events.empty()) << "a rolled-back write reports nothing";
  // The patients table is not published, so an insert there adds no event.
  call("POST", "/rest/v1/patients", "alice", R"({"name":"unpublished"})");
  EXPECT_TRUE(sink_.events.empty());
}

TEST_F(TableEndpointTest, reports_rows_a_cascade_deletes) {
  auto doomed = patient("A", "Leaving", "9000000009");
  for (const char* day : {"2024-07-01", "2024-07-02"}) {
    auto ins = call("POST", "/rest/v1/appointments", "alice",
                    json{{"patient_id", doomed}, {"date", day}}.dump());
    ASSERT_EQ(ins.status, 201) << ins.body;
  }
  // Drops the two INSERT events from the loop, leaving only what the delete reports.
  sink_.events.clear();
  auto del = call("DELETE", "/rest/v1/patients?id=eq." + doomed, "alice");
  ASSERT_EQ(del.status, 204) << del.body;
  // The request names only the patient, but deleting it removes both appointments and each is
  // reported. The patient itself adds no third event, as its table is not published.
  ASSERT_EQ(sink_.events.size(), 2u);
  for (const auto& e : sink_.events) {
    EXPECT_EQ(e.table, "appointments");
    EXPECT_EQ(e.kind, "DELETE");
    // The deleted row's contents arrive in the old record, which is how a listener can tell whose
    // appointment went away.
    EXPECT_EQ(e.old_record["patient_id"], doomed);
  }
}

}  // namespace
}  // namespace veltrano::rest::testing
