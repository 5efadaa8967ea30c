/*
 * Compiles REST query strings into SQL text and bound parameters and checks both, then runs some
 * reads to compare their JSON. The fixture parses the string, builds the tree, finds the table,
 * checks the query against the catalog and compiles it under a scope resolved from the database.
 * Several tests look for a fragment of the SQL, so they depend on aliases such as t0 for the main
 * table and t1 for an embedded one. Two others compare two ways to the same result: kept fragments
 * against fresh ones, and rows written in C++ against rows written by SQLite.
 */
#include "rest/sql_compiler.h"

#include <gtest/gtest.h>

#include "rest/query_checker.h"
#include "rest/query_parser.h"
#include "rest/rest_world.h"
#include "rest/table_reader.h"
#include "rules/scope.h"

namespace veltrano::rest::testing {
namespace {

class SqlCompilerTest : public rest_world {
 protected:
  // The claims go straight to resolve_scope, so no token is signed or verified and the last field
  // can be 0. The rights come from the membership rows at the time of the call, so a test that
  // changes those must resolve again.
  rules::scope resolved(const std::string& who) {
    std::optional<auth::claims> c = auth::claims{users_[who], who + "@clinic.test", 0};
    auto s =
        db_->read([&](store::connection& conn) { return rules::resolve_scope(conn, *cat_, c); });
    EXPECT_TRUE(s.ok());
    return *s;
  }
  rules::scope alice() { return resolved("alice"); }

  // Hides the base helper of the same name. The table goes through find_table here, so an unknown
  // one comes back as an error instead of having to exist.
  core::result<checked_query> checked(const std::string& table, const std::string& query) {
    auto params = http::parse_query(query);
    EXPECT_TRUE(params.has_value()) << query;
    auto tree = parse_query_tree(*params);
    if (!tree.ok()) return std::move(tree).err();
    auto t = find_table(*cat_, table);
    if (!t.ok()) return std::move(t).err();
    return check_query(*cat_, **t, *tree);
  }

  core::result<read_statement> compile(const std::string& table, const std::string& query) {
    auto q = checked(table, query);
    if (!q.ok()) return std::move(q).err();
    // Resolves alice's scope anew for each query; tests that compare scopes call compile_read
    // themselves with one they hold.
    return compile_read(*q, alice());
  }
};

// Values compare by type as well as content: for `age=gt.5` the integer 5 is found only if the
// compiler converted it, and a bound text "5" would not match.
bool has_param(const statement& st, const store::value& v) {
  return std::find(st.params.begin(), st.params.end(), v) != st.params.end();
}

// SQLite's LIKE ignores ASCII case by default and GLOB does not, hence ilike compiles to LIKE and
// like to GLOB. Each needs its own escaping: for LIKE, `%` and `_` typed by the user get a
// backslash, while for GLOB, `?` and `[` go into brackets, so `a?[*` becomes `a[?][[]*`.
TEST_F(SqlCompilerTest, binds_every_value_and_quotes_every_name) {
  // In the time case, 10:00 at +05:30 is bound as 04:30 UTC, in one fixed format, so that
  // comparing the stored texts also compares the times.
  struct tc {
    std::string query;
    std::string sql_part;
    store::value param;
  } cases[] = {
      {"name=eq.x", "\"t0\".\"name\" = ?", std::string("x")},
      {"name=neq.x", "\"t0\".\"name\" <> ?", std::string("x")},
      {"age=gt.5", "\"t0\".\"age\" > ?", std::int64_t{5}},
      {"age=gte.5", "\"t0\".\"age\" >= ?", std::int64_t{5}},
      {"age=lt.5", "\"t0\".\"age\" < ?", std::int64_t{5}},
      {"age=lte.5", "\"t0\".\"age\" <= ?", std::int64_t{5}},
      {"name=ilike.*a%25_\\\\*", "\"t0\".\"name\" LIKE ? ESCAPE '\\'",
       std::string("%a\\%\\_\\\\%")},
      {"name=like.a?[*", "\"t0\".\"name\" GLOB ?", std::string("a[?][[]*")},
      // A backslash before `*` or `\` makes it literal; before anything else it is itself.
      {"name=ilike.*a\\*b*", "\"t0\".\"name\" LIKE ? ESCAPE '\\'", std::string("%a*b%")},
      {"name=ilike.a\\\\*", "\"t0\".\"name\" LIKE ? ESCAPE '\\'", std::string("a\\\\%")},
      {"name=ilike.a\\b", "\"t0\".\"name\" LIKE ? ESCAPE '\\'", std::string("a\\\\b")},
      {"name=like.*a\\*b*", "\"t0\".\"name\" GLOB ?", std::string("*a[*]b*")},
      {"name=like.a\\\\*", "\"t0\".\"name\" GLOB ?", std::string("a\\*")},
      {"name=in.(a,\"b,c\")", "\"t0\".\"name\" IN (?, ?)", std::string("b,c")},
      {"name=not.eq.x", "NOT (\"t0\".\"name\" = ?)", std::string("x")},
      {"or=(name.eq.a,phone.eq.b)", "(\"t0\".\"name\" = ? OR \"t0\".\"phone\" = ?)",
       std::string("b")},
      {"registered_at=gte.2024-05-01T10:00:00%2B05:30", "\"t0\".\"registered_at\" >= ?",
       std::string("2024-05-01T04:30:00.000Z")},
      {"limit=10&offset=20", "LIMIT ? OFFSET ?", std::int64_t{20}},
      {"name=eq.x%27%3B%20DROP%20TABLE%20patients%3B--", "\"t0\".\"name\" = ?",
       std::string("x'; DROP TABLE patients;--")},
  };
  for (const auto& c : cases) {
    auto st = compile("patients", c.query);
    ASSERT_TRUE(st.ok()) << c.query << ": " << st.err().message;
    EXPECT_NE(st->sql.find(c.sql_part), std::string::npos) << c.query << "\n" << st->sql;
    EXPECT_TRUE(has_param(*st, c.param)) << c.query;
    // The DROP text of the last case may appear among the parameters but never in the statement.
    EXPECT_EQ(st->sql.find("DROP"), std::string::npos) << c.query;
    // Counting characters works because patterns that contain `?` are bound and stay out of the
    // text. A mismatch would mean a value without a placeholder or the reverse.
    std::size_t marks = std::count(st->sql.begin(), st->sql.end(), '?');
    EXPECT_EQ(marks, st->params.size()) << c.query << "\n" << st->sql;
  }
}

// Rules and select lists are kept per thread by the scope's generation: a read compiles the
// same with them as without, and a caller never gets another's (nor a revoked right's).
TEST_F(SqlCompilerTest, kept_fragments_compile_as_fresh_ones_and_stay_with_their_scope) {
  const std::pair<const char*, const char*> reads[] = {
      {"patients", "select=*&id=eq.00000000-0000-4000-8000-000000000001"},
      {"patients", "select=id,name&name=ilike.*a*&order=created_at.desc&limit=5"},
      {"appointments", "select=*,patients(name,phone)&date=eq.2026-01-01"},
      {"clinic_members", "select=*"},
  };
  // The ASSERT leaves only this lambda, but it does so before the loop could index past the
  // shorter list.
  const auto same = [](const read_statement& a, const read_statement& b) {
    EXPECT_EQ(a.sql, b.sql);
    EXPECT_EQ(a.params, b.params);
    ASSERT_EQ(a.cells.size(), b.cells.size());
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
      EXPECT_EQ(a.cells[i].key, b.cells[i].key);
      EXPECT_EQ(a.cells[i].json, b.cells[i].json);
    }
  };
  rules::scope a = resolved("alice");
  rules::scope c = resolved("carol");
  // Generation 0 serves below as the baseline without kept fragments, so a resolved scope must
  // have another one. Two users must not share a generation either, or one would be given the
  // other's fragments.
  ASSERT_NE(a.generation, 0u);
  ASSERT_NE(a.generation, c.generation);
  for (const auto& [table, query] : reads) {
    SCOPED_TRACE(std::string(table) + "?" + query);
    auto q = checked(table, query);
    ASSERT_TRUE(q.ok()) << q.err().message;
    // Both users compile the same checked query in turn, so a fragment kept for alice and handed
    // to carol would show up in her SQL or parameters.
    for (const rules::scope* s : {&a, &c}) {
      rules::scope fresh = *s;
      fresh.generation = 0;
      auto expected = compile_read(*q, fresh);
      ASSERT_TRUE(expected.ok());
      // The first round may fill the store and the second can read from it; both must equal the
      // fresh result.
      for (int round = 0; round < 2; ++round) {
        auto got = compile_read(*q, *s);
        ASSERT_TRUE(got.ok());
        same(*got, *expected);
      }
    }
  }

  // alice leaves A1: her scope is read afresh, and her reads no longer name it.
  raw("DELETE FROM clinic_members WHERE user_id = ? AND clinic_id = ?",
      {users_["alice"], clinics_["A1"]});
  rules::scope after = resolved("alice");
  EXPECT_NE(after.generation, a.generation);
  auto q = checked("appointments", "select=*&clinic_id=eq." + clinics_["A1"]);
  ASSERT_TRUE(q.ok()) << q.err().message;
  // The old scope object is used after the delete on purpose: it still carries the rights it was
  // resolved with, so the difference between the two statements comes from the scope alone.
  auto before_st = compile_read(*q, a);
  auto after_st = compile_read(*q, after);
  ASSERT_TRUE(before_st.ok() && after_st.ok());
  // Bound by the filter, and by the rule while she may read it.
  const auto times = [&](const statement& st) {
    return std::count(st.params.begin(), st.params.end(), store::value(clinics_["A1"]));
  };
  EXPECT_EQ(times(*before_st), 2);
  EXPECT_EQ(times(*after_st), 1);
}

// SQLite treats nulls as the smallest values, which would put them first in ascending order. The
// compiler therefore spells out the placement: last for ascending and first for descending, unless
// the query says otherwise.
TEST_F(SqlCompilerTest, orders_with_explicit_null_placement) {
  struct tc {
    std::string order, sql;
  } cases[] = {
      {"name", "ORDER BY \"t0\".\"name\" ASC NULLS LAST"},
      {"name.desc", "ORDER BY \"t0\".\"name\" DESC NULLS FIRST"},
      {"name.desc.nullslast,age.nullsfirst",
       "ORDER BY \"t0\".\"name\" DESC NULLS LAST, \"t0\".\"age\" ASC NULLS FIRST"},
  };
  for (const auto& c : cases) {
    auto st = compile("patients", "order=" + c.order);
    ASSERT_TRUE(st.ok()) << st.err().message;
    EXPECT_NE(st->sql.find(c.sql), std::string::npos) << st->sql;
  }
  auto fallback = compile("patients", "");
  ASSERT_TRUE(fallback.ok());
  EXPECT_NE(fallback->sql.find("ORDER BY CASE"), std::string::npos)
      << "without an order the current clinic's rows come first: " << fallback->sql;
}

TEST_F(SqlCompilerTest, converts_types_on_the_way_out_and_embeds_with_rules) {
  auto st = compile("appointments", "select=id,patients(name),treatments(*)");
  ASSERT_TRUE(st.ok()) << st.err().message;
  // An appointment has one patient, so that embed is a single object, while its treatments are
  // gathered into an array.
  EXPECT_NE(st->sql.find("((SELECT json_object('name'"), std::string::npos) << st->sql;
  EXPECT_NE(st->sql.find("json_group_array"), std::string::npos) << st->sql;
  EXPECT_NE(st->sql.find("\"t1\".\"clinic_id\" IN ("), std::string::npos)
      << "the embedded table's rule applies: " << st->sql;

  auto typed = compile("clinic_members", "select=is_current");
  ASSERT_TRUE(typed.ok());
  // The flag is stored as a number; turning it into the text true and marking the cell as JSON
  // lets it be written without quotes.
  EXPECT_NE(typed->sql.find("WHEN 1 THEN 'true'"), std::string::npos) << typed->sql;
  ASSERT_EQ(typed->cells.size(), 1u);
  EXPECT_TRUE(typed->cells[0].json) << "booleans come as JSON text";
  auto js = compile("prescriptions", "select=medications");
  ASSERT_TRUE(js.ok());
  // The column holds JSON as text. Without json() around it, the answer would carry a quoted
  // string in place of the list.
  EXPECT_NE(js->sql.find("json(\"t0\".\"medications\")"), std::string::npos) << js->sql;
}

// Reads build each row's object in C++, written rows' objects are built by SQLite: both must
// give the same bytes for the same rows, whatever the stored values hold.
TEST_F(SqlCompilerTest, reads_write_the_same_json_as_sqlite) {
  // These are characters where two JSON writers easily differ: quotes, backslashes, short escapes,
  // other control characters below 0x20, DEL and a two-byte UTF-8 letter.
  const std::string p = patient("A", "Quote \" back\\slash\n\t\x01\x1f\x7f \xc3\xa9 end", "98");
  const std::string a =
      raw("INSERT INTO appointments (clinic_id, patient_id, date, time, status) VALUES (?, ?, "
          "'2024-05-01', NULL, 'pending') RETURNING id",
          {clinics_["A"], p});
  // 0.1 + 0.2 needs 17 digits to read back exactly and 1e300 needs an exponent. The integer, the
  // text and the null check that output follows the stored value and not just the column's type.
  for (const store::value& price :
       {store::value(1500.5), store::value(0.1 + 0.2), store::value(std::int64_t{3}),
        store::value(1e300), store::value(std::string("abc\"")), store::value()}) {
    raw("INSERT INTO treatments (appointment_id, procedure_name, procedure_price) VALUES (?, ?, "
        "?)",
        {a, std::string("x\r\b\f"), price});
  }
  raw("INSERT INTO prescriptions (clinic_id, patient_id, medications) VALUES (?, ?, "
      "'[ {\"name\" : \"a\\u00e9\",  \"dose\": 1.50} ]')",
      {clinics_["A"], p});
  // With the row above, this covers a null JSON column next to a filled one, and an embedded
  // appointment that exists next to one that does not.
  raw("INSERT INTO prescriptions (clinic_id, patient_id, appointment_id, medications) VALUES "
      "(?, ?, ?, NULL)",
      {clinics_["A"], p, a});

  // Each query selects id, by itself or through `*`, because the comparison below finds the rows
  // again by the ids in the reader's output.
  struct tc {
    std::string table, query;
  } cases[] = {
      {"appointments", "select=*,patients(*),treatments(*)&id=eq." + a},
      {"treatments", "select=*,appointments(date,time,patients(name))&order=created_at"},
      {"prescriptions", "select=*,appointments(id),patients(name)&patient_id=eq." + p},
      {"clinic_members", "select=id,is_current,clinics(name)&order=is_current"},
  };
  const rules::scope s = alice();
  for (const auto& c : cases) {
    auto params = http::parse_query(c.query);
    ASSERT_TRUE(params.has_value()) << c.query;
    auto tree = parse_query_tree(*params);
    ASSERT_TRUE(tree.ok()) << c.query;
    auto q = check_query(*cat_, *cat_->find(c.table), *tree);
    ASSERT_TRUE(q.ok()) << c.query << ": " << q.err().message;
    // Both ways run on the same connection inside one read, with the same checked query and scope,
    // so a difference can only come from how the JSON is built.
    auto both = db_->read(
        [&](store::connection& conn) -> core::result<std::pair<std::string, std::string>> {
          auto read = run_read(conn, *q, s, true, false);
          if (!read.ok()) return read.err();
          // The written-rows path lists rowids in the order given: the reader's order.
          auto ids = conn.query("SELECT json_group_array(t.rowid) FROM json_each(?) AS j JOIN " +
                                    quote_name(c.table) + " AS t ON t.\"id\" = j.value ->> 'id'",
                                {read->body});
          if (!ids.ok()) return ids.err();
          // `ids` holds a single text cell, a JSON array of rowids such as [2,1], which tells the
          // second way which rows to write and in what order.
          auto rep = compile_representation(q->select, s, std::get<std::string>(ids->data[0][0]));
          if (!rep.ok()) return rep.err();
          auto rows = conn.query(rep->sql, rep->params);
          if (!rows.ok()) return rows.err();
          return std::make_pair(read->body, json_array_of_rows(*rows));
        });
    ASSERT_TRUE(both.ok()) << c.query << ": " << both.err().message;
    auto [by_reader, by_sqlite] = *both;
    // An empty array is the two bytes `[]`; without this check, two empty answers would pass as
    // equal.
    EXPECT_GT(by_reader.size(), 2u) << c.query;
    EXPECT_EQ(by_reader, by_sqlite) << c.query;
  }
}

// The column is masked in answers, but filtering or sorting by it would still reveal something of
// its value through which rows come back and in what order. It is therefore refused as a plain
// filter, as an order and inside an `or` group.
TEST_F(SqlCompilerTest, refuses_secret_columns_in_filters_and_order) {
  for (const char* q : {"master_password_hash=eq.x", "order=master_password_hash",
                        "or=(master_password_hash.is.null)"}) {
    auto st = compile("clinic_settings", q);
    ASSERT_FALSE(st.ok()) << q;
    EXPECT_EQ(st.err().code, "42501") << q;
  }
}

TEST_F(SqlCompilerTest, answers_wide_tables_and_masks_secrets) {
  raw("INSERT INTO clinic_settings (clinic_id, clinic_name, master_password_hash) VALUES (?, "
      "'A', 'abc')",
      {clinics_["A"]});
  auto r = call("GET", "/rest/v1/clinic_settings?select=*,clinics(name)", "alice");
  ASSERT_EQ(r.status, 200) << r.body;
  auto rows = body(r);
  ASSERT_EQ(rows.size(), 1u);
  // One key for each catalog column, the masked one included, plus one for the embedded clinic.
  EXPECT_EQ(rows[0].size(), cat_->find("clinic_settings")->columns.size() + 1);
  // The stored 'abc' must not come out: the caller learns only that a value is there.
  EXPECT_EQ(rows[0]["master_password_hash"], "set");
  EXPECT_EQ(rows[0]["clinics"], (json{{"name", "A"}}));
}

}  // namespace
}  // namespace veltrano::rest::testing
