// The module-rights map: a matrix generated from the map itself, the narrowed rows written
// down apart from it, its coverage of the schema, and its copy in server/PROTOCOL.md.
#include "rules/module_rights.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "migrated_database.h"
#include "rules/scope.h"
#include "temp_dir.h"

namespace veltrano::rules {
namespace {

// every_right_but grants from this list, so a right missing here would never be held in the
// refusal checks, and a map that honoured it by mistake would still pass.
constexpr right action_rights[] = {right::read, right::write, right::edit, right::remove};

// One row per kind of table access. The pointer to member picks the matching grant list out of a
// table_access, so a single loop can walk all four lists; implied is the right that cell leaves
// unprinted because the column heading already says it.
struct action {
  const char* name;
  std::vector<grant> table_access::*grants;
  right implied;
};
// The order is also the column order of the table rows that ProtocolListsTheMap builds, so moving
// an entry breaks the match with PROTOCOL.md.
const action actions[] = {{"read", &table_access::read, right::read},
                          {"insert", &table_access::insert, right::write},
                          {"update", &table_access::update, right::edit},
                          {"delete", &table_access::remove, right::remove}};

// Builds a member who holds exactly the listed rights; an empty list gives a member with no module
// right at all. The result of module_index is dereferenced unchecked, so callers must pass names
// that it knows.
module_rights holding(const std::vector<std::pair<std::string_view, right>>& held) {
  module_rights r;
  r.member = true;
  for (const auto& [module, rt] : held) r.grant(*module_index(module), rt);
  return r;
}

// The complement of holding: a member with all rights on all modules except the pairs in grants.
// For a list with just lab write, the result still has lab read, edit and remove, and all four
// rights on the other modules. If this caller gets through, the map honours a right it does not
// list.
module_rights every_right_but(const std::vector<grant>& grants) {
  module_rights r;
  r.member = true;
  for (std::size_t m = 0; m < permission_modules.size(); ++m)
    for (right rt : action_rights) {
      bool listed = false;
      // Module and right must match together, and only_columns plays no part: a grant limited to
      // some columns still counts as listed and is withheld.
      for (const auto& g : grants)
        listed = listed || (g.module == permission_modules[m] && g.needs == rt);
      if (!listed) r.grant(m, rt);
    }
  return r;
}

// The expectations come from the map itself, so this proves that grants_allow agrees with the map,
// not that the map is right; NarrowedRowsRefuseTheScreensOfOtherModules pins chosen rows by hand.
TEST(ModuleRights, EveryGrantAllowsItsHolderAndEveryOtherRightIsRefused) {
  module_rights admin;
  admin.member = admin.admin = true;
  for (const auto& t : table_access_map()) {
    for (const auto& a : actions) {
      const auto& grants = t.*a.grants;
      const std::string what = std::string(t.table) + " " + a.name;
      bool anyone = false;
      for (const auto& g : grants) {
        // The simulated write changes precisely the columns the grant permits, which is the widest
        // write it should accept. The list is empty for a grant with no column limit.
        const std::vector<std::string_view> changed = g.only_columns;
        // These two names describe the caller, not a module, so they must be handled before
        // module_index is asked. A member without rights passes both; a default module_rights,
        // which is no member, passes signed_in alone.
        if (g.module == "member" || g.module == "signed_in") {
          anyone = true;
          EXPECT_TRUE(grants_allow(grants, holding({}), changed)) << what;
          EXPECT_EQ(grants_allow(grants, module_rights{}, changed), g.module == "signed_in")
              << what << " by a non-member";
          continue;
        }
        // An assertion, not an expectation, because holding dereferences the same lookup on the
        // next step.
        ASSERT_TRUE(module_index(g.module)) << what << ": unknown module " << g.module;
        EXPECT_TRUE(grants_allow(grants, holding({{g.module, g.needs}}), changed))
            << what << " by " << g.module;
        if (!g.only_columns.empty()) {
          // A write outside its own module is allowed exactly: one more column is refused.
          auto wider = changed;
          wider.push_back("notes_of_another_screen");
          // The list is cut down to this one grant, since another grant of the same table could
          // rightly allow the wider write and hide the refusal.
          EXPECT_FALSE(grants_allow({g}, holding({{g.module, g.needs}}), wider)) << what;
        }
      }
      // With a member or signed_in grant in the list, the caller from every_right_but would pass
      // through membership alone, so a refusal can be expected only without one.
      if (!anyone) {
        EXPECT_FALSE(grants_allow(grants, every_right_but(grants))) << what;
      }
      // An admin needs no particular right, but an empty list closes the action even to admins.
      EXPECT_EQ(grants_allow(grants, admin), !grants.empty()) << what;
      if (!anyone) {
        EXPECT_FALSE(grants_allow(grants, module_rights{})) << what << " by a non-member";
      }
    }
  }
}

// The grants of one list: each lets its holder through, and every other right is refused.
void expect_only_its_grants(const std::vector<grant>& grants, const std::string& what) {
  // Set when a grant is open to members or signed-in users at large. Such grants are skipped here,
  // and they also rule out the refusal check below.
  bool anyone = false;
  for (const auto& g : grants) {
    if (g.module == "member" || g.module == "signed_in") {
      anyone = true;
      continue;
    }
    EXPECT_TRUE(grants_allow(grants, holding({{g.module, g.needs}}))) << what << " by " << g.module;
  }
  if (!anyone) {
    EXPECT_FALSE(grants_allow(grants, every_right_but(grants))) << what;
  }
}

TEST(ModuleRights, EveryBucketGrantAllowsItsHolderAndEveryOtherRightIsRefused) {
  for (const auto& b : bucket_access_map()) {
    const std::string where = std::string(b.bucket) + "/" + std::string(b.folder);
    expect_only_its_grants(b.read, where + " read");
    expect_only_its_grants(b.write, where + " write");
    expect_only_its_grants(b.remove, where + " remove");
  }
  // The folder has to match as a whole path segment: doctor-signatures-x shares the prefix but
  // finds no entry. A file at the top of clinic-assets finds none either, whereas xrays resolves a
  // path under any folder such as p1.
  EXPECT_EQ(access_of_file("clinic-assets", "doctor-signatures/1-a.png")->folder,
            "doctor-signatures");
  EXPECT_EQ(access_of_file("clinic-assets", "doctor-signatures-x/1.png"), nullptr);
  EXPECT_EQ(access_of_file("clinic-assets", "top.png"), nullptr);
  EXPECT_EQ(access_of_file("xrays", "p1/1-scan.png")->bucket, "xrays");
  EXPECT_EQ(access_of_file("no-such-bucket", "x.png"), nullptr);
}

// The rows narrowed to the module that owns the data, whichever screen calls: written down
// here, apart from the map, so that a widened map fails.
TEST(ModuleRights, NarrowedRowsRefuseTheScreensOfOtherModules) {
  // The grants pointer refers to a list inside the map, so nothing is copied. An empty held means
  // a member with no module right, not a stranger.
  struct row {
    const char* what;
    const std::vector<grant>* grants;
    std::vector<std::pair<std::string_view, right>> held;
    bool allowed;
  };
  const auto& lab = *access_of_table("lab_orders");
  const auto* signatures = access_of_file("clinic-assets", "doctor-signatures/1.png");
  const auto* branding = access_of_file("clinic-branding", "logo-1.png");
  const auto* scans = access_of_file("xrays", "p1/1.png");
  const auto* reports = access_of_file("reports", "c/r.csv");
  // Refusals sit beside the nearest allowed case. Inserting a lab order needs lab write: patients
  // write has the right action on the wrong module, lab read the right module with the wrong
  // action, and both must fail.
  const row cases[] = {
      {"lab order by patients write", &lab.insert, {{"patients", right::write}}, false},
      {"lab order by lab read", &lab.insert, {{"lab", right::read}}, false},
      {"lab order by lab write", &lab.insert, {{"lab", right::write}}, true},
      {"lab status by patients edit", &lab.update, {{"patients", right::edit}}, false},
      {"lab status by lab write", &lab.update, {{"lab", right::write}}, false},
      {"lab status by lab edit", &lab.update, {{"lab", right::edit}}, true},
      {"custom report without reports",
       &access_of_call("send-custom-report")->grants,
       {{"finance", right::read}, {"dashboard", right::read}},
       false},
      {"custom report by reports read",
       &access_of_call("send-custom-report")->grants,
       {{"reports", right::read}},
       true},
      {"doctor signature with no right", &signatures->write, {}, false},
      {"doctor signature by patients write",
       &signatures->write,
       {{"patients", right::write}},
       false},
      {"doctor signature by doctors edit", &signatures->write, {{"doctors", right::edit}}, true},
      {"logo by doctors write", &branding->write, {{"doctors", right::write}}, false},
      {"logo by settings edit", &branding->write, {{"settings", right::edit}}, true},
      {"scan by patients write", &scans->write, {{"patients", right::write}}, true},
      {"scan removed by patients write", &scans->remove, {{"patients", right::write}}, false},
      {"report file by a member", &reports->read, {}, false},
      {"report file by finance read", &reports->read, {{"finance", right::read}}, false},
      {"report file by reports read", &reports->read, {{"reports", right::read}}, true},
      {"report file written by a client", &reports->write, {{"reports", right::read}}, false},
  };
  // holding sets member, so a refusal here comes from the missing right and not from missing
  // membership.
  for (const auto& c : cases)
    EXPECT_EQ(grants_allow(*c.grants, holding(c.held)), c.allowed) << c.what;
}

TEST(ModuleRights, CoverEveryTableOfTheTableApiAndEveryCall) {
  testkit::temp_dir tmp;
  auto m = testkit::open_migrated(tmp.path() / "rights.db");
  ASSERT_TRUE(m.ok()) << m.err().message;
  // Checked in both directions: a table that is not internal must have a map row, an internal one
  // must have none, and the loop after this rejects map rows naming a table the schema lacks. A
  // new table therefore fails here until its rights are decided.
  for (const auto& t : m->schema.tables()) {
    const bool reachable = t.rule.kind != catalog::rule_kind::internal;
    EXPECT_EQ(access_of_table(t.name) != nullptr, reachable) << t.name;
  }
  for (const auto& a : table_access_map())
    EXPECT_NE(m->schema.find(a.table), nullptr) << a.table << " is not a table";
  for (const char* call :
       {"clinic_role", "clinic_access", "switch_current_clinic", "verify_master_password",
        "set_master_password", "verify_recovery_phone", "verify_recovery_email",
        "send-whatsapp-message", "send-verification-email", "manage-staff",
        "record_invoice_payment", "remove_invoice_payment", "apply_stock_movement",
        "increment_report_download", "generate-report", "send-custom-report", "get_consent_link",
        "sign_consent_link"})
    EXPECT_NE(access_of_call(call), nullptr) << call;
}

TEST(ModuleRights, RequireCallRightChecksTheCallersClinic) {
  // The scope is put together by hand with a single membership, in a branch whose root is a
  // different clinic, so that the two ids can be told apart.
  scope s;
  s.user_id = "u";
  membership m;
  m.clinic_id = "branch";
  m.root_clinic = "root";
  m.rights = holding({{"reports", right::read}});
  s.memberships.push_back(m);
  // Reports read is enough for generate-report in the branch. The same call for a clinic without a
  // membership fails, and so does a call in the right clinic that needs another right.
  EXPECT_TRUE(require_call_right(s, "branch", "generate-report").ok());
  EXPECT_EQ(require_call_right(s, "other", "generate-report").err().code, "42501");
  EXPECT_EQ(require_call_right(s, "branch", "record_invoice_payment").err().message,
            "You do not have permission to do this.");
  // Root-filed data is reached through a branch's membership.
  EXPECT_FALSE(require_call_right(s, "root", "generate-report").ok());
  // The last argument lets the clinic id match the membership's root_clinic as well; without it
  // the same id is refused just above.
  EXPECT_TRUE(require_call_right(s, "root", "generate-report", true).ok());
  // An empty scope, with neither user nor membership, passes because this call is open to
  // anonymous callers. An unknown call name is answered with status 500 rather than a permission
  // error.
  EXPECT_TRUE(require_call_right(scope{}, "x", "sign_consent_link").ok());
  EXPECT_EQ(require_call_right(s, "branch", "no_such_call").err().http_status, 500);
}

// The map as server/PROTOCOL.md lists it: one line per table and per call.
std::string cell(const std::vector<grant>& grants, right implied) {
  if (grants.empty()) return "-";
  std::string out;
  for (const auto& g : grants) {
    if (!out.empty()) out += ", ";
    const bool anyone = g.module == "member" || g.module == "signed_in";
    out += g.module == "member"      ? "any member"
           : g.module == "signed_in" ? "any signed-in user"
                                     : std::string(g.module);
    // The right is printed only where it differs from the column's own. A lab write grant reads
    // "lab" in the insert column but "lab (write)" in the update column.
    if (!anyone && g.needs != implied) {
      // Indexed by the numeric value of right, so the order here has to follow the order of the
      // enum.
      const char* names[] = {"read", "write", "edit", "delete"};
      out += std::string(" (") + names[static_cast<int>(g.needs)] + ")";
    }
    // Two permitted columns a and b give ": `a`, `b` only" after the module name.
    if (!g.only_columns.empty()) {
      out += ": ";
      for (std::size_t i = 0; i < g.only_columns.size(); ++i)
        out += (i ? ", `" : "`") + std::string(g.only_columns[i]) + "`";
      out += " only";
    }
  }
  return out;
}

TEST(ModuleRights, ProtocolListsTheMap) {
  // The path is relative, so the test depends on being started in the server directory.
  std::ifstream in("PROTOCOL.md");
  ASSERT_TRUE(in) << "run from server/";
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  for (const auto& t : table_access_map()) {
    std::string line = "| `" + std::string(t.table) + "` |";
    // The built line is searched for together with its newline, so spacing, cell order and the end
    // of the row must match the document exactly.
    for (const auto& a : actions) line += " " + cell(t.*a.grants, a.implied) + " |";
    EXPECT_NE(doc.find(line + "\n"), std::string::npos) << "missing line:\n" << line;
  }
  for (const auto& c : call_access_map()) {
    // An anonymous call prints that one word in place of its grants, since no right is asked of
    // its caller.
    const std::string line =
        "| `" + std::string(c.name) + "` | " +
        (c.anonymous ? std::string("anonymous") : cell(c.grants, right::read)) + " |";
    EXPECT_NE(doc.find(line + "\n"), std::string::npos) << "missing line:\n" << line;
  }
  for (const auto& b : bucket_access_map()) {
    // An empty folder stands for the whole bucket and prints as "all". The own_files note is added
    // to the write and remove cells but not to read.
    const std::string line = "| `" + std::string(b.bucket) + "` | " +
                             (b.folder.empty() ? "all" : "`" + std::string(b.folder) + "/`") +
                             " | " + cell(b.read, right::read) + " | " +
                             cell(b.write, right::write) + (b.own_files ? ", own files" : "") +
                             " | " + cell(b.remove, right::remove) +
                             (b.own_files ? ", own files" : "") + " |";
    EXPECT_NE(doc.find(line + "\n"), std::string::npos) << "missing line:\n" << line;
  }
}

}  // namespace
}  // namespace veltrano::rules
