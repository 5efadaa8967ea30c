// The schema's own behaviour: defaults, checks, cross-table checks and the delete cascades.
#include <gtest/gtest.h>

#include <regex>

#include "migrations_dir.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::store {
namespace {

// One row of every table that takes part in a cascade, all under one root clinic.
constexpr const char* seed_sql = R"sql(
INSERT INTO "users" ("id", "email", "password_hash") VALUES ('u1', 'a@example.com', 'h');
INSERT INTO "clinics" ("id", "name", "created_by") VALUES ('c1', 'Root', 'u1');
INSERT INTO "clinics" ("id", "name", "parent_clinic_id") VALUES ('c2', 'Branch', 'c1');
INSERT INTO "clinic_members" ("clinic_id", "user_id", "role") VALUES ('c1', 'u1', 'admin');
INSERT INTO "patients" ("id", "clinic_id", "name") VALUES ('p1', 'c1', 'Asha'), ('p2', 'c1', 'Ravi');
INSERT INTO "case_papers" ("id", "clinic_id", "patient_id") VALUES ('cp1', 'c1', 'p1');
INSERT INTO "doctors" ("id", "clinic_id", "name") VALUES ('d1', 'c1', 'Dr. R');
INSERT INTO "appointments" ("id", "clinic_id", "patient_id", "doctor_id", "date")
  VALUES ('a1', 'c1', 'p1', 'd1', '2024-05-01');
INSERT INTO "treatments" ("appointment_id") VALUES ('a1');
INSERT INTO "public_bookings" ("clinic_id", "appointment_id", "phone") VALUES ('c1', 'a1', '9876543210');
INSERT INTO "prescriptions" ("id", "clinic_id", "patient_id", "case_paper_id", "appointment_id", "doctor_id")
  VALUES ('rx1', 'c1', 'p1', 'cp1', 'a1', 'd1');
INSERT INTO "patient_xrays" ("id", "patient_id", "case_paper_id", "file_url") VALUES ('x1', 'p1', 'cp1', 'u');
INSERT INTO "patient_documents" ("patient_id", "file_url") VALUES ('p1', 'u');
INSERT INTO "invoices" ("id", "clinic_id", "patient_id", "appointment_id", "case_paper_id", "invoice_number")
  VALUES ('i1', 'c1', 'p1', 'a1', 'cp1', 'INV-2024-0001');
INSERT INTO "invoice_items" ("invoice_id", "description") VALUES ('i1', 'Scaling');
INSERT INTO "invoice_discounts" ("invoice_id", "amount") VALUES ('i1', 10);
INSERT INTO "invoice_payments" ("invoice_id", "amount") VALUES ('i1', 100);
INSERT INTO "ledger_entries" ("id", "clinic_id", "invoice_id", "amount") VALUES ('l1', 'c1', 'i1', 100);
INSERT INTO "consent_templates" ("id", "clinic_id", "name") VALUES ('t1', 'c1', 'Extraction');
INSERT INTO "consent_links" ("clinic_id", "template_id", "patient_id", "token")
  VALUES ('c1', 't1', 'p1', '0123456789abcdef0123456789abcdef');
INSERT INTO "consent_links" ("id", "clinic_id", "template_id", "token")
  VALUES ('cl2', 'c1', 't1', 'ffffffffffffffffffffffffffffffff');
INSERT INTO "lab_orders" ("id", "clinic_id", "patient_id", "case_paper_id", "lab_name")
  VALUES ('lo1', 'c1', 'p1', 'cp1', 'Lab');
INSERT INTO "inventory_movements" ("id", "clinic_id", "item_name", "change_type", "quantity_delta", "patient_id")
  VALUES ('m1', 'c1', 'Gloves', 'used', -1, 'p1');
INSERT INTO "staff" ("id", "user_id", "clinic_id", "name", "role") VALUES ('s1', 'u1', 'c1', 'Asha', 'admin');
INSERT INTO "staff_permissions" ("staff_id", "clinic_id", "module") VALUES ('s1', 'c1', 'staff');
INSERT INTO "attendance" ("staff_id", "date") VALUES ('s1', '2024-05-01');
INSERT INTO "offer_campaigns" ("id", "clinic_id", "name") VALUES ('oc1', 'c1', 'Diwali');
INSERT INTO "offer_campaign_items" ("campaign_id", "label") VALUES ('oc1', '10% off');
INSERT INTO "privilege_coupons" ("clinic_id", "campaign_id", "code") VALUES ('c1', 'oc1', 'DIWALI-AB123');
INSERT INTO "vendors" ("id", "clinic_id", "name") VALUES ('v1', 'c1', 'Supplies');
INSERT INTO "vendor_transactions" ("clinic_id", "vendor_id", "direction", "amount") VALUES ('c1', 'v1', 'bill', 50);
INSERT INTO "inventory_items" ("id", "clinic_id", "kind", "name", "vendor_id") VALUES ('ii1', 'c1', 'general', 'Gloves', 'v1');
)sql";

// Gives each test the project's migrated schema filled with the seed. The tests refer to seeded
// rows by their fixed ids, such as 'p1' or 'i1', so a change to the seed has to be checked against
// the expectations below.
class schema_test : public ::testing::Test {
 protected:
  // Called by googletest before a test, and again by the cascade test for each of its cases.
  void SetUp() override {
    // A new file each time, so a case can start again from the seed.
    db_.reset();
    // The counter moves before it is used, so the files are test1.db, test2.db and so on. Opening
    // the former file again would keep its rows, and the seed would then collide with its own
    // fixed ids.
    auto opened = database::open(dir_.path() / ("test" + std::to_string(++opened_) + ".db"), 2);
    ASSERT_TRUE(opened.ok()) << opened.err().message;
    db_ = std::move(opened).value();
    // The whole of the project's folder is applied, so the tests see the schema as the last
    // migration leaves it.
    auto migrated = run_migrations(*db_, testkit::migrations_dir());
    ASSERT_TRUE(migrated.ok()) << migrated.err().message;
    auto seeded = db_->write([](connection& c) { return c.exec_script(seed_sql); });
    ASSERT_TRUE(seeded.ok()) << seeded.err().message;
  }

  // Hands back the result unchecked, because many callers expect a refusal and look at its error
  // code. On success the value is the number of rows changed by the statement itself.
  core::result<std::int64_t> exec(const std::string& sql, const std::vector<value>& params = {}) {
    return db_->write([&](connection& c) { return c.execute(sql, params); });
  }

  // Takes the first column of the first row. A failed query is recorded as a test failure with its
  // SQL, and it gives value{}, as does a query without rows.
  value scalar(const std::string& sql) {
    auto r = db_->read([&](connection& c) { return c.query(sql); });
    EXPECT_TRUE(r.ok()) << sql << ": " << r.err().message;
    return r.ok() && !r->data.empty() ? r->data[0][0] : value{};
  }

  // Meant for queries whose first column is an integer, such as count(*): std::get throws when the
  // value holds another type.
  std::int64_t count(const std::string& sql) { return std::get<std::int64_t>(scalar(sql)); }

  testkit::temp_dir dir_;
  int opened_ = 0;
  std::unique_ptr<database> db_;
};

// One delete and the state expected after it. The checks look at whole tables and not at single
// rows, so `removed` suits only tables whose seeded rows all hang on the deleted one. "patients"
// itself cannot be listed for 'p1', as 'p2' stays.
struct cascade_case {
  const char* deleted;                 // the table whose seeded row is deleted
  const char* row_id;                  // that row's id
  std::vector<const char*> removed;    // tables left with no seeded rows
  std::vector<const char*> set_null;   // "table.column" now null on the seeded row
  std::vector<const char*> untouched;  // tables that keep their rows
};

TEST_F(schema_test, deletes_cascade_and_clear_references_as_the_schema_says) {
  // Some effects take more than one step. Deleting patient p1 removes invoice i1, which removes
  // the invoice's items, discounts and payments and clears "invoice_id" on ledger entry l1, while
  // the entry itself stays. Deleting staff row s1 also removes the membership with the same user
  // and clinic, but not the user.
  const std::vector<cascade_case> cases = {
      {"patients",
       "p1",
       {"case_papers", "patient_xrays", "patient_documents", "prescriptions", "invoices",
        "invoice_items", "invoice_discounts", "invoice_payments", "appointments", "treatments",
        "public_bookings", "lab_orders"},
       {"inventory_movements.patient_id", "ledger_entries.invoice_id"},
       {"doctors", "consent_templates"}},
      {"case_papers",
       "cp1",
       {},
       {"prescriptions.case_paper_id", "lab_orders.case_paper_id", "patient_xrays.case_paper_id",
        "invoices.case_paper_id"},
       {"patients"}},
      {"invoices",
       "i1",
       {"invoice_items", "invoice_discounts", "invoice_payments"},
       {"ledger_entries.invoice_id"},
       {"ledger_entries", "patients"}},
      {"appointments",
       "a1",
       {"treatments", "public_bookings"},
       {"prescriptions.appointment_id", "invoices.appointment_id"},
       {"prescriptions", "invoices"}},
      {"doctors",
       "d1",
       {},
       {"appointments.doctor_id", "prescriptions.doctor_id"},
       {"appointments"}},
      {"staff", "s1", {"staff_permissions", "attendance", "clinic_members"}, {}, {"users"}},
      {"offer_campaigns", "oc1", {"offer_campaign_items", "privilege_coupons"}, {}, {}},
      {"vendors",
       "v1",
       {"vendor_transactions"},
       {"inventory_items.vendor_id"},
       {"inventory_items"}},
      {"consent_templates", "t1", {}, {"consent_links.template_id"}, {"consent_links"}},
  };
  for (const auto& tc : cases) {
    // Adds the table's name to any failure reported in this pass of the loop, including those from
    // SetUp.
    SCOPED_TRACE(tc.deleted);
    // A delete spoils the seed for the next case, so each gets a new database. Googletest has
    // already called SetUp once, so the first case runs on test2.db.
    SetUp();
    // A table name cannot be a bound parameter, so it is joined into the text; the id is bound.
    auto r = exec("DELETE FROM \"" + std::string(tc.deleted) + "\" WHERE \"id\" = ?",
                  {std::string(tc.row_id)});
    ASSERT_TRUE(r.ok()) << r.err().message;
    // Rows taken by the cascade are not counted: deleting p1 gives 1 although twelve other tables
    // lose rows.
    EXPECT_EQ(r.value(), 1);
    for (const char* t : tc.removed)
      EXPECT_EQ(count("SELECT count(*) FROM \"" + std::string(t) + "\""), 0) << t;
    // Catches a cascade that reaches too far, such as an appointment deleted along with its doctor
    // instead of having "doctor_id" cleared.
    for (const char* t : tc.untouched)
      EXPECT_GT(count("SELECT count(*) FROM \"" + std::string(t) + "\""), 0) << t;
    for (std::string ref : tc.set_null) {
      // Splits at the dot: in "invoices.case_paper_id" it is at 8, so the table is the first 8
      // characters and the column starts at 9.
      auto dot = ref.find('.');
      auto sql = "SELECT count(*) FROM \"" + ref.substr(0, dot) + "\" WHERE \"" +
                 ref.substr(dot + 1) + "\" IS NOT NULL";
      // A table with no rows would give 0 too. Naming the table in `untouched` as well shows that
      // its row outlived the reference, as the "invoices" case does for "ledger_entries".
      EXPECT_EQ(count(sql), 0) << ref;
    }
  }
}

// Clinic c1 has a branch, patients and more under it, and user u1 is named by a clinic, a
// membership and a staff row. These references block the delete instead of following it.
TEST_F(schema_test, clinics_and_users_with_dependants_cannot_be_deleted) {
  for (const char* sql : {"DELETE FROM \"clinics\" WHERE \"id\" = 'c1'",
                          "DELETE FROM \"users\" WHERE \"id\" = 'u1'"}) {
    auto r = exec(sql);
    ASSERT_FALSE(r.ok()) << sql;
    // The SQLSTATE for a foreign key violation. The failed delete changes nothing, so the second
    // statement meets the same rows.
    EXPECT_EQ(r.err().code, "23503") << sql;
  }
}

TEST_F(schema_test, defaults_fill_ids_timestamps_and_flags) {
  // Names just the three columns it has to, so the rest come from defaults. The seeded membership
  // is in c1, so this one in c2 does not repeat its clinic and user.
  auto r = exec(
      "INSERT INTO \"clinic_members\" (\"clinic_id\", \"user_id\", \"role\") VALUES "
      "('c2', 'u1', 'receptionist')");
  ASSERT_TRUE(r.ok()) << r.err().message;
  auto id = std::get<std::string>(
      scalar("SELECT \"id\" FROM \"clinic_members\" WHERE \"clinic_id\" = 'c2'"));
  // The form of a random (version 4) UUID in lower case: the third group starts with the version,
  // 4, and the fourth with one of 8, 9, a or b for the variant.
  EXPECT_TRUE(std::regex_match(
      id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << id;
  auto created = std::get<std::string>(
      scalar("SELECT \"created_at\" FROM \"clinic_members\" WHERE \"clinic_id\" = 'c2'"));
  // UTC with exactly three digits of milliseconds. The fixed width is what lets stamps be compared
  // and sorted as text.
  EXPECT_TRUE(
      std::regex_match(created, std::regex("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z")))
      << created;
  EXPECT_EQ(scalar("SELECT \"is_current\" FROM \"clinic_members\" WHERE \"clinic_id\" = 'c2'"),
            value(std::int64_t{1}));
  // Flags are stored as integers, so the expected value is an int64 1 and not a bool. The seed
  // leaves this column out, as it does the two of "case_papers" read next.
  EXPECT_EQ(scalar("SELECT \"is_active\" FROM \"staff\""), value(std::int64_t{1}));
  EXPECT_EQ(scalar("SELECT \"next_visit\" FROM \"case_papers\""),
            value(std::string("Not specified")));
  EXPECT_EQ(scalar("SELECT \"dental_chart\" FROM \"case_papers\""), value(std::string("{}")));
  // A comparison of texts, which follows time as long as both stamps have the same form.
  EXPECT_GT(std::get<std::string>(scalar("SELECT \"expires_at\" FROM \"consent_links\" LIMIT 1")),
            std::get<std::string>(scalar("SELECT \"created_at\" FROM \"consent_links\" LIMIT 1")));
}

TEST_F(schema_test, checked_rules_refuse_bad_rows_with_23514) {
  const char* cases[] = {
      "INSERT INTO \"clinic_members\" (\"clinic_id\", \"user_id\", \"role\") VALUES ('c2', 'u1', "
      "'owner')",
      "INSERT INTO \"clinic_members\" (\"clinic_id\", \"user_id\", \"role\", \"is_current\") "
      "VALUES ('c2', 'u1', 'admin', 2)",
      "INSERT INTO \"clinics\" (\"name\", \"parent_clinic_id\") VALUES ('Sub-branch', 'c2')",
      "UPDATE \"clinics\" SET \"parent_clinic_id\" = 'c2' WHERE \"id\" = 'c1'",
      "INSERT INTO \"invoice_payments\" (\"invoice_id\", \"amount\") VALUES ('i1', 0)",
      "INSERT INTO \"vendor_transactions\" (\"clinic_id\", \"vendor_id\", \"direction\", "
      "\"amount\") VALUES ('c1', 'v1', 'refund', 5)",
      "INSERT INTO \"petty_cash_entries\" (\"clinic_id\", \"kind\", \"what_for\", \"direction\", "
      "\"amount\", \"entry_date\") VALUES ('c1', 'spend', 'tea', 'out', -1, '2024-05-01')",
      "INSERT INTO \"consent_links\" (\"clinic_id\", \"token\") VALUES ('c1', "
      "'0123456789ABCDEF0123456789ABCDEF')",
      "INSERT INTO \"consent_links\" (\"clinic_id\", \"token\") VALUES ('c1', 'abc')",
      "INSERT INTO \"clinic_settings\" (\"clinic_id\", \"chairs\") VALUES ('c1', 0)",
      "INSERT INTO \"clinic_settings\" (\"clinic_id\", \"google_review_link\") VALUES ('c1', "
      "'g.page/x')",
      "INSERT INTO \"clinic_settings\" (\"clinic_id\", \"google_review_link\") VALUES ('c1', "
      "'https://g.page/a b')",
      "INSERT INTO \"clinic_settings\" (\"clinic_id\", \"google_review_link\") VALUES ('c1', "
      "'HTTPS://')",
      "INSERT INTO \"clinic_settings\" (\"clinic_id\", \"google_review_link\") VALUES ('c1', "
      "'Https:/g.page')",
      "UPDATE \"staff\" SET \"role\" = 'owner'",
      "UPDATE \"staff\" SET \"monthly_salary\" = -5",
      "UPDATE \"staff\" SET \"salary_pay_day\" = 32",
      "INSERT INTO \"staff_permissions\" (\"staff_id\", \"clinic_id\", \"module\") VALUES ('s1', "
      "'c1', 'billing')",
      "INSERT INTO \"staff_permissions\" (\"staff_id\", \"clinic_id\", \"module\") VALUES ('s1', "
      "'c2', 'finance')",
      "INSERT INTO \"privilege_coupons\" (\"clinic_id\", \"campaign_id\", \"code\") VALUES ('c2', "
      "'oc1', 'DIWALI-ZZ999')",
      "UPDATE \"inventory_items\" SET \"quantity\" = -1",
      "INSERT INTO \"clinic_feedback\" (\"clinic_id\", \"rating\") VALUES ('c1', 6)",
      "INSERT INTO \"lab_orders\" (\"clinic_id\", \"patient_id\", \"case_paper_id\", "
      "\"lab_name\") VALUES ('c1', 'p2', 'cp1', 'Lab')",
      "UPDATE \"lab_orders\" SET \"patient_id\" = 'p2' WHERE \"id\" = 'lo1'",
  };
  for (const char* sql : cases) {
    auto r = exec(sql);
    ASSERT_FALSE(r.ok()) << sql;
    // The SQLSTATE for a check violation. Comparing the code tells the intended refusal from
    // another one, such as a missing parent row or a mistake in the statement.
    EXPECT_EQ(r.err().code, "23514") << sql << ": " << r.err().message;
  }
  // Neighbours of the refused rows, to show that the rules are not too strict: a lab order for p2
  // without a case paper, the scheme of a link in mixed case, a permission in the staff member's
  // own clinic. Order matters for the settings: the two inserts create the rows for c1 and c2, and
  // the updates after them would succeed without testing anything if they matched no row.
  const char* allowed[] = {
      "INSERT INTO \"lab_orders\" (\"clinic_id\", \"patient_id\", \"case_paper_id\", "
      "\"lab_name\") VALUES ('c1', 'p2', NULL, 'Lab')",
      "INSERT INTO \"clinic_settings\" (\"clinic_id\", \"google_review_link\") VALUES ('c1', "
      "'https://g.page/r/abc')",
      "INSERT INTO \"clinic_settings\" (\"clinic_id\", \"google_review_link\") VALUES ('c2', NULL)",
      "UPDATE \"clinic_settings\" SET \"google_review_link\" = 'HTTPS://g.page/r/abc' WHERE "
      "\"clinic_id\" = 'c1'",
      "UPDATE \"clinic_settings\" SET \"google_review_link\" = 'Http://g.page/r/abc' WHERE "
      "\"clinic_id\" = 'c2'",
      "INSERT INTO \"staff_permissions\" (\"staff_id\", \"clinic_id\", \"module\") VALUES ('s1', "
      "'c1', 'finance')",
  };
  for (const char* sql : allowed) {
    auto r = exec(sql);
    EXPECT_TRUE(r.ok()) << sql << ": " << r.err().message;
  }
}

TEST_F(schema_test, unique_keys_answer_23505) {
  // The key can be narrower than the row or looser than the text: the e-mail differs from the
  // seeded one just in case, and the membership has another role but the same clinic and user.
  const char* cases[] = {
      "INSERT INTO \"users\" (\"email\", \"password_hash\") VALUES ('A@Example.com', 'h')",
      "INSERT INTO \"invoices\" (\"clinic_id\", \"patient_id\", \"invoice_number\") VALUES ('c1', "
      "'p1', 'INV-2024-0001')",
      "INSERT INTO \"clinic_members\" (\"clinic_id\", \"user_id\", \"role\") VALUES ('c1', 'u1', "
      "'doctor')",
      "INSERT INTO \"attendance\" (\"staff_id\", \"date\") VALUES ('s1', '2024-05-01')",
      "INSERT INTO \"privilege_coupons\" (\"clinic_id\", \"campaign_id\", \"code\") VALUES ('c1', "
      "'oc1', 'DIWALI-AB123')",
      "INSERT INTO \"case_papers\" (\"clinic_id\", \"patient_id\", \"visit_number\") VALUES ('c1', "
      "'p1', 1)",
  };
  // Seeded paper cp1 is given no visit number, so number 1 is still free for p1. This insert takes
  // it, and the last statement of `cases` has something to collide with; it has to come before the
  // loop.
  auto first_visit = exec(
      "INSERT INTO \"case_papers\" (\"clinic_id\", \"patient_id\", \"visit_number\") VALUES ('c1', "
      "'p1', 1)");
  ASSERT_TRUE(first_visit.ok()) << first_visit.err().message;
  for (const char* sql : cases) {
    auto r = exec(sql);
    ASSERT_FALSE(r.ok()) << sql;
    // The SQLSTATE for a unique violation. A refused insert stores nothing, so the statements do
    // not depend on one another.
    EXPECT_EQ(r.err().code, "23505") << sql << ": " << r.err().message;
  }
  // The same invoice number in another clinic is fine.
  auto other = exec(
      "INSERT INTO \"invoices\" (\"clinic_id\", \"patient_id\", \"invoice_number\") VALUES ('c2', "
      "'p1', 'INV-2024-0001')");
  EXPECT_TRUE(other.ok()) << other.err().message;
}

}  // namespace
}  // namespace veltrano::store
