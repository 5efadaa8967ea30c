#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>

#include "rest/query_checker.h"
#include "rest/query_parser.h"
#include "rest/rest_world.h"
#include "rest/sql_compiler.h"
#include "rest/substring_index.h"
#include "rest/table_reader.h"
#include "rules/scope.h"

namespace veltrano::rest::testing {
namespace {

// The substring index and the per-read embed lookups change how a read finds its rows, never
// what it answers: every read here is run with and without them and must give the same bytes.
class ReadPathsTest : public rest_world {
 protected:
  void SetUp() override {
    rest_world::SetUp();
    // The last ones hold values of fewer than three characters, which have no trigram of
    // their own, and a character the index pads values with.
    const std::pair<const char*, const char*> people[] = {
        {"Asha Patel", "9876543210"},
        {"ASHA PATIL", "9876500000"},
        {"asha k", nullptr},
        {"Émile Zola", "555-0101"},
        {"émile zola", "555 0102"},
        {"René Descartes", "+91 98 7654"},
        {"Star * Man", "12*34"},
        {"Back\\slash Bob", "00\\11"},
        {"100% Sure_Thing", "100"},
        {"Quote \"Q\" Lee", "42"},
        {"Ravi Kumar", "9123456789"},
        {"ravikumar", "9123400000"},
        {"Al", "7"},
        {"b", "42"},
        {"É", "é"},
        {"ÖZ", "1"},
        {"Tab\x01", nullptr},
        {"", "Zq"},
    };
    for (const auto& [name, phone] : people) {
      raw("INSERT INTO patients (clinic_id, name, phone, created_at) VALUES (?, ?, ?, "
          "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '+' || (SELECT count(*) FROM patients) || "
          "' seconds')) RETURNING id",
          {clinics_["A"], std::string(name),
           phone ? store::value(std::string(phone)) : store::value()});
    }
    patient("B", "Asha Other Clinic", "9876543210");
    doctor_ = raw("INSERT INTO doctors (clinic_id, name) VALUES (?, 'Dr D') RETURNING id",
                  {clinics_["A"]});
  }

  std::optional<checked_query> checked(const std::string& table, const std::string& query) {
    auto params = http::parse_query(query);
    EXPECT_TRUE(params.has_value()) << query;
    if (!params) return std::nullopt;
    auto tree = parse_query_tree(*params);
    EXPECT_TRUE(tree.ok()) << query;
    if (!tree.ok()) return std::nullopt;
    auto q = check_query(*cat_, *cat_->find(table), *tree);
    EXPECT_TRUE(q.ok()) << query << ": " << (q.ok() ? "" : q.err().message);
    if (!q.ok()) return std::nullopt;
    return std::move(q).value();
  }

  // The body and total of a counted read.
  std::pair<std::string, std::int64_t> read(const std::string& table, const std::string& query,
                                            const read_paths& paths) {
    const auto checked_q = checked(table, query);
    if (!checked_q) return {};
    const checked_query& q = *checked_q;
    const rules::scope s = scope_of("alice");
    auto a =
        db_->read([&](store::connection& conn) { return run_read(conn, q, s, true, true, paths); });
    EXPECT_TRUE(a.ok()) << query << ": " << (a.ok() ? "" : a.err().message);
    if (!a.ok()) return {};
    return {a->body, a->total.value_or(-1)};
  }

  // The plain statement, the paths as the server takes them, and the index at once.
  void expect_same(const std::string& table, const std::string& query) {
    auto plain = read(table, query, {false, false, false});
    EXPECT_EQ(read(table, query, {}), plain) << table << "?" << query;
    EXPECT_EQ(read(table, query, {true, true, false}), plain) << table << "?" << query;
  }

  rules::scope scope_of(const std::string& who) {
    std::optional<auth::claims> c = auth::claims{users_[who], who + "@clinic.test", 0};
    auto s =
        db_->read([&](store::connection& conn) { return rules::resolve_scope(conn, *cat_, c); });
    EXPECT_TRUE(s.ok());
    return *s;
  }

  std::string appointment(const std::string& patient_id, const std::string& date,
                          const std::string& time) {
    return raw(
        "INSERT INTO appointments (clinic_id, patient_id, doctor_id, date, time, status) "
        "VALUES (?, ?, ?, ?, ?, 'confirmed') RETURNING id",
        {clinics_["A"], patient_id, doctor_, date, time});
  }

  std::string patient_id(const std::string& name) {
    return raw("SELECT id FROM patients WHERE name = ?", {name});
  }

  std::string doctor_;
};

// `text` as a query-string value: everything but letters, digits and the wildcard encoded.
std::string encoded(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '*') {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

// The screen's search (name or phone, newest first, 50), and single-column and AND forms, for
// terms of 1, 2, 3 and 8 characters, with case, accents, digits, wildcards and escapes.
TEST_F(ReadPathsTest, searches_answer_the_same_through_the_index) {
  const char* terms[] = {
      "a",    "as",      "ash",      "asha pat", "ASH",      "sHa",    "Émi",     "émi",
      "mile", "ené",     "René Des", "987",      "98765432", "0000",   "555",     "555-0101",
      "\\*",  "r \\* M", "2\\*3",    "\\\\",     "k\\\\sl",  "0\\\\1", "100%",    "e_T",
      "% S",  "\"Q\"",   "zzz",      "qqqqqqqq", "ravi",     "i*ku",   "ash*tel", "vik*mar",
      "*",    "**",      "a\\b",     "ate\\l",
  };
  for (const char* term : terms) {
    const std::string t = encoded(term);
    expect_same("patients", "select=*&or=(name.ilike.*" + t + "*,phone.ilike.*" + t +
                                "*)&order=created_at.desc&limit=50");
    expect_same("patients", "select=id,name&name=ilike.*" + t + "*&order=name.asc");
    expect_same("patients", "select=id&phone=ilike." + t + "*&name=ilike.*" + t);
    expect_same("patients", "name=ilike.*" + t + "*&or=(phone.is.null,age.gt.1)&limit=2&offset=1");
  }
  // Percent-encoded in the query string: a literal `%` and `_` match themselves.
  expect_same("patients", "select=name&name=ilike.*100%25*");
  expect_same("patients", "select=name&or=(name.ilike.*Sure_T*,notes.ilike.*Sure*)");
  expect_same("patients", "select=name&name=not.ilike.*asha*");
  expect_same("patients", "select=name&clinic_id=eq." + clinics_["B"] + "&name=ilike.*asha*");
}

// Terms of one or two characters are read among the rows the vocabulary gives, and answer what
// the plain plan answers: at a value's start, middle and end, in values shorter than three
// characters, in either case for ASCII letters and exactly for others, split by wildcards.
TEST_F(ReadPathsTest, short_terms_answer_the_same_through_the_vocabulary) {
  const char* terms[] = {
      "a",  "A",  "l", "AL", "aL", "b",    "B",  "7",   "42",  "2",    "4",     "zq",
      "ZQ", "q",  "é", "É",  "ÉM", "ém",   "mi", "É*a", "a*l", "\\",   "\\*",   "%",
      "_",  "\"", " ", "x",  "qx", "r*zz", "0",  "10",  "i*k", "\x01", "b\x01", "b\x01\x01",
  };
  for (const char* term : terms) {
    const std::string t = encoded(term);
    expect_same("patients", "select=*&or=(name.ilike.*" + t + "*,phone.ilike.*" + t +
                                "*)&order=created_at.desc&limit=50");
    expect_same("patients", "select=id,name&name=ilike.*" + t + "*&order=name.asc");
    expect_same("patients", "select=id,phone&phone=ilike.*" + t + "&or=(name.is.null,age.gt.1)");
    expect_same("patients", "select=id&name=ilike." + t + "*&phone=ilike.*" + t + "*");
    expect_same("patients", "select=name&or=(name.ilike.*" + t + "*,phone.ilike.*zzz" + t + "*)");
  }
  expect_same("patients", "select=name&name=ilike.*a*&phone=ilike.*2*&order=name.desc");
  expect_same("patients", "select=name&name=ilike.*a*&offset=3&limit=2&order=created_at");
}

// Which reads the vocabulary narrows: ASCII runs of one or two characters, alone or in an
// or-group of indexed columns; longer runs keep the FTS5 query, and a search that begins with
// another letter (folded by the tokenizer's own tables) keeps the plain plan.
TEST_F(ReadPathsTest, the_vocabulary_narrows_reads_with_short_ascii_runs) {
  struct expect {
    const char* query;
    std::optional<bool> occurrences;  // nullopt: not narrowed
  };
  const expect cases[] = {
      {"or=(name.ilike.*q*,phone.ilike.*q*)", true},
      {"name=ilike.*Zq*", true},
      {"phone=ilike.12*", true},
      {"name=ilike.*é*", std::nullopt},
      {"name=ilike.*éa*", std::nullopt},
      {"name=ilike.*aé*", true},
      {"name=ilike.***", std::nullopt},
      {"notes=ilike.*q*", std::nullopt},
      {"or=(name.ilike.*q*,notes.ilike.*q*)", std::nullopt},
      {"name=not.ilike.*q*", std::nullopt},
      {"or=(name.ilike.*qz*,phone.ilike.*qzx*)", true},
      {"name=ilike.*qzx*", false},
      {"name=ilike.*qzx*&phone=ilike.*1*", false},
  };
  const substring_index* ix = substring_index_of(*cat_->find("patients"));
  ASSERT_NE(ix, nullptr);
  for (const auto& c : cases) {
    const auto q = checked("patients", c.query);
    ASSERT_TRUE(q) << c.query;
    const auto candidates = substring_candidates(*q, *ix);
    EXPECT_EQ(candidates ? std::optional<bool>(candidates->occurrences) : std::nullopt,
              c.occurrences)
        << c.query;
    expect_same("patients", std::string("select=name&") + c.query);
  }
}

// Terms most patients have: the walk finds them at once, and above the most candidates the
// index may hand over the read walks the table as before.
TEST_F(ReadPathsTest, common_terms_keep_the_walk_in_order) {
  raw("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO patients (clinic_id, name, phone) SELECT ?, 'Common ' || i, '77' || i FROM n",
      {clinics_["A"]});
  for (const char* q :
       {"or=(name.ilike.*common*,phone.ilike.*common*)&order=created_at.desc&limit=50",
        "name=ilike.*mmon 69*&order=created_at.desc", "name=ilike.*mmon 69*&order=created_at.asc",
        "name=ilike.*mmon 69*&order=id.desc", "name=ilike.*on 1*&offset=10",
        "name=ilike.*mmon 69*&order=phone.desc&limit=4&offset=2",
        "name=ilike.*mmon 69*&order=phone.asc.nullsfirst", "name=ilike.*mmon 69*&order=age.desc",
        "name=ilike.*mmon 69*&order=created_at.asc,id.desc&limit=5",
        // Short terms: missing, rare, common, and common among the first rows walked only.
        "or=(name.ilike.*zq*,phone.ilike.*zq*)&order=created_at.desc&limit=50",
        "or=(name.ilike.*É*,phone.ilike.*É*)&order=created_at.desc&limit=50",
        "or=(name.ilike.*Q*,phone.ilike.*Q*)&order=created_at.desc&limit=50",
        "or=(name.ilike.*77*,phone.ilike.*77*)&order=created_at.desc&limit=50",
        "name=ilike.*49*&order=created_at.desc&limit=50", "name=ilike.*9*&order=id.desc",
        "phone=ilike.*4*&order=phone.asc&limit=7&offset=20"})
    expect_same("patients", std::string("select=*&") + q);
}

// Writes through the API keep the index in step: inserted, renamed and deleted patients are
// found (or not) exactly as a plain scan finds them, and SQLite's own check of the index
// against the table passes.
TEST_F(ReadPathsTest, the_index_follows_inserts_updates_and_deletes) {
  const std::string search = "select=id,name,phone&or=(name.ilike.*zephyr*,phone.ilike.*zephyr*)";
  auto found = [&] { return body(call("GET", "/rest/v1/patients?" + search, "alice")).size(); };
  auto r = call("POST", "/rest/v1/patients", "alice",
                R"([{"name":"Zephyr One","phone":"1"},{"name":"Two","phone":"zephyr-2"}])");
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(found(), 2u);
  expect_same("patients", search);

  r = call("PATCH", "/rest/v1/patients?name=eq.Zephyr%20One", "alice", R"({"name":"Renamed"})");
  ASSERT_LT(r.status, 300) << r.body;
  EXPECT_EQ(found(), 1u);
  r = call("PATCH", "/rest/v1/patients?name=eq.Renamed", "alice", R"({"phone":"ZEPHYR 3"})");
  ASSERT_LT(r.status, 300) << r.body;
  EXPECT_EQ(found(), 2u);
  expect_same("patients", search);
  r = call("PATCH", "/rest/v1/patients?name=eq.Renamed", "alice", R"({"age":40})");
  ASSERT_LT(r.status, 300) << r.body;
  EXPECT_EQ(found(), 2u);

  r = call("DELETE", "/rest/v1/patients?name=eq.Two", "alice");
  ASSERT_LT(r.status, 300) << r.body;
  EXPECT_EQ(found(), 1u);
  expect_same("patients", search);
  raw("INSERT INTO patients_search (patients_search, rank) VALUES ('integrity-check', 1)");
}

// Short values through the API: each write leaves the vocabulary giving what a plain scan
// finds, for terms at a value's start and end and for whole values of one or two characters.
TEST_F(ReadPathsTest, the_vocabulary_follows_short_values_written) {
  auto found = [&](const std::string& term) {
    const std::string search =
        "select=name,phone&or=(name.ilike.*" + term + "*,phone.ilike.*" + term + "*)";
    expect_same("patients", search);
    return body(call("GET", "/rest/v1/patients?" + search, "alice")).size();
  };
  struct step {
    const char* method;
    const char* target;
    const char* body;
    std::size_t wj, jw, y;  // rows found for each term after the write
  };
  const step steps[] = {
      {"POST", "", R"([{"name":"Wj","phone":"y"},{"name":"x","phone":"jW"}])", 1, 1, 1},
      {"PATCH", "?name=eq.Wj", R"({"name":"wJw"})", 1, 2, 1},
      {"PATCH", "?name=eq.x", R"({"phone":"YWJ"})", 2, 1, 2},
      {"PATCH", "?name=eq.wJw", R"({"phone":null})", 2, 1, 1},
      {"DELETE", "?name=eq.x", nullptr, 1, 1, 0},
      {"PATCH", "?name=eq.wJw", R"({"name":"Y"})", 0, 0, 1},
  };
  for (const auto& st : steps) {
    auto r = call(st.method, std::string("/rest/v1/patients") + st.target, "alice",
                  st.body ? st.body : "");
    ASSERT_LT(r.status, 300) << st.method << st.target << ": " << r.body;
    EXPECT_EQ(found("wj"), st.wj) << st.method << st.target;
    EXPECT_EQ(found("JW"), st.jw) << st.method << st.target;
    EXPECT_EQ(found("y"), st.y) << st.method << st.target;
  }
  raw("INSERT INTO patients_search (patients_search, rank) VALUES ('integrity-check', 1)");
}

// One appointment by id, a day's appointments with their patients, and embeds in both
// directions, nested, renamed, empty, and pointing at rows the rules hide.
TEST_F(ReadPathsTest, embeds_answer_the_same_looked_up_per_read) {
  const std::string asha = patient_id("Asha Patel");
  const std::string ravi = patient_id("Ravi Kumar");
  const std::string emile = patient_id("Émile Zola");
  const std::string first = appointment(asha, "2026-03-15", "09:00");
  appointment(ravi, "2026-03-15", "09:30");
  appointment(asha, "2026-03-15", "10:00");
  appointment(emile, "2026-03-15", "11:00");
  appointment(emile, "2026-03-16", "09:00");
  // Filed under A but naming B's patient: the embedded row is outside alice's reach.
  raw("INSERT INTO appointments (clinic_id, patient_id, date, time, status) VALUES (?, ?, "
      "'2026-03-15', '12:00', 'pending')",
      {clinics_["A"], patient_id("Asha Other Clinic")});
  raw("INSERT INTO treatments (appointment_id, procedure_name, procedure_price) VALUES (?, "
      "'Scaling \"deep\"', 1500.5), (?, 'Filling', 0.30000000000000004)",
      {first, first});

  const std::string cases[] = {
      "select=*&id=eq." + first,
      "select=*,patients(*)&id=eq." + first,
      "select=*,patients(name,phone)&date=eq.2026-03-15&order=time.asc",
      "select=*,patients(*)&date=eq.2026-03-15&order=time.desc&limit=2&offset=1",
      "select=id,who:patients(name),doctors(name),treatments(*)&order=time",
      "select=id,patients(name,appointments(id,treatments(procedure_name)))&date=eq.2026-03-15",
      "select=id,patients(id)&date=eq.2099-01-01",
  };
  for (const auto& q : cases) expect_same("appointments", q);
  expect_same("patients", "select=name,appointments(date,time,doctors(name))&order=name");
  expect_same("patients", "select=name,appointments(*)&name=ilike.*a*&limit=3");
  expect_same("treatments", "select=*,appointments(date,patients(name))");
}

// A day's list in the order each screen asks for it: times in order, nulls where asked, rows
// of one time in the order they were booked, the patient beside each (no doctor: null), and
// nothing of a clinic the caller is not in; alike for the current clinic (the index gives the
// order) and for two clinics (a sort gives it), on both paths.
TEST_F(ReadPathsTest, a_days_list_keeps_its_order_and_its_clinics) {
  const std::string asha = patient_id("Asha Patel");
  const std::string ravi = patient_id("Ravi Kumar");
  auto booked = [&](const std::string& clinic, const std::string& patient, const char* time) {
    return raw(
        "INSERT INTO appointments (clinic_id, patient_id, date, time, status) VALUES (?, ?, "
        "'2026-03-15', ?, 'confirmed') RETURNING id",
        {clinics_[clinic], patient, time ? store::value(std::string(time)) : store::value()});
  };
  std::vector<std::string> a;  // clinic A's, in booking order
  std::map<std::string, std::string> whose;
  const char* const booked_at[] = {"10:00", nullptr, "09:00", "10:00", nullptr, "09:00", "11:00"};
  for (const char* time : booked_at) {
    const bool odd = a.size() % 2 == 1;
    a.push_back(booked("A", odd ? ravi : asha, time));
    whose[a.back()] = odd ? "Ravi Kumar" : "Asha Patel";
  }
  const std::string branch = booked("A1", ravi, "09:30");
  whose[branch] = "Ravi Kumar";
  booked("B", patient_id("Asha Other Clinic"), "09:00");
  appointment(asha, "2026-03-16", "09:00");

  const std::string both = "&clinic_id=in.(" + clinics_["A"] + "," + clinics_["A1"] + ")";
  struct tc {
    std::string query;
    std::vector<std::string> ids;
  } cases[] = {
      {"order=time.asc", {a[2], a[5], a[0], a[3], a[6], a[1], a[4]}},
      {"order=time.asc" + both, {a[2], a[5], branch, a[0], a[3], a[6], a[1], a[4]}},
      {"order=time.asc.nullsfirst" + both, {a[1], a[4], a[2], a[5], branch, a[0], a[3], a[6]}},
      {"order=time.asc&limit=3&offset=1", {a[5], a[0], a[3]}},
      {"order=time.asc&clinic_id=eq." + clinics_["B"], {}},
  };
  for (const auto& c : cases) {
    const std::string query =
        "select=id,time,patients(name),doctors(name)&date=eq.2026-03-15&" + c.query;
    expect_same("appointments", query);
    auto r = call("GET", "/rest/v1/appointments?" + query, "alice");
    ASSERT_EQ(r.status, 200) << r.body;
    std::vector<std::string> ids;
    for (const auto& row : body(r)) {
      ids.push_back(row["id"]);
      EXPECT_EQ(row["patients"], json({{"name", whose[row["id"]]}})) << row;
      EXPECT_TRUE(row["doctors"].is_null()) << "no doctor booked: " << row;
    }
    EXPECT_EQ(ids, c.ids) << c.query;
  }
  // Descending, ties may come either way; the times and the nulls' place may not.
  const std::pair<std::string, std::vector<json>> descending[] = {
      {"order=time.desc" + both,
       {nullptr, nullptr, "11:00", "10:00", "10:00", "09:30", "09:00", "09:00"}},
      {"order=time.desc.nullslast",
       {"11:00", "10:00", "10:00", "09:00", "09:00", nullptr, nullptr}},
  };
  for (const auto& [order, times] : descending) {
    const std::string query = "select=id,time&date=eq.2026-03-15&" + order;
    expect_same("appointments", query);
    std::vector<json> got;
    for (const auto& row : body(call("GET", "/rest/v1/appointments?" + query, "alice")))
      got.push_back(row["time"]);
    EXPECT_EQ(got, times) << order;
  }
}

// SQLite has no statistics to choose between indexes that serve a read alike, and takes the one
// made last: the reads the screens make most must each still find their rows by the index that
// narrows them, never by walking a whole clinic's.
TEST_F(ReadPathsTest, screens_reads_search_by_the_narrowest_index) {
  const std::string day = "date=eq.2026-03-15";
  const std::string by = "INDEX appointments_clinic_id_date_time_idx";
  const std::pair<std::string, std::string> reads[] = {
      {"patient_id=eq." + patient_id("Asha Patel") + "&order=date.desc",
       "INDEX appointments_patient_id_date_idx (patient_id=?)"},
      {day + "&order=time.asc", "COVERING " + by + " (clinic_id=? AND date=?)"},
      {day + "&doctor_id=eq." + doctor_, by + " (clinic_id=? AND date=?)"},
      {"clinic_id=eq." + clinics_["A"] + "&order=date.asc", "COVERING " + by + " (clinic_id=?)"},
      {"id=eq." + doctor_, "INDEX sqlite_autoindex_appointments_1 (id=?)"},
  };
  const rules::scope s = scope_of("alice");
  for (const auto& [query, index] : reads) {
    const auto q = checked("appointments", query);
    ASSERT_TRUE(q) << query;
    auto keys = compile_keys(*q, s);
    ASSERT_TRUE(keys.ok()) << query;
    auto plan = db_->read([&](store::connection& conn) {
      return conn.query("EXPLAIN QUERY PLAN " + keys->sql, keys->params);
    });
    ASSERT_TRUE(plan.ok()) << query;
    std::string details;
    for (const auto& row : plan->data) details += std::get<std::string>(row[3]) + "; ";
    EXPECT_NE(details.find("SEARCH t0 USING " + index), std::string::npos)
        << query << ": " << details;
  }
}

}  // namespace
}  // namespace veltrano::rest::testing
