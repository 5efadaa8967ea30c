/*
 * Drives inserts, updates and deletes as named users of a small world of clinics and compares the
 * outcome with the expected code, "ok" or an SQLSTATE such as 42501. Rows that a test needs
 * beforehand are stored with raw_insert, and raw_get reads back what was really stored, side
 * effects included. A scope reflects memberships and rights at the moment scope_of is called, so a
 * test takes a new one after changing them. Many steps build on rows left by earlier ones, so
 * their order within a test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "rules/row_rules.h"
#include "rules/rules_world.h"
#include "rules/server_time.h"

namespace veltrano::rules::testing {
namespace {

// A failed call and a successful one that matched no row both count as 0, so expecting 1 demands
// success and exactly one affected row at once.
template <class T>
std::size_t rows_of(const core::result<std::vector<T>>& r) {
  return r.ok() ? r->size() : 0;
}

// The privilege rules of clinics, memberships, staff, permissions, settings and attendance,
// each with an allowed and a refused case.
class PrivilegeTest : public rules_world {
 protected:
  // Stores a staff row tied to the user's login and returns its id. The user_id is what makes the
  // row count as that person's own in the staff, permission and attendance tests.
  std::string staff_row(const std::string& who, const std::string& where, const std::string& role) {
    return raw_insert(
        "staff",
        {{"user_id", user(who)}, {"clinic_id", clinic(where)}, {"name", who}, {"role", role}});
  }
};

TEST_F(PrivilegeTest, ClinicsRootsByAnyoneBranchesByParentAdminsOnly) {
  // erin has no membership at all, yet may start a practice; created_by is hers whatever she sends.
  auto root =
      insert_as(scope_of("erin"), "clinics", {{"name", "E"}, {"created_by", user("alice")}});
  ASSERT_TRUE(root.ok()) << root.err().message;
  // The insert named alice as creator and succeeded, so a forged created_by is overwritten rather
  // than refused.
  EXPECT_EQ(root->at("created_by"), user("erin"));

  // The codes tell two kinds of refusal apart: 42501 means the caller lacks the privilege, 23514
  // that the row breaks a check. Alice under A1 must fail on the shape of the tree, not on her
  // rights.
  struct branch_case {
    const char* who;
    const char* parent;
    const char* expected;
  } cases[] = {
      {"alice", "A", "ok"},      // admin of the root
      {"dave", "A", "42501"},    // a receptionist of the root
      {"carol", "A", "42501"},   // an admin of another group
      {"alice", "A1", "23514"},  // a branch cannot have branches
  };
  for (const auto& c : cases) {
    auto r = insert_as(scope_of(c.who), "clinics",
                       {{"name", "br"}, {"parent_clinic_id", clinic(c.parent)}});
    EXPECT_EQ(code_of(r), c.expected) << c.who << " under " << c.parent;
  }
}

TEST_F(PrivilegeTest, ClinicUpdatesSlugByMembersWhileEmptyNameAndLaterSlugsByAdmins) {
  const std::string a = clinic("A");
  // These steps depend on their order. Dave's first slug passes because the column is still empty;
  // once "smile" is stored, his next attempt fails while alice may still replace it.
  EXPECT_EQ(code_of(update_as(scope_of("dave"), "clinics", a, {{"slug", "smile"}})), "ok");
  EXPECT_EQ(code_of(update_as(scope_of("dave"), "clinics", a, {{"slug", "other"}})), "42501");
  EXPECT_EQ(code_of(update_as(scope_of("dave"), "clinics", a, {{"name", "Mine"}})), "42501");
  EXPECT_EQ(code_of(update_as(scope_of("alice"), "clinics", a, {{"slug", "smile-2"}})), "ok");
  EXPECT_EQ(code_of(update_as(scope_of("alice"), "clinics", a, {{"name", "Smile"}})), "ok");
  EXPECT_EQ(raw_get("clinics", a)["name"], "Smile");

  // Being admin is not enough for these: the parent and the id of a stored clinic stay fixed, and
  // the clinic cannot be deleted through this path.
  EXPECT_EQ(
      code_of(update_as(scope_of("alice"), "clinics", a, {{"parent_clinic_id", clinic("B")}})),
      "42501");
  EXPECT_EQ(code_of(update_as(scope_of("alice"), "clinics", a, {{"id", clinic("B")}})), "42501");
  EXPECT_EQ(code_of(remove_as(scope_of("alice"), "clinics", a)), "42501");
  // Not a member: the row is simply not selected.
  auto foreign = update_as(scope_of("carol"), "clinics", a, {{"name", "Taken"}});
  ASSERT_TRUE(foreign.ok());
  // An update of a row the caller cannot see succeeds with an empty result. Dave gets 42501 for
  // the same column because, as a member, he does reach the row.
  EXPECT_EQ(foreign->size(), 0u);
}

TEST_F(PrivilegeTest, MembershipsOnlyOwnAdminRowsAtSignUpAndBranchCreation) {
  // Sign-up: erin's new root clinic takes her admin row, which becomes her current clinic.
  const scope erin = scope_of("erin");
  auto e = insert_as(erin, "clinics", {{"name", "E"}});
  ASSERT_TRUE(e.ok());
  const std::string e_id = e->at("id");
  // No user_id is sent; the row must come back with the caller's own, and is_current set without
  // being asked for.
  auto own = insert_as(erin, "clinic_members", {{"clinic_id", e_id}, {"role", "admin"}});
  ASSERT_TRUE(own.ok()) << own.err().message;
  EXPECT_EQ(own->at("user_id"), user("erin"));
  EXPECT_EQ(own->at("is_current"), true);
  EXPECT_EQ(raw_get("clinic_members", membership("erin", "A"))["is_current"], false);

  // Branch creation by the root's admin.
  const scope alice = scope_of("alice");
  auto a2 = insert_as(alice, "clinics", {{"name", "A2"}, {"parent_clinic_id", clinic("A")}});
  ASSERT_TRUE(a2.ok());
  const std::string a2_id = a2->at("id");

  // Both ways to gain an admin row are covered: a new root without members, and a branch of a root
  // the caller administers. Dave's first case uses erin's clinic, which already has her row from
  // above, so the sign-up path is closed to him.
  struct case_row {
    const char* who;
    std::string clinic_id;
    std::string user_id;
    const char* role;
    const char* expected;
  } cases[] = {
      {"alice", a2_id, user("alice"), "admin", "ok"},
      {"dave", e_id, user("dave"), "admin", "42501"},         // a root with members already
      {"dave", clinic("A"), user("dave"), "admin", "42501"},  // self-promotion at his clinic
      {"bob", a2_id, user("bob"), "admin", "42501"},          // not admin of the branch's root
      {"alice", clinic("A"), user("bob"), "receptionist", "42501"},  // someone else's row
      {"alice", clinic("B"), user("alice"), "admin", "42501"},       // another group's root
  };
  // The scope is taken anew for each case, because the first one gives alice another membership.
  for (const auto& c : cases) {
    auto r = insert_as(scope_of(c.who), "clinic_members",
                       {{"clinic_id", c.clinic_id}, {"user_id", c.user_id}, {"role", c.role}});
    EXPECT_EQ(code_of(r), c.expected) << c.who << " as " << c.role;
  }
}

TEST_F(PrivilegeTest, MembershipUpdatesOnlyOwnIsCurrent) {
  const scope dave = scope_of("dave");
  // The switch below is only visible if dave starts out in the other clinic.
  ASSERT_EQ(dave.current_clinic, clinic("B"));
  auto switched =
      update_as(dave, "clinic_members", membership("dave", "A"), {{"is_current", true}});
  // One row comes back although two change: setting is_current on A also clears it on B, so that a
  // user does not have two current clinics.
  ASSERT_EQ(rows_of(switched), 1u);
  EXPECT_EQ(raw_get("clinic_members", membership("dave", "B"))["is_current"], false);
  // The scope held in dave was taken before the switch and is not refreshed, hence the new call.
  EXPECT_EQ(scope_of("dave").current_clinic, clinic("A"));

  // A member making themself admin.
  EXPECT_EQ(
      code_of(update_as(dave, "clinic_members", membership("dave", "A"), {{"role", "admin"}})),
      "42501");
  // Reads the stored role to show that the refused update left nothing behind.
  EXPECT_EQ(raw_get("clinic_members", membership("dave", "A"))["role"], "receptionist");
  // An admin changing another member's row, even only is_current.
  EXPECT_EQ(code_of(update_as(scope_of("alice"), "clinic_members", membership("bob", "A1"),
                              {{"is_current", false}})),
            "42501");
  EXPECT_EQ(code_of(remove_as(dave, "clinic_members", membership("dave", "A"))), "42501");
}

TEST_F(PrivilegeTest, StaffOwnAdminRowThenProfileColumnsAndAdminEdits) {
  const scope alice = scope_of("alice");
  // An admin's first staff row is her own, with the admin role. It can be made once: the same
  // insert repeated is refused below.
  auto admin_row = insert_as(alice, "staff",
                             {{"user_id", user("alice")},
                              {"clinic_id", clinic("A")},
                              {"name", "Alice"},
                              {"role", "admin"}});
  ASSERT_TRUE(admin_row.ok()) << admin_row.err().message;
  // is_active was not sent, so the value comes from the server.
  EXPECT_EQ(admin_row->at("is_active"), true);
  EXPECT_EQ(code_of(insert_as(alice, "staff",
                              {{"user_id", user("alice")},
                               {"clinic_id", clinic("A")},
                               {"name", "Again"},
                               {"role", "admin"}})),
            "42501");
  EXPECT_EQ(code_of(insert_as(scope_of("dave"), "staff",
                              {{"user_id", user("dave")}, {"name", "D"}, {"role", "admin"}})),
            "42501");
  // Even an admin may not add a staff row for somebody else through a plain insert.
  EXPECT_EQ(code_of(insert_as(alice, "staff", {{"name", "No login"}, {"role", "assistant"}})),
            "42501");

  const std::string dave_staff = staff_row("dave", "A", "receptionist");
  const std::string alice_staff = admin_row->at("id");
  // Rights depend on the column as well as the caller. Dave may edit his name and phone but not
  // his role or salary; alice may set his salary, yet can neither make him admin nor move his row
  // to another login. On her own row role and is_active are locked, so she cannot demote or
  // deactivate herself, while her phone stays editable.
  struct case_row {
    const char* who;
    std::string id;
    json patch;
    const char* expected;
  } cases[] = {
      {"dave", dave_staff, {{"name", "David"}, {"phone", "9876543210"}}, "ok"},
      {"dave", dave_staff, {{"role", "admin"}}, "42501"},  // self-promotion
      {"dave", dave_staff, {{"monthly_salary", 90000}}, "42501"},
      {"dave", alice_staff, {{"name", "Boss"}}, "42501"},
      {"alice", dave_staff, {{"monthly_salary", 30000}}, "ok"},
      {"alice", dave_staff, {{"role", "admin"}}, "42501"},
      {"alice", dave_staff, {{"user_id", user("bob")}}, "42501"},
      {"alice", alice_staff, {{"role", "doctor"}}, "42501"},
      {"alice", alice_staff, {{"is_active", false}}, "42501"},
      {"alice", alice_staff, {{"phone", "9000000000"}}, "ok"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(code_of(update_as(scope_of(c.who), "staff", c.id, c.patch)), c.expected)
        << c.who << " " << c.patch.dump();

  // A role change reaches the membership in the same transaction.
  ASSERT_EQ(rows_of(update_as(alice, "staff", dave_staff, {{"role", "doctor"}})), 1u);
  // The update touched the staff row alone, so this value shows the role being carried over. It
  // also shows that an admin may assign doctor, where admin was refused above.
  EXPECT_EQ(raw_get("clinic_members", membership("dave", "A"))["role"], "doctor");

  EXPECT_EQ(code_of(remove_as(scope_of("dave"), "staff", dave_staff)), "42501");
  EXPECT_EQ(code_of(remove_as(alice, "staff", alice_staff)), "42501");
  // Removing the staff row takes the membership with it, which ends the person's access to the
  // clinic. It comes last because the earlier checks need both rows. For a missing row raw_get
  // gives null.
  EXPECT_EQ(rows_of(remove_as(alice, "staff", dave_staff)), 1u);
  EXPECT_TRUE(raw_get("clinic_members", membership("dave", "A")).is_null());
}

TEST_F(PrivilegeTest, PermissionsByAdminsAndStaffManagersNeverOwnRights) {
  const std::string dave_staff = staff_row("dave", "A", "receptionist");
  // This row has no user_id, so it is nobody's own. It lets the test separate rights given to
  // others from rights given to oneself.
  const std::string other_staff =
      raw_insert("staff", {{"clinic_id", clinic("A")}, {"name", "Nurse"}, {"role", "assistant"}});
  // Leaves clinic_id out on purpose, so that the server has to fill it in; a case further down
  // adds a wrong one.
  auto perm = [&](const std::string& staff, const char* module) {
    return json{{"staff_id", staff}, {"module", module}, {"can_read", true}};
  };

  auto by_admin = insert_as(scope_of("alice"), "staff_permissions", perm(dave_staff, "patients"));
  ASSERT_TRUE(by_admin.ok()) << by_admin.err().message;
  EXPECT_EQ(by_admin->at("clinic_id"), clinic("A"));
  EXPECT_FALSE(by_admin->at("updated_at").is_null());

  // Without the staff module's edit right dave writes nobody's rights, his own included.
  EXPECT_EQ(code_of(insert_as(scope_of("dave"), "staff_permissions", perm(other_staff, "finance"))),
            "42501");
  EXPECT_EQ(code_of(insert_as(scope_of("dave"), "staff_permissions", perm(dave_staff, "staff"))),
            "42501");
  EXPECT_EQ(code_of(update_as(scope_of("dave"), "staff_permissions", by_admin->at("id"),
                              {{"can_delete", true}})),
            "42501");

  // With it he manages others, still never himself, and gives only rights he holds.
  raw_insert("staff_permissions", {{"staff_id", dave_staff},
                                   {"clinic_id", clinic("A")},
                                   {"module", "staff"},
                                   {"can_read", true},
                                   {"can_edit", true}});
  // Read on finance is the right dave will be able to pass on. It gives him no delete right on any
  // module.
  raw_insert("staff_permissions", {{"staff_id", dave_staff},
                                   {"clinic_id", clinic("A")},
                                   {"module", "finance"},
                                   {"can_read", true}});
  // Taken after both permission rows are stored; the scopes used earlier in this test would not
  // contain the new rights.
  const scope manager = scope_of("dave");
  // Giving Nurse finance read works because dave has edit on staff and holds finance read himself.
  // The next line offers the same right to his own staff row and is refused for that reason alone.
  EXPECT_EQ(code_of(insert_as(manager, "staff_permissions", perm(other_staff, "finance"))), "ok");
  EXPECT_EQ(code_of(insert_as(manager, "staff_permissions", perm(dave_staff, "finance"))), "42501");
  // by_admin belongs to dave's own staff row, so changing it or deleting it counts as touching his
  // own rights.
  EXPECT_EQ(
      code_of(update_as(manager, "staff_permissions", by_admin->at("id"), {{"can_delete", true}})),
      "42501");
  EXPECT_EQ(code_of(remove_as(manager, "staff_permissions", by_admin->at("id"))), "42501");

  // Another group's admin, and a clinic other than the staff row's.
  EXPECT_EQ(code_of(insert_as(scope_of("carol"), "staff_permissions", perm(other_staff, "lab"))),
            "42501");
  json wrong_clinic = perm(other_staff, "lab");
  wrong_clinic["clinic_id"] = clinic("A1");
  // Alice may write permissions in this group, so what fails is the mismatch: the staff row
  // belongs to A and the permission names A1. Hence a check violation and not 42501.
  EXPECT_EQ(code_of(insert_as(scope_of("alice"), "staff_permissions", wrong_clinic)), "23514");
}

TEST_F(PrivilegeTest, MasterPasswordDigestIsNeverReadFilteredOrWritten) {
  const std::string settings = raw_insert("clinic_settings", {{"clinic_id", clinic("A")}});
  const catalog::table& t = table("clinic_settings");
  const catalog::column& digest = *t.find("master_password_hash");
  // Filtering has to be closed along with reading, since a caller who could compare the column
  // would learn its value from which rows match.
  EXPECT_FALSE(column_filterable(t, digest));
  EXPECT_TRUE(column_filterable(t, *t.find("clinic_name")));

  // column_projection yields an SQL expression to select in place of the column. It is run here
  // against the real row, and the alias passed in must be the one used in the FROM clause.
  auto read_digest = [&]() {
    auto expr = column_projection(t, digest, scope_of("alice"), "\"x\"");
    EXPECT_TRUE(expr.has_value());
    auto r = db_->read([&](store::connection& c) {
      return c.query(
          "SELECT " + expr->sql + " FROM \"clinic_settings\" AS \"x\" WHERE \"x\".\"id\" = ?",
          {settings});
    });
    EXPECT_TRUE(r.ok());
    return catalog::decode_value(catalog::col_type::text, r->data.at(0).at(0));
  };
  EXPECT_TRUE(read_digest().is_null());
  // Written with plain SQL, since the rules refuse this column on any write.
  ASSERT_TRUE(
      db_->write([&](store::connection& c) {
           return c.execute(
               "UPDATE \"clinic_settings\" SET \"master_password_hash\" = 'ab12' WHERE \"id\" = ?",
               {settings});
         })
          .ok());
  // The reader learns that a password exists and nothing more: null before the update, the word
  // "set" after it, never the stored 'ab12'.
  EXPECT_EQ(read_digest(), "set");
  // The code hash goes further and is replaced by a constant NULL, which does not even reveal
  // whether a value is present.
  EXPECT_EQ(
      column_projection(table("verification_codes"), *table("verification_codes").find("code_hash"),
                        scope_of("alice"), "\"x\"")
          ->sql,
      "NULL");
  // No expression means that nothing stands in for the column, as for an ordinary one like
  // clinic_name.
  EXPECT_FALSE(
      column_projection(t, *t.find("clinic_name"), scope_of("alice"), "\"x\"").has_value());

  const scope alice = scope_of("alice");
  // Null is used as the value to show that clearing these columns is refused just like setting
  // them, even for an admin.
  for (const char* col :
       {"master_password_hash", "master_password_set", "recovery_phone", "whatsapp_mode"})
    EXPECT_EQ(code_of(update_as(alice, "clinic_settings", settings, {{col, nullptr}})), "42501")
        << col;
  EXPECT_EQ(code_of(insert_as(alice, "clinic_settings",
                              {{"clinic_id", clinic("A1")}, {"master_password_hash", "00"}})),
            "42501");
  EXPECT_EQ(code_of(remove_as(alice, "clinic_settings", settings)), "42501");
}

TEST_F(PrivilegeTest, SettingsOwnerOnlyTheCallerAndOnlyAtInsert) {
  const scope alice = scope_of("alice");
  EXPECT_EQ(code_of(insert_as(alice, "clinic_settings",
                              {{"clinic_id", clinic("A1")}, {"owner_id", user("bob")}})),
            "42501");
  auto own = insert_as(alice, "clinic_settings",
                       {{"clinic_id", clinic("A1")}, {"owner_id", user("alice")}});
  ASSERT_TRUE(own.ok()) << own.err().message;
  EXPECT_FALSE(own->at("updated_at").is_null());
  // Sending the stored owner back is no change and passes, so a client may return the row as it
  // read it; naming anyone else is refused.
  EXPECT_EQ(
      code_of(update_as(alice, "clinic_settings", own->at("id"), {{"owner_id", user("alice")}})),
      "ok");
  EXPECT_EQ(
      code_of(update_as(alice, "clinic_settings", own->at("id"), {{"owner_id", user("bob")}})),
      "42501");
  EXPECT_EQ(code_of(insert_as(scope_of("carol"), "clinic_settings", {{"clinic_id", clinic("A")}})),
            "42501");
}

TEST_F(PrivilegeTest, AttendanceOwnRowsTakeServerTimeAndKeepTheStoredClockIn) {
  const std::string dave_staff = staff_row("dave", "A", "receptionist");
  const std::string other_staff =
      raw_insert("staff", {{"clinic_id", clinic("A")}, {"name", "Nurse"}, {"role", "assistant"}});
  const scope dave = scope_of("dave");
  // A fixed moment far in the past. If it turns up in a stored row, the client's time was kept; if
  // not, the server put in its own.
  const std::string long_ago = "2020-01-01T08:00:00.000Z";
  // Own rows are taken for the clinics' today only.
  const std::string today = clinic_local_date();

  auto in = insert_as(dave, "attendance",
                      {{"staff_id", dave_staff}, {"date", today}, {"clock_in_at", long_ago}});
  ASSERT_TRUE(in.ok()) << in.err().message;
  const std::string stored_in = in->at("clock_in_at");
  // The insert succeeds, so the client's time is replaced without an error.
  EXPECT_NE(stored_in, long_ago);

  auto out = update_as(dave, "attendance", in->at("id"),
                       {{"clock_in_at", long_ago}, {"clock_out_at", long_ago}});
  ASSERT_EQ(rows_of(out), 1u);
  // Checks the stored row instead of the returned one. The two columns behave differently: the
  // sent clock-in is dropped and the earlier value stays, while the sent clock-out is replaced by
  // the server's time.
  json row = raw_get("attendance", in->at("id"));
  EXPECT_EQ(row["clock_in_at"], stored_in);
  EXPECT_NE(row["clock_out_at"], long_ago);
  EXPECT_FALSE(row["clock_out_at"].is_null());

  // An upsert of the same day keeps the stored clock-in.
  json again = {{"staff_id", dave_staff}, {"date", today}, {"clock_in_at", long_ago}};
  // prepare_write is called directly because it edits the JSON in place. With a row for this day
  // already stored, it takes clock_in_at out of the insert, so an upsert has no value to overwrite
  // the first clock-in with.
  ASSERT_TRUE(db_->write([&](store::connection& c) {
                   return prepare_write(c, table("attendance"), operation::insert, dave, again);
                 })
                  .ok());
  EXPECT_FALSE(again.contains("clock_in_at"));

  EXPECT_EQ(code_of(insert_as(dave, "attendance", {{"staff_id", other_staff}, {"date", today}})),
            "42501");
  // Admins correct anyone's times as given.
  auto fixed =
      insert_as(scope_of("alice"), "attendance",
                {{"staff_id", other_staff}, {"date", "2024-05-02"}, {"clock_in_at", long_ago}});
  ASSERT_TRUE(fixed.ok()) << fixed.err().message;
  // Neither limit on own rows applies to an admin: the date is a past day and the time is stored
  // exactly as sent.
  EXPECT_EQ(fixed->at("clock_in_at"), long_ago);
  EXPECT_EQ(code_of(remove_as(dave, "attendance", fixed->at("id"))), "42501");
}

}  // namespace
}  // namespace veltrano::rules::testing
