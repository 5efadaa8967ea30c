/*
 * Runs migration folders against a temporary database and judges run_migrations by what it leaves
 * there: the names recorded in "schema_migrations", the tables and the rows. The fixture opens the
 * database, writes files and reads back through select() and applied(). A test passes
 * run_migrations the project's own folder or one it builds in dir_. Where a migration must meet
 * existing data, the test holds files back, runs the rest, seeds rows, adds the held files and
 * runs the same folder again, which works because a run takes up just the files not yet recorded.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "migrations_dir.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::store {
namespace {

class migrations_test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = database::open(dir_.path() / "test.db", 2);
    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on with a null
    // db_.
    ASSERT_TRUE(opened.ok()) << opened.err().message;
    db_ = std::move(opened).value();
  }

  // Replaces the text of a file that is already there, which is how a test mends a broken
  // migration. The stream is a temporary, so the text is flushed and the file closed before the
  // caller's next statement runs the folder.
  void write_file(const std::filesystem::path& folder, const std::string& name,
                  const std::string& text) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name) << text;
  }

  // A failed query is recorded as a test failure and answered with empty rows, since a fatal
  // assertion cannot be used in a function that returns a value. Callers that need a row use at(),
  // which throws on empty rows instead of reading past the end.
  rows select(const std::string& sql) {
    auto r = db_->read([&](connection& c) { return c.query(sql); });
    EXPECT_TRUE(r.ok()) << r.err().message;
    return r.ok() ? r.value() : rows{};
  }

  // The names come in order of version, not in the order in which they were applied: a file added
  // late with a low number is listed at its number's place.
  std::vector<std::string> applied() {
    std::vector<std::string> names;
    for (const auto& row :
         select("SELECT \"name\" FROM \"schema_migrations\" ORDER BY \"version\"").data)
      names.push_back(std::get<std::string>(row[0]));
    return names;
  }

  // Declared before db_ and so destroyed after it: the database object is gone by the time the
  // folder object's destructor runs.
  testkit::temp_dir dir_;
  std::unique_ptr<database> db_;
};

TEST_F(migrations_test, project_migrations_apply_once_to_an_empty_database) {
  auto first = run_migrations(*db_, testkit::migrations_dir());
  ASSERT_TRUE(first.ok()) << first.err().message;
  auto names = applied();
  // front() on an empty vector is undefined, so an empty list has to end the test here.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "001_identity.sql");
  auto tables = select("SELECT count(*) FROM sqlite_master WHERE \"type\" = 'table'");

  auto second = run_migrations(*db_, testkit::migrations_dir());
  ASSERT_TRUE(second.ok()) << second.err().message;
  EXPECT_EQ(applied(), names);
  // The names alone would not show a table made by a repeated script, so the number of tables is
  // compared as well.
  EXPECT_EQ(select("SELECT count(*) FROM sqlite_master WHERE \"type\" = 'table'").data,
            tables.data);
  auto stamp = select("SELECT \"applied_at\" FROM \"schema_migrations\" LIMIT 1");
  // The 24 characters are 10 for the date, 1 for the T, 12 for the time with milliseconds and 1
  // for the Z.
  EXPECT_EQ(std::get<std::string>(stamp.data.at(0).at(0)).size(), 24u);  // ...THH:MM:SS.mmmZ
}

TEST_F(migrations_test, visits_numbered_twice_move_past_the_patients_highest_number) {
  // The project's migrations before visit numbers became unique, then visits numbered twice.
  auto folder = dir_.path() / "before";
  std::filesystem::create_directories(folder);
  const std::string rule = "019_case_paper_visit_numbers.sql";
  // Just the one file is held back. Files numbered after it are copied too, so the second run has
  // to apply a number lower than some already recorded.
  for (const auto& entry : std::filesystem::directory_iterator(testkit::migrations_dir())) {
    if (entry.path().filename() != rule)
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
  ASSERT_TRUE(run_migrations(*db_, folder).ok());
  // These rows can be stored only while the held-back file has not run. Patient p1 gets the
  // numbers 1, 2, 2, 3, 3 and patient p2 gets 1, 1 and two nulls, with a2b inserted before a2a
  // although it was created five seconds later.
  auto seeded = db_->write([](connection& c) {
    return c.exec_script(R"sql(
INSERT INTO "users" ("id", "email", "password_hash") VALUES ('u1', 'a@example.com', 'h');
INSERT INTO "clinics" ("id", "name", "created_by") VALUES ('c1', 'Root', 'u1');
INSERT INTO "patients" ("id", "clinic_id", "name") VALUES ('p1', 'c1', 'Asha'), ('p2', 'c1', 'Ravi');
INSERT INTO "case_papers" ("id", "clinic_id", "patient_id", "visit_number", "created_at") VALUES
  ('a1', 'c1', 'p1', 1, '2024-01-01T10:00:00.000Z'),
  ('a2b', 'c1', 'p1', 2, '2024-02-01T10:00:05.000Z'),
  ('a2a', 'c1', 'p1', 2, '2024-02-01T10:00:00.000Z'),
  ('a3', 'c1', 'p1', 3, '2024-03-01T10:00:00.000Z'),
  ('a3b', 'c1', 'p1', 3, '2024-03-01T10:00:01.000Z'),
  ('b1', 'c1', 'p2', 1, '2024-01-01T10:00:00.000Z'),
  ('b1b', 'c1', 'p2', 1, '2024-01-01T10:00:00.000Z'),
  ('n1', 'c1', 'p2', NULL, '2024-01-01T10:00:00.000Z'),
  ('n2', 'c1', 'p2', NULL, '2024-01-01T10:00:00.000Z');
)sql");
  });
  ASSERT_TRUE(seeded.ok()) << seeded.err().message;
  std::filesystem::copy_file(std::filesystem::path(testkit::migrations_dir()) / rule,
                             folder / rule);

  auto r = run_migrations(*db_, folder);
  ASSERT_TRUE(r.ok()) << r.err().message;
  std::vector<std::string> numbered;
  // coalesce turns a null number into '-', because joining a null with || would make the whole
  // text null and std::get<std::string> would throw.
  for (const auto& row : select("SELECT \"id\" || ':' || coalesce(\"visit_number\", '-') FROM "
                                "\"case_papers\" ORDER BY \"id\"")
                             .data)
    numbered.push_back(std::get<std::string>(row[0]));
  // For p1 the highest number is 3. The earlier paper of each pair keeps its number, so a2b moves
  // to 4 and a3b to 5. For p2 the highest is 1, so b1 keeps it and b1b, created at the same
  // moment, moves to 2. Null numbers may repeat and stay null.
  EXPECT_EQ(numbered, (std::vector<std::string>{"a1:1", "a2a:2", "a2b:4", "a3:3", "a3b:5", "b1:1",
                                                "b1b:2", "n1:-", "n2:-"}));
}

// Files stored before the clinics' storage totals were kept count from the start.
TEST_F(migrations_test, clinic_storage_totals_start_from_the_files_already_stored) {
  auto folder = dir_.path() / "before";
  std::filesystem::create_directories(folder);
  const std::string totals = "029_storage_clinic_totals.sql";
  // The migrations before the totals, then the totals and those after them.
  const auto copy_migrations = [&](bool before) {
    // Names compare as text, which follows the numbers because the prefixes are padded to one
    // width: "028" sorts before "029". The totals file is not less than itself, so it belongs to
    // the second half. The two calls copy disjoint halves, and copy_file would throw on a name
    // already in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(testkit::migrations_dir()))
      if ((entry.path().filename().string() < totals) == before)
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  };
  copy_migrations(true);
  ASSERT_TRUE(run_migrations(*db_, folder).ok());
  auto seeded = db_->write([](connection& c) {
    return c.exec_script(R"sql(
INSERT INTO "clinics" ("id", "name") VALUES ('c1', 'One'), ('c2', 'Two');
INSERT INTO "storage_objects" ("bucket", "path", "content_type", "size_bytes", "owner_clinic_id")
VALUES ('xrays', 'a.png', 'image/png', 700, 'c1'), ('xrays', 'b.png', 'image/png', 300, 'c1'),
  ('reports', 'c2/r.csv', 'text/csv', 50, 'c2'), ('avatars', 'x.png', 'image/png', 9, NULL);
)sql");
  });
  ASSERT_TRUE(seeded.ok()) << seeded.err().message;
  copy_migrations(false);
  ASSERT_TRUE(run_migrations(*db_, folder).ok());
  const auto listed = [&] {
    std::vector<std::string> out;
    for (const auto& row : select("SELECT \"clinic_id\" || ':' || \"bytes\" FROM "
                                  "\"storage_clinic_totals\" ORDER BY 1")
                               .data)
      out.push_back(std::get<std::string>(row[0]));
    return out;
  };
  // c1 owns 700 + 300 bytes and c2 owns 50. The 9 bytes of the avatar have no owner and count for
  // no clinic.
  EXPECT_EQ(listed(), (std::vector<std::string>{"c1:1000", "c2:50"}));
  // From then on the triggers keep them: a replacement, a move to another clinic, a removal.
  auto changed = db_->write([](connection& c) {
    return c.exec_script(R"sql(
UPDATE "storage_objects" SET "size_bytes" = 200 WHERE "path" = 'a.png';
UPDATE "storage_objects" SET "owner_clinic_id" = 'c2' WHERE "path" = 'b.png';
DELETE FROM "storage_objects" WHERE "path" = 'c2/r.csv';
UPDATE "storage_objects" SET "owner_clinic_id" = 'c1' WHERE "path" = 'x.png';
)sql");
  });
  ASSERT_TRUE(changed.ok()) << changed.err().message;
  // Traced for c1: 1000, then 500 as a.png shrinks from 700 to 200, then 200 as b.png leaves, then
  // 209 as x.png gains an owner. For c2: 50, then 350 with b.png, then 300 once r.csv is deleted.
  EXPECT_EQ(listed(), (std::vector<std::string>{"c1:209", "c2:300"}));
}

// A program on an older SQLite parses every statement of the schema as it opens the file, and
// one it cannot parse leaves the whole database unreadable to it. The migrated schema, read as
// such a program reads it (its own connection, sqlite_master), holds no syntax newer than the
// oldest version README names (3.8.2: partial indexes and FTS5's shadow tables need it).
TEST_F(migrations_test, the_migrated_schema_holds_no_syntax_newer_than_readme_names) {
  ASSERT_TRUE(run_migrations(*db_, testkit::migrations_dir()).ok());
  sqlite3* other = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2((dir_.path() / "test.db").c_str(), &other, SQLITE_OPEN_READONLY, nullptr),
      SQLITE_OK);
  // Markers are in upper case with single blanks, the form each statement is brought to below. The
  // leading blank keeps a marker such as " IIF(" from matching the tail of a longer name. "->"
  // finds "->>" as well.
  const struct {
    const char* syntax;
    const char* since;
  } newer[] = {
      {"ON CONFLICT (", "3.24 (upsert)"},
      {" DO UPDATE ", "3.24 (upsert)"},
      {" DO NOTHING", "3.24 (upsert)"},
      {" OVER (", "3.25 (window functions)"},
      {" FILTER (", "3.30"},
      {" NULLS FIRST", "3.30"},
      {" NULLS LAST", "3.30"},
      {" GENERATED ALWAYS ", "3.31"},
      {" IIF(", "3.32"},
      {" RETURNING ", "3.35"},
      {" MATERIALIZED ", "3.35"},
      {") STRICT", "3.37"},
      {"->", "3.38"},
      {" UNIXEPOCH(", "3.38"},
      {" DISTINCT FROM ", "3.39"},
  };
  sqlite3_stmt* schema = nullptr;
  // Indexes that SQLite makes by itself, for a primary key or a unique constraint, have a null
  // sql. Without the filter a null pointer would reach the std::string built from that column.
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL",
                               -1, &schema, nullptr),
            SQLITE_OK);
  int statements = 0;
  while (sqlite3_step(schema) == SQLITE_ROW) {
    ++statements;
    // Copied at once, as the pointer from sqlite3_column_text holds only until the next step or
    // finalize.
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(schema, 0));
    std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(schema, 1));
    // One space for every run of blanks, upper case: the markers' own form.
    std::string plain;
    for (char c : sql) {
      const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
      // Drops a blank that follows a blank: "on\n  conflict (id)" becomes "ON CONFLICT (ID)" and
      // would be found. The casts to unsigned char matter because isspace and toupper are
      // undefined for negative values.
      if (blank && !plain.empty() && plain.back() == ' ') continue;
      plain += blank ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const auto& n : newer)
      EXPECT_EQ(plain.find(n.syntax), std::string::npos)
          << name << " uses " << n.syntax << ", which SQLite parses only from " << n.since;
  }
  // The statement goes first, since sqlite3_close refuses to close a connection that still has
  // one.
  sqlite3_finalize(schema);
  sqlite3_close(other);
  // With no rows read the loop would have checked nothing and passed, so a large schema has to
  // have been seen.
  EXPECT_GT(statements, 100);
}

TEST_F(migrations_test, files_run_in_version_order_and_others_are_ignored) {
  auto folder = dir_.path() / "m";
  // As text "010" sorts before "2"; as numbers 2 comes before 10, and the expected list follows
  // the numbers.
  write_file(folder, "010_second.sql", "CREATE TABLE \"b\" (\"x\" integer REFERENCES \"a\");");
  write_file(folder, "2_first.sql", "CREATE TABLE \"a\" (\"id\" integer PRIMARY KEY);");
  // Neither this nor notes.sql holds valid SQL, so the run would fail if it tried to execute one
  // of them.
  write_file(folder, "README.md", "not a migration");
  write_file(folder, "notes.sql", "not a migration either");
  auto r = run_migrations(*db_, folder);
  ASSERT_TRUE(r.ok()) << r.err().message;
  EXPECT_EQ(applied(), (std::vector<std::string>{"2_first.sql", "010_second.sql"}));
}

TEST_F(migrations_test, a_broken_migration_stops_with_its_name_and_changes_nothing) {
  auto folder = dir_.path() / "m";
  write_file(folder, "001_good.sql", "CREATE TABLE \"a\" (\"id\" integer PRIMARY KEY);");
  // The first two statements are valid and the third is not, so the file fails after it has made a
  // table and a row. Both have to be undone for the checks below to hold.
  write_file(folder, "002_broken.sql",
             "CREATE TABLE \"b\" (\"id\" integer PRIMARY KEY);\n"
             "INSERT INTO \"a\" (\"id\") VALUES (1);\n"
             "CREATE TABLEX \"c\" (\"id\" integer);");
  write_file(folder, "003_later.sql", "CREATE TABLE \"d\" (\"id\" integer PRIMARY KEY);");
  auto r = run_migrations(*db_, folder);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.err().message.find("002_broken.sql"), std::string::npos) << r.err().message;
  EXPECT_NE(r.err().message.find("syntax error"), std::string::npos) << r.err().message;
  // The good file before the failure stays applied, and the one after it is not attempted.
  EXPECT_EQ(applied(), (std::vector<std::string>{"001_good.sql"}));
  auto left = select(
      "SELECT \"name\" FROM sqlite_master WHERE \"type\" = 'table' AND \"name\" IN ('b', 'd')");
  EXPECT_TRUE(left.data.empty());
  EXPECT_EQ(select("SELECT count(*) FROM \"a\"").data.at(0).at(0), value(std::int64_t{0}));

  // Once fixed, the run resumes where it stopped.
  write_file(folder, "002_broken.sql", "CREATE TABLE \"b\" (\"id\" integer PRIMARY KEY);");
  auto again = run_migrations(*db_, folder);
  ASSERT_TRUE(again.ok()) << again.err().message;
  // 001_good.sql cannot have run twice: its CREATE TABLE would fail, as "a" already exists.
  EXPECT_EQ(applied(),
            (std::vector<std::string>{"001_good.sql", "002_broken.sql", "003_later.sql"}));
}

// Two conflicts are covered: two files in the folder with one number, and a file whose number is
// recorded under another name.
TEST_F(migrations_test, conflicting_versions_are_refused) {
  auto folder = dir_.path() / "m";
  write_file(folder, "001_one.sql", "CREATE TABLE \"a\" (\"id\" integer);");
  write_file(folder, "001_two.sql", "CREATE TABLE \"b\" (\"id\" integer);");
  auto dup = run_migrations(*db_, folder);
  ASSERT_FALSE(dup.ok());
  EXPECT_NE(dup.err().message.find("001_two.sql"), std::string::npos) << dup.err().message;

  std::filesystem::remove(folder / "001_two.sql");
  // Passing here also shows that the refused run left nothing behind that blocks number 001.
  ASSERT_TRUE(run_migrations(*db_, folder).ok());
  // Number and text stay the same, so the name alone is what the next run objects to.
  std::filesystem::rename(folder / "001_one.sql", folder / "001_renamed.sql");
  auto renamed = run_migrations(*db_, folder);
  ASSERT_FALSE(renamed.ok());
  EXPECT_NE(renamed.err().message.find("001_renamed.sql"), std::string::npos)
      << renamed.err().message;
}

TEST_F(migrations_test, a_missing_folder_is_an_error) {
  auto r = run_migrations(*db_, dir_.path() / "absent");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.err().message.find("absent"), std::string::npos);
}

}  // namespace
}  // namespace veltrano::store
