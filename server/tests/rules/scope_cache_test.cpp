#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "rules/module_rights.h"
#include "rules_world.h"

namespace veltrano::rules::testing {
namespace {

class scope_cache_test : public rules_world {
 protected:
  // Another program on the live file, as the sqlite3 shell would change it.
  void outside(const std::string& sql) {
    sqlite3* other = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2((tmp_.path() / "rules.db").c_str(), &other, SQLITE_OPEN_READWRITE, "unix"),
        SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close_v2(other);
  }
};

// A caller's scope is kept between requests; a membership or right changed by another program
// on the file reaches the next read through the same reader, as row data does, while a caller
// whose rows did not change keeps the scope (and the statements compiled for it).
TEST_F(scope_cache_test, memberships_and_rights_changed_by_another_program_reach_the_next_read) {
  ASSERT_TRUE(db_->keep_reader_for_this_thread().ok());
  const std::size_t patients = *module_index("patients");
  const scope dave = scope_of("dave");
  ASSERT_TRUE(dave.is_member(clinic("A")));
  const scope bob = scope_of("bob");
  ASSERT_TRUE(bob.memberships.at(0).rights.holds(patients, right::read));
  const scope alice = scope_of("alice");
  EXPECT_EQ(scope_of("dave").generation, dave.generation);

  outside("DELETE FROM clinic_members WHERE user_id = '" + user("dave") + "' AND clinic_id = '" +
          clinic("A") + "'");
  outside("UPDATE staff_permissions SET can_read = 0 WHERE module = 'patients' AND clinic_id = '" +
          clinic("A1") + "'");

  const scope dave_after = scope_of("dave");
  EXPECT_FALSE(dave_after.is_member(clinic("A")));
  EXPECT_TRUE(dave_after.is_member(clinic("B")));
  EXPECT_FALSE(scope_of("bob").memberships.at(0).rights.holds(patients, right::read));
  EXPECT_EQ(scope_of("alice").generation, alice.generation);
}

}  // namespace
}  // namespace veltrano::rules::testing
