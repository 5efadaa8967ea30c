/*
 * Migrates a fresh database, loads the catalog from it and compares the result with tables of
 * expected facts: column types, foreign keys, unique keys, row rules and column flags. The catalog
 * joins what the database declares with the rules compiled into the program, and loading must fail
 * when the two disagree. Each test loads its own catalog, so a schema change made before load() is
 * seen by it. The expected rows are samples, except for the table count, the number of reachable
 * tables and the set of published tables, which a schema change may require updating.
 */
#include "migrations_dir.h"
#include "catalog/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "catalog/table_rules.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::catalog {
namespace {

class catalog_test : public ::testing::Test {
 protected:
  // Also called by hand, once per case, in the mismatch test. The old database is released before
  // the next one opens, and the growing number gives each a new file: test1.db, then test2.db.
  void SetUp() override {
    // A new file each time, so a case can start again from the migrated schema.
    db_.reset();
    auto opened =
        store::database::open(dir_.path() / ("test" + std::to_string(++opened_) + ".db"), 2);
    ASSERT_TRUE(opened.ok()) << opened.err().message;
    db_ = std::move(opened).value();
    auto migrated = store::run_migrations(*db_, testkit::migrations_dir());
    ASSERT_TRUE(migrated.ok()) << migrated.err().message;
  }

  // Builds the catalog anew from the schema as it stands now, so call it after change_schema, not
  // before.
  core::result<catalog> load() {
    return db_->read([](store::connection& c) { return catalog::load(c); });
  }

  // Alters the database alone and leaves the compiled rules as they were, which is how a test
  // makes the two disagree.
  void change_schema(const std::string& sql) {
    auto r = db_->write([&](store::connection& c) { return c.exec_script(sql); });
    ASSERT_TRUE(r.ok()) << r.err().message;
  }

  // Declared before db_ so that it outlives it: members are destroyed in reverse order, and the
  // database must close before its directory goes.
  testkit::temp_dir dir_;
  int opened_ = 0;
  std::unique_ptr<store::database> db_;
};

TEST_F(catalog_test, loads_every_table_of_the_schema) {
  auto cat = load();
  ASSERT_TRUE(cat.ok()) << cat.err().message;
  EXPECT_EQ(cat->tables().size(), schema_table_rules().size());
  std::size_t reachable = 0;
  for (const auto& t : cat->tables()) {
    // Internal tables are exempt from the id and created_at checks. All other tables must have
    // both, with id as a defaulted uuid and the first unique key.
    if (t.rule.kind != rule_kind::internal) {
      ++reachable;
      ASSERT_NE(t.find("id"), nullptr) << t.name;
      ASSERT_NE(t.find("created_at"), nullptr) << t.name;
      EXPECT_EQ(t.unique_keys.front(), std::vector<std::string>{"id"}) << t.name;
      EXPECT_EQ(t.find("id")->type, col_type::uuid) << t.name;
      EXPECT_TRUE(t.find("id")->has_default) << t.name;
      EXPECT_EQ(t.find("created_at")->type, col_type::timestamptz) << t.name;
    }
    // Compares addresses, not contents: find must point at the element inside tables(), not at a
    // copy.
    EXPECT_EQ(cat->find(t.name), &t);
  }
  // Counts the tables whose rule is not internal. Adding or removing such a table means changing
  // this number.
  EXPECT_EQ(reachable, 50u);
  EXPECT_EQ(cat->find("nope"), nullptr);
}

TEST_F(catalog_test, reads_declared_types_nullability_and_defaults) {
  struct column_case {
    const char* table;
    const char* column;
    col_type type;
    bool not_null;
    bool has_default;
  };
  // The rows cover all four pairings of not_null and has_default: appointments.date is required
  // without a default, status is required with one, dental_chart is optional with one, and time is
  // optional without.
  const column_case cases[] = {
      {"appointments", "date", col_type::date, true, false},
      {"appointments", "time", col_type::time, false, false},
      {"appointments", "status", col_type::text, true, true},
      {"appointments", "duration_minutes", col_type::integer, false, false},
      {"appointments", "checked_in_at", col_type::timestamptz, false, false},
      {"invoices", "total_amount", col_type::numeric, true, true},
      {"case_papers", "dental_chart", col_type::json, false, true},
      {"clinic_members", "is_current", col_type::boolean, true, true},
      {"clinic_settings", "show_gst", col_type::boolean, false, false},
      {"patients", "clinic_id", col_type::uuid, true, false},
      {"schema_migrations", "version", col_type::integer, false, false},
  };
  auto cat = load();
  ASSERT_TRUE(cat.ok()) << cat.err().message;
  for (const auto& tc : cases) {
    const table* t = cat->find(tc.table);
    ASSERT_NE(t, nullptr) << tc.table;
    const column* c = t->find(tc.column);
    ASSERT_NE(c, nullptr) << tc.table << "." << tc.column;
    EXPECT_EQ(c->type, tc.type) << tc.table << "." << tc.column;
    EXPECT_EQ(c->not_null, tc.not_null) << tc.table << "." << tc.column;
    EXPECT_EQ(c->has_default, tc.has_default) << tc.table << "." << tc.column;
  }
}

TEST_F(catalog_test, foreign_keys_are_known_from_both_ends) {
  struct fk_case {
    const char* table;
    const char* column;
    const char* ref_table;
    const char* on_delete;
  };
  // Holds one row per delete action and shape of link. clinics.parent_clinic_id points back at its
  // own table, so clinics must appear in its own referenced_by list.
  const fk_case cases[] = {
      {"appointments", "patient_id", "patients", "CASCADE"},
      {"appointments", "doctor_id", "doctors", "SET NULL"},
      {"prescriptions", "appointment_id", "appointments", "SET NULL"},
      {"invoices", "patient_id", "patients", "CASCADE"},
      {"invoice_items", "invoice_id", "invoices", "CASCADE"},
      {"ledger_entries", "invoice_id", "invoices", "SET NULL"},
      {"consent_links", "template_id", "consent_templates", "SET NULL"},
      {"clinics", "parent_clinic_id", "clinics", "RESTRICT"},
      {"patients", "clinic_id", "clinics", "RESTRICT"},
      {"attendance", "staff_id", "staff", "CASCADE"},
      {"inventory_items", "vendor_id", "vendors", "SET NULL"},
  };
  auto cat = load();
  ASSERT_TRUE(cat.ok()) << cat.err().message;
  for (const auto& tc : cases) {
    const table* t = cat->find(tc.table);
    ASSERT_NE(t, nullptr);
    auto fk = std::find_if(t->fks.begin(), t->fks.end(),
                           [&](const foreign_key& f) { return f.column == tc.column; });
    // Stops the test here because the lines below dereference fk, which is the end iterator when
    // no key starts at that column.
    ASSERT_NE(fk, t->fks.end()) << tc.table << "." << tc.column;
    EXPECT_EQ(fk->ref_table, tc.ref_table);
    EXPECT_EQ(fk->ref_column, "id");
    EXPECT_EQ(fk->on_delete, tc.on_delete) << tc.table << "." << tc.column;
    const table* parent = cat->find(tc.ref_table);
    ASSERT_NE(parent, nullptr);
    // Matches the child table as well as the column, since column names repeat:
    // appointments.patient_id and invoices.patient_id both point at patients, and the name alone
    // would accept either.
    bool incoming = std::any_of(
        parent->referenced_by.begin(), parent->referenced_by.end(),
        [&](const incoming_fk& in) { return in.table == tc.table && in.fk.column == tc.column; });
    EXPECT_TRUE(incoming) << tc.ref_table << " <- " << tc.table << "." << tc.column;
  }
  // inventory_movements.item_id deliberately has no key.
  const table* moves = cat->find("inventory_movements");
  EXPECT_TRUE(std::none_of(moves->fks.begin(), moves->fks.end(),
                           [](const foreign_key& f) { return f.column == "item_id"; }));
}

TEST_F(catalog_test, unique_keys_serve_as_conflict_targets) {
  struct unique_case {
    const char* table;
    std::vector<std::string> key;
  };
  // Column order is part of a key, because vectors compare element by element: staff expects
  // user_id before clinic_id, while clinic_members expects the reverse.
  const unique_case cases[] = {
      {"staff_permissions", {"staff_id", "module"}},
      {"attendance", {"staff_id", "date"}},
      {"notification_preferences", {"clinic_id", "event_key"}},
      {"invoices", {"clinic_id", "invoice_number"}},
      {"clinic_members", {"clinic_id", "user_id"}},
      {"clinic_settings", {"clinic_id"}},
      {"clinics", {"slug"}},
      {"consent_links", {"token"}},
      {"privilege_coupons", {"campaign_id", "code"}},
      {"staff", {"user_id", "clinic_id"}},
      {"storage_objects", {"bucket", "path"}},
  };
  auto cat = load();
  ASSERT_TRUE(cat.ok()) << cat.err().message;
  for (const auto& tc : cases) {
    const auto& keys = cat->find(tc.table)->unique_keys;
    EXPECT_NE(std::find(keys.begin(), keys.end(), tc.key), keys.end()) << tc.table;
  }
  // An expression index is no conflict target.
  for (const auto& key : cat->find("vendors")->unique_keys)
    EXPECT_EQ(key, std::vector<std::string>{"id"});
}

TEST_F(catalog_test, carries_row_rules_and_column_flags) {
  auto cat = load();
  ASSERT_TRUE(cat.ok()) << cat.err().message;
  struct rule_case {
    const char* table;
    rule_kind kind;
    const char* column;
    const char* parent;
  };
  // A parent table is named just for the via rule, whose column leads to that parent:
  // invoice_items goes through invoice_id to invoices. The other kinds leave it empty, and the
  // internal rows leave the column empty too.
  const rule_case rules[] = {
      {"clinics", rule_kind::clinic, "id", ""},
      {"clinic_members", rule_kind::self, "user_id", ""},
      {"patients", rule_kind::root_clinic, "clinic_id", ""},
      {"appointments", rule_kind::clinic, "clinic_id", ""},
      {"invoice_items", rule_kind::via, "invoice_id", "invoices"},
      {"attendance", rule_kind::via, "staff_id", "staff"},
      {"treatments", rule_kind::via, "appointment_id", "appointments"},
      {"generated_reports", rule_kind::service, "clinic_id", ""},
      {"users", rule_kind::internal, "", ""},
      {"public_bookings", rule_kind::internal, "", ""},
  };
  for (const auto& tc : rules) {
    const table* t = cat->find(tc.table);
    EXPECT_EQ(t->rule.kind, tc.kind) << tc.table;
    EXPECT_EQ(t->rule.column, tc.column) << tc.table;
    EXPECT_EQ(t->rule.parent_table, tc.parent) << tc.table;
  }
  const std::set<std::string> published{"appointments", "invoices", "invoice_discounts",
                                        "ledger_entries", "consent_links"};
  // Checks both directions: a table in the set must be published, and a table outside it must not
  // be. Publishing another table means adding it to the set.
  for (const auto& t : cat->tables()) EXPECT_EQ(t.published, published.contains(t.name)) << t.name;

  struct flag_case {
    const char* table;
    const char* column;
    bool server_only, stamped, secret;
  };
  // The flags are independent, so none can be inferred from another. whatsapp_mode is server_only
  // but not secret, while users.password_hash is secret but not server_only.
  const flag_case flags[] = {
      {"verification_codes", "code_hash", true, false, true},
      {"clinic_settings", "master_password_hash", true, false, true},
      {"clinic_settings", "whatsapp_mode", true, false, false},
      {"clinic_settings", "updated_at", false, true, false},
      {"clinic_settings", "clinic_name", false, false, false},
      {"ledger_entries", "clinic_id", false, true, false},
      {"clinics", "created_by", false, true, false},
      {"consent_links", "signed_content", true, false, false},
      {"privilege_coupons", "is_used", true, false, false},
      {"generated_reports", "download_count", false, false, false},
      {"generated_reports", "storage_path", true, false, false},
      {"support_tickets", "submitted_by", false, true, false},
      {"users", "password_hash", false, false, true},
  };
  for (const auto& tc : flags) {
    const column* c = cat->find(tc.table)->find(tc.column);
    ASSERT_NE(c, nullptr) << tc.table << "." << tc.column;
    EXPECT_EQ(c->server_only, tc.server_only) << tc.table << "." << tc.column;
    EXPECT_EQ(c->stamped, tc.stamped) << tc.table << "." << tc.column;
    EXPECT_EQ(c->secret, tc.secret) << tc.table << "." << tc.column;
  }
}

TEST_F(catalog_test, a_mismatch_with_the_database_fails_with_its_name) {
  struct mismatch_case {
    const char* change;
    const char* named;
  };
  // Four ways to disagree: a table without a rule, a rule without its table, a flagged column that
  // is gone, and a new column declared varchar(20), a type name that parse_type_name refuses.
  const mismatch_case cases[] = {
      {"CREATE TABLE \"stray\" (\"id\" uuid PRIMARY KEY)", "stray"},
      {"DROP TABLE \"clinic_feedback\"", "clinic_feedback"},
      {"ALTER TABLE \"verification_codes\" DROP COLUMN \"code_hash\"", "code_hash"},
      {"ALTER TABLE \"doctors\" ADD COLUMN \"nickname\" varchar(20)", "nickname"},
  };
  for (const auto& tc : cases) {
    // Adds the SQL to any failure below, including one raised inside change_schema, which would
    // not otherwise show which case was running.
    SCOPED_TRACE(tc.change);
    // Starts from the migrated schema again. Without this the changes would pile up, and the stray
    // table of the first case could make every later load fail for the wrong reason.
    SetUp();
    change_schema(tc.change);
    auto cat = load();
    ASSERT_FALSE(cat.ok());
    // Looks for the offending name anywhere in the message, so the wording around it may change.
    EXPECT_NE(cat.err().message.find(tc.named), std::string::npos) << cat.err().message;
  }
}

}  // namespace
}  // namespace veltrano::catalog
