// The rules the Control Center's screens rely on: one settings row per clinic written column by
// column, unique booking slugs, who may rename a clinic, and master lists kept per clinic.
#include <gtest/gtest.h>

#include "rest/rest_world.h"

namespace veltrano::rest::testing {
namespace {

class ClinicConfigTest : public rest_world {
 protected:
  void SetUp() override {
    rest_world::SetUp();
    // bob works only at the branch A1; dave is a receptionist of A.
    for (const char* name : {"bob", "dave"}) {
      users_[name] = raw("INSERT INTO users (email, password_hash) VALUES (?, 'x') RETURNING id",
                         {std::string(name) + "@clinic.test"});
    }
    // bob gets no membership of A itself, which is what lets the last test tell a branch's list
    // from its parent's.
    member("bob", "A1", true);
    raw("INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, "
        "'receptionist', 1)",
        {clinics_["A"], users_["dave"]});
  }

  // Inserts the row straight into the database and returns its id. The phone and colour set here
  // are the values a partial update has to leave alone.
  std::string settings_row(const std::string& clinic) {
    return raw(
        "INSERT INTO clinic_settings (clinic_id, clinic_name, phone, primary_color) VALUES (?, "
        "'Bright', '919876543210', '#112233') RETURNING id",
        {clinics_[clinic]});
  }
};

TEST_F(ClinicConfigTest, a_partial_update_keeps_the_columns_it_does_not_name) {
  const auto id = settings_row("A");
  // Without a `return=representation` preference the PATCH answers 204, so the result has to be
  // fetched with a read of its own.
  auto r = call("PATCH", "/rest/v1/clinic_settings?id=eq." + id, "alice",
                R"({"clinic_name":"Bright & Care","operating_hours":{"Monday":{"open":"09:00"}}})");
  ASSERT_EQ(r.status, 204) << r.body;
  auto read = call("GET",
                   "/rest/v1/clinic_settings?select=clinic_name,phone,primary_color,operating_hours"
                   "&clinic_id=eq." +
                       clinics_["A"],
                   "alice");
  ASSERT_EQ(read.status, 200) << read.body;
  // Two columns come from the PATCH and two from the insert. The hours must come back as a nested
  // object, not as a string holding JSON.
  EXPECT_EQ(body(read), (json::array({{{"clinic_name", "Bright & Care"},
                                       {"phone", "919876543210"},
                                       {"primary_color", "#112233"},
                                       {"operating_hours", {{"Monday", {{"open", "09:00"}}}}}}})));
}

TEST_F(ClinicConfigTest, a_clinic_keeps_one_settings_row) {
  // The first row goes in directly, so a refusal below can only concern the second one.
  settings_row("A");
  auto second = call("POST", "/rest/v1/clinic_settings", "alice",
                     json{{"clinic_id", clinics_["A"]}, {"primary_color", "#1c284a"}}.dump());
  EXPECT_EQ(second.status, 409) << second.body;
  // 23505 is PostgreSQL's code for a unique violation, which clients can test for instead of the
  // message.
  EXPECT_EQ(body(second)["code"], "23505");
  // A count of one shows that the refused insert added nothing beside the first row.
  EXPECT_EQ(count("SELECT count(*) FROM clinic_settings WHERE clinic_id = ?", {clinics_["A"]}), 1);
}

TEST_F(ClinicConfigTest, clinics_of_one_name_get_distinct_slugs) {
  auto first = call("PATCH", "/rest/v1/clinics?id=eq." + clinics_["A"] + "&select=slug", "alice",
                    R"({"slug":"bright-care-dental"})", "return=representation");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(body(first), (json::array({{{"slug", "bright-care-dental"}}})));

  // Slugs are unique across clinics, not within one: carol writes to her own clinic B and still
  // collides with the slug A took above.
  auto taken = call("PATCH", "/rest/v1/clinics?id=eq." + clinics_["B"], "carol",
                    R"({"slug":"bright-care-dental"})");
  EXPECT_EQ(taken.status, 409) << taken.body;
  EXPECT_EQ(body(taken)["code"], "23505");

  // The fallback adds the first six characters of the clinic's id to the wanted slug. An id
  // beginning 3fa85f, for example, gives bright-care-dental-3fa85f.
  const std::string fallback = "bright-care-dental-" + clinics_["B"].substr(0, 6);
  auto second = call("PATCH", "/rest/v1/clinics?id=eq." + clinics_["B"] + "&select=slug", "carol",
                     json{{"slug", fallback}}.dump(), "return=representation");
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(body(second), (json::array({{{"slug", fallback}}})));
}

TEST_F(ClinicConfigTest, only_admins_rename_and_members_name_an_empty_slug) {
  const std::string target = "/rest/v1/clinics?id=eq." + clinics_["A"];
  // dave is a receptionist, so he may not change the name, and the count below finds it still
  // stored as 'A'.
  auto renamed = call("PATCH", target, "dave", R"({"name":"Dave's Dental"})");
  EXPECT_EQ(renamed.status, 403) << renamed.body;
  EXPECT_EQ(count("SELECT count(*) FROM clinics WHERE name = 'A'"), 1);

  // The order of these two requests matters. The slug is still empty here, so a plain member may
  // fill it; once it holds 'clinic-a', the same member sending the same kind of request gets 403.
  auto slug = call("PATCH", target, "dave", R"({"slug":"clinic-a"})");
  EXPECT_EQ(slug.status, 204) << slug.body;
  auto again = call("PATCH", target, "dave", R"({"slug":"other"})");
  EXPECT_EQ(again.status, 403) << again.body;
  EXPECT_EQ(count("SELECT count(*) FROM clinics WHERE slug = 'clinic-a'"), 1);

  // The target is the same and the body again holds just a name, so the different answer comes
  // from alice's role.
  auto by_admin = call("PATCH", target, "alice", R"({"name":"Bright"})");
  EXPECT_EQ(by_admin.status, 204) << by_admin.body;
  EXPECT_EQ(count("SELECT count(*) FROM clinics WHERE name = 'Bright'"), 1);
}

TEST_F(ClinicConfigTest, master_list_terms_stay_with_their_clinic) {
  // A clinic named in the body is checked, not quietly replaced with the caller's own: alice
  // naming clinic B gets 403, and no complaint is stored at all.
  auto foreign = call("POST", "/rest/v1/complaints", "alice",
                      json{{"name", "Toothache"}, {"clinic_id", clinics_["B"]}}.dump());
  EXPECT_EQ(foreign.status, 403) << foreign.body;
  EXPECT_EQ(count("SELECT count(*) FROM complaints"), 0);

  // Both terms are written past the REST rules, one for A and one for its branch, so the read
  // below has something to leave out.
  for (const auto& [clinic, term] :
       std::vector<std::pair<std::string, std::string>>{{"A", "Pain"}, {"A1", "Swelling"}}) {
    raw("INSERT INTO complaints (clinic_id, name) VALUES (?, ?)", {clinics_[clinic], term});
  }
  // The request carries no clinic filter. bob belongs to A1 alone, so the rules must narrow the
  // list to "Swelling" and not let the parent's "Pain" through.
  auto branch = call("GET", "/rest/v1/complaints?select=name", "bob");
  ASSERT_EQ(branch.status, 200) << branch.body;
  EXPECT_EQ(body(branch), (json::array({{{"name", "Swelling"}}})));
}

}  // namespace
}  // namespace veltrano::rest::testing
