/*
 * Sends table requests as different members of one clinic and checks who may change rights, roles,
 * salaries and attendance. The fixture and the tests seed users, staff and rights with direct SQL,
 * then send requests through the API, so set-up is not subject to the rules under test. Most tests
 * run a list of cases and then query the database, since a refusal must also leave the stored rows
 * as they were. Where cases share a row, their order is part of the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "rest/rest_world.h"

namespace veltrano::rest::testing {
namespace {

// Clinic A's team over the table API: alice the owner, mira a receptionist who manages staff
// (read, write and edit of the staff module, and patients read/write), sam a plain
// receptionist with a salary on record.
class staff_rules_test : public rest_world {
 protected:
  // Users must be in users_ before staff() runs, because it looks them up with operator[], which
  // yields an empty id for an unknown name. alice is already there from the base set-up, so only
  // the other two are inserted.
  void SetUp() override {
    rest_world::SetUp();
    alice_staff_ = staff("alice", "admin");
    for (const char* name : {"mira", "sam"})
      users_[name] = raw("INSERT INTO users (email, password_hash) VALUES (?, 'x') RETURNING id",
                         {std::string(name) + "@clinic.test"});
    mira_staff_ = staff("mira", "receptionist");
    sam_staff_ = staff("sam", "receptionist");
    raw("UPDATE staff SET monthly_salary = 18000, salary_pay_day = 7 WHERE id = ?", {sam_staff_});
    // The zeros matter as much as the ones. mira holds no delete right on staff, no edit or delete
    // on patients, and no row at all for other modules, so anything beyond that is a right she
    // cannot pass on.
    rights(mira_staff_, "staff", 1, 1, 1, 0);
    rights(mira_staff_, "patients", 1, 1, 0, 0);
  }

  // Adds the membership and the staff row together and returns the staff id, which is what the
  // rights and attendance rows refer to. If the membership already exists, the insert is skipped
  // and its old role stays.
  std::string staff(const std::string& who, const std::string& role) {
    raw("INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, ?, 1) "
        "ON CONFLICT DO NOTHING",
        {clinics_["A"], users_[who], role});
    return raw(
        "INSERT INTO staff (user_id, clinic_id, name, role, is_active) VALUES (?, ?, ?, ?, 1) "
        "RETURNING id",
        {users_[who], clinics_["A"], who, role});
  }

  // The flags go in the order read, write, edit, delete. A module without a row is one the member
  // has no rights on.
  void rights(const std::string& staff_id, const std::string& module, int r, int w, int e, int d) {
    raw("INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read, can_write, "
        "can_edit, can_delete) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {staff_id, clinics_["A"], module, std::int64_t{r}, std::int64_t{w}, std::int64_t{e},
         std::int64_t{d}});
  }

  // The conflict columns name the key. If a row with that key exists, the preference turns the
  // insert into an update of it, so one helper covers both granting and changing.
  http::response upsert(const std::string& table, const std::string& conflict,
                        const std::string& who, const json& row) {
    return call("POST", "/rest/v1/" + table + "?on_conflict=" + conflict, who, row.dump(),
                "resolution=merge-duplicates");
  }

  // Returns "" when the body is not an object or has no code, so a wrong kind of answer fails the
  // comparison instead of throwing.
  static std::string code(const http::response& r) {
    auto b = body(r);
    return b.is_object() && b.contains("code") ? b["code"].get<std::string>() : "";
  }

  // A date on the clinics' clock (UTC+05:30), `days` from today.
  static std::string clinic_day(int days) {
    // Shifts the time by 330 minutes and then formats it as UTC, which gives the clinic's date
    // whatever zone the test machine is in. For example, 20:00 UTC on the 1st becomes 01:30 on the
    // 2nd. Formatting as local time would add the machine's offset as well.
    auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() +
                                                  std::chrono::minutes(330) +
                                                  std::chrono::hours(24 * days));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
  }

  std::string alice_staff_, mira_staff_, sam_staff_;
};

TEST_F(staff_rules_test, a_staff_manager_grants_only_rights_they_hold) {
  auto row = [&](const std::string& module, bool r, bool w) {
    return json{{"staff_id", sam_staff_}, {"clinic_id", clinics_["A"]},
                {"module", module},       {"can_read", r},
                {"can_write", w},         {"can_edit", false},
                {"can_delete", false}};
  };
  struct attempt {
    const char* who;
    json row;
    int status;
  };
  // These rows build on each other. alice's grant stores finance read and write for sam, so mira's
  // all-false row is a reduction and passes. The last row then meets a stored false, and granting
  // read again needs a right she lacks.
  const attempt cases[] = {
      {"mira", row("patients", true, true), 201},   // held: allowed
      {"mira", row("finance", true, false), 403},   // not held: refused
      {"mira", row("staff", true, true), 201},      // held
      {"alice", row("finance", true, true), 201},   // admins are not limited
      {"mira", row("finance", false, false), 201},  // lowering what an admin gave stays allowed
      {"mira", row("finance", true, false), 403},   // raising it again does not
  };
  for (const auto& a : cases) {
    auto r = upsert("staff_permissions", "staff_id,module", a.who, a.row);
    EXPECT_EQ(r.status, a.status) << a.who << " " << a.row.dump() << ": " << r.body;
    if (a.status == 403) {
      EXPECT_EQ(code(r), "42501");
    }
  }
  // The flag is where mira's reduction left it, so the final refused request wrote nothing.
  EXPECT_EQ(count("SELECT count(*) FROM staff_permissions WHERE staff_id = ? AND module = "
                  "'finance' AND can_read = 1",
                  {sam_staff_}),
            0);
}

// Moving a rights row to another module or member takes it from the old and gives all of it
// to the new, so it is checked as a new grant.
TEST_F(staff_rules_test, a_rights_row_moved_to_another_module_or_member_is_a_new_grant) {
  // The flags on sam's row lie within what mira holds for the staff module, so it is the move to
  // finance, not the flags, that gets refused below.
  rights(sam_staff_, "staff", 1, 1, 0, 0);
  users_["fin"] =
      raw("INSERT INTO users (email, password_hash) VALUES ('fin@clinic.test', 'x') RETURNING id");
  const std::string fin_staff = staff("fin", "receptionist");
  rights(fin_staff, "finance", 1, 1, 1, 1);
  auto row_of = [&](const std::string& staff_id, const std::string& module) {
    return raw("SELECT id FROM staff_permissions WHERE staff_id = ? AND module = ?",
               {staff_id, module});
  };
  const std::string sams = row_of(sam_staff_, "staff");
  const std::string fins = row_of(fin_staff, "finance");
  auto patch = [&](const std::string& who, const std::string& id, const json& change) {
    return call("PATCH", "/rest/v1/staff_permissions?id=eq." + id, who, change.dump());
  };
  // Takes a text picture of the whole table. Rows are ordered by id so that the two pictures can
  // be compared as strings.
  const std::string before =
      raw("SELECT group_concat(staff_id || module || can_read || can_write || can_edit || "
          "can_delete, ';') FROM (SELECT * FROM staff_permissions ORDER BY id)");

  // The moves are sam's row to finance, fin's finance row to sam, and that same move with one flag
  // lowered. The last shows that giving up delete does not turn the patch into a reduction: sam
  // would still gain the other three rights, and mira holds none for finance.
  for (const auto& [id, change] : {std::pair<std::string, json>{sams, {{"module", "finance"}}},
                                   {fins, {{"staff_id", sam_staff_}}},
                                   {fins, {{"staff_id", sam_staff_}, {"can_delete", false}}}}) {
    auto r = patch("mira", id, change);
    EXPECT_EQ(r.status, 403) << change.dump() << ": " << r.body;
    EXPECT_EQ(body(r).value("message", ""), "You can only give access you have yourself");
  }
  EXPECT_EQ(raw("SELECT group_concat(staff_id || module || can_read || can_write || can_edit || "
                "can_delete, ';') FROM (SELECT * FROM staff_permissions ORDER BY id)"),
            before)
      << "nothing changed";

  // Within the manager's own rights the same moves are allowed, and an admin's are not limited.
  EXPECT_EQ(patch("mira", sams, {{"module", "patients"}}).status, 204);
  // The same id is found under the new module, so the row was moved and not copied.
  EXPECT_EQ(row_of(sam_staff_, "patients"), sams);
  EXPECT_EQ(patch("alice", fins, {{"staff_id", sam_staff_}}).status, 204);
  EXPECT_EQ(row_of(sam_staff_, "finance"), fins);
}

// Every column that decides what someone may do, changed over the table by a member who may
// not give that: refused, and nothing is written.
TEST_F(staff_rules_test, the_columns_that_decide_rights_are_each_refused_without_the_right) {
  // mira holds nothing for the dashboard module, so she has no right of her own behind this row.
  rights(sam_staff_, "dashboard", 1, 0, 0, 0);
  const std::string sams = raw(
      "SELECT id FROM staff_permissions WHERE staff_id = ? AND module = 'dashboard'", {sam_staff_});
  // zed is a user with neither a membership nor a staff row, and serves as the account that the
  // user_id cases try to attach.
  users_["zed"] =
      raw("INSERT INTO users (email, password_hash) VALUES ('zed@clinic.test', 'x') RETURNING id");
  const std::string sam_member =
      raw("SELECT id FROM clinic_members WHERE user_id = ? AND clinic_id = ?",
          {users_["sam"], clinics_["A"]});
  // Each case changes one column, so a failure points at that column. alice appears too: even an
  // admin cannot attach a staff row to another user or make someone an admin by this route.
  const struct {
    const char* who;
    std::string table, id;
    json change;
  } cases[] = {
      {"mira", "staff_permissions", sams, {{"module", "finance"}}},
      {"mira", "staff_permissions", sams, {{"staff_id", alice_staff_}}},
      {"mira", "staff_permissions", sams, {{"staff_id", mira_staff_}}},
      {"mira", "staff_permissions", sams, {{"clinic_id", clinics_["A1"]}}},
      {"mira", "staff_permissions", sams, {{"can_delete", true}}},
      {"mira", "staff", sam_staff_, {{"role", "admin"}}},
      {"mira", "staff", sam_staff_, {{"is_active", false}}},
      {"mira", "staff", sam_staff_, {{"user_id", users_["zed"]}}},
      {"mira", "staff", sam_staff_, {{"clinic_id", clinics_["A1"]}}},
      {"sam", "staff", sam_staff_, {{"role", "doctor"}}},
      {"sam", "staff", sam_staff_, {{"is_active", false}}},
      {"alice", "staff", sam_staff_, {{"user_id", users_["zed"]}}},
      {"alice", "staff", sam_staff_, {{"role", "admin"}}},
      {"sam", "clinic_members", sam_member, {{"role", "admin"}}},
      {"sam", "clinic_members", sam_member, {{"user_id", users_["zed"]}}},
      {"sam", "clinic_members", sam_member, {{"clinic_id", clinics_["A1"]}}},
      {"mira", "clinic_members", sam_member, {{"is_current", false}}},
  };
  // Joins the deciding columns of three tables into one string, so a single comparison at the end
  // catches a stray write in any of them, including one by a request that reported no error.
  const std::string state_sql =
      "SELECT (SELECT group_concat(id || module || staff_id || clinic_id || can_read || "
      "can_write || can_edit || can_delete, ';') FROM staff_permissions) || '|' || "
      "(SELECT group_concat(id || role || is_active || user_id || clinic_id, ';') FROM staff) "
      "|| '|' || (SELECT group_concat(id || role || user_id || clinic_id || is_current, ';') "
      "FROM clinic_members)";
  const std::string before = raw(state_sql);
  for (const auto& c : cases) {
    // Asking for the changed rows back makes an untouched table visible: no match answers 200 with
    // an empty list. Without it, an update of no rows could not be told from a real one by the
    // answer.
    auto r = call("PATCH", "/rest/v1/" + c.table + "?id=eq." + c.id, c.who, c.change.dump(),
                  "return=representation");
    // Refused by a rule or by the schema's constraints; a row out of the caller's reach
    // answers no row rather than a refusal.
    const bool untouched = r.status == 200 && body(r).empty();
    EXPECT_TRUE((r.status >= 400 && r.status < 500) || untouched)
        << c.who << " " << c.table << " " << c.change.dump() << ": " << r.status << " " << r.body;
  }
  EXPECT_EQ(raw(state_sql), before);
}

TEST_F(staff_rules_test, salaries_read_null_except_to_admins_staff_readers_and_the_member) {
  users_["pia"] =
      raw("INSERT INTO users (email, password_hash) VALUES ('pia@clinic.test', 'x') RETURNING id");
  // pia gets a staff row but no rights rows, and the salary read is sam's, so none of the reasons
  // for seeing it applies to her.
  const std::string pia_staff = staff("pia", "assistant");
  (void)pia_staff;
  struct reader {
    const char* who;
    bool sees;
  };
  // Each true has a different reason: alice is an admin, mira can read the staff module, and sam
  // is reading his own row.
  const reader readers[] = {{"alice", true}, {"mira", true}, {"sam", true}, {"pia", false}};
  for (const auto& reader : readers) {
    auto r =
        call("GET", "/rest/v1/staff?select=name,monthly_salary,salary_pay_day&id=eq." + sam_staff_,
             reader.who);
    ASSERT_EQ(r.status, 200) << reader.who << ": " << r.body;
    auto rows = body(r);
    ASSERT_EQ(rows.size(), 1u) << reader.who;
    if (reader.sees) {
      EXPECT_EQ(rows[0]["monthly_salary"], 18000) << reader.who;
      EXPECT_EQ(rows[0]["salary_pay_day"], 7) << reader.who;
    } else {
      // The request still succeeds and the row is still returned; only the two salary columns are
      // blanked.
      EXPECT_TRUE(rows[0]["monthly_salary"].is_null()) << reader.who;
      EXPECT_TRUE(rows[0]["salary_pay_day"].is_null()) << reader.who;
    }
  }
  // A filter on a salary would answer what the projection hides.
  EXPECT_EQ(call("GET", "/rest/v1/staff?select=name&monthly_salary=gt.10000", "pia").status, 403);
}

TEST_F(staff_rules_test, own_attendance_is_today_and_present_only_unless_a_manager_writes) {
  auto day = [&](const std::string& staff_id, const std::string& date, const std::string& status) {
    return json{{"staff_id", staff_id}, {"date", date}, {"status", status}};
  };
  struct attempt {
    const char* who;
    json row;
    int status;
  };
  // sam's "holiday" row has the same key as his accepted "present" row, so it is an attempted
  // update and must be refused as such. mira may correct sam's past days but not her own, while
  // alice may write her own, so the exemption for one's own row comes from being an admin, not
  // from managing staff.
  const attempt cases[] = {
      {"sam", day(sam_staff_, clinic_day(0), "present"), 201},
      {"sam", day(sam_staff_, clinic_day(-5), "present"), 403},     // another day
      {"sam", day(sam_staff_, clinic_day(0), "holiday"), 403},      // another status
      {"sam", day(sam_staff_, clinic_day(1), "present"), 201},      // a device a zone ahead
      {"mira", day(mira_staff_, clinic_day(-3), "late"), 403},      // a manager's own row too
      {"mira", day(sam_staff_, clinic_day(-3), "late"), 201},       // a manager's correction
      {"alice", day(alice_staff_, clinic_day(-9), "absent"), 201},  // the owner's own row
  };
  for (const auto& a : cases) {
    auto r = upsert("attendance", "staff_id,date", a.who, a.row);
    EXPECT_EQ(r.status, a.status) << a.who << " " << a.row.dump() << ": " << r.body;
    if (a.status == 403) {
      EXPECT_EQ(code(r), "42501");
    }
  }
  // The one row left that is not "present" is mira's "late" correction, so the refused "holiday"
  // was not stored.
  EXPECT_EQ(count("SELECT count(*) FROM attendance WHERE staff_id = ? AND status <> 'present'",
                  {sam_staff_}),
            1);
  // Patching an old own row is refused the same way.
  const std::string old_day = clinic_day(-3);
  auto patch =
      call("PATCH", "/rest/v1/attendance?staff_id=eq." + sam_staff_ + "&date=eq." + old_day, "sam",
           json{{"status", "present"}}.dump());
  EXPECT_EQ(patch.status, 403) << patch.body;
}

TEST_F(staff_rules_test, an_admin_row_keeps_its_role_and_access_through_the_table) {
  // The caller is the admin the row belongs to, so not even she can lower her own role or switch
  // herself off here.
  for (const json& patch : {json{{"role", "receptionist"}}, json{{"is_active", false}}}) {
    auto r = call("PATCH", "/rest/v1/staff?id=eq." + alice_staff_, "alice", patch.dump());
    EXPECT_EQ(r.status, 403) << patch.dump() << ": " << r.body;
  }
  // The count needs role and is_active together, so it drops to 0 if either patch got through.
  EXPECT_EQ(count("SELECT count(*) FROM staff WHERE id = ? AND role = 'admin' AND is_active = 1",
                  {alice_staff_}),
            1);
}

}  // namespace
}  // namespace veltrano::rest::testing
