#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "rules/row_rules.h"
#include "rules/rules_world.h"
#include "rules/write_policy.h"

namespace veltrano::rules::testing {
namespace {

using catalog::rule_kind;

// Who the world's people are, written down independently of the rules under test.
struct person {
  std::set<std::string> members;
  std::string current;  // empty: none
  std::set<std::string> admin_of;
};

const std::map<std::string, person>& people() {
  static const std::map<std::string, person> p{
      {"alice", {{"A", "A1"}, "A", {"A", "A1"}}},
      {"bob", {{"A1"}, "A1", {}}},
      {"carol", {{"B"}, "B", {"B"}}},
      {"dave", {{"A", "B"}, "B", {}}},
      {"erin", {{}, "", {}}},
  };
  return p;
}

std::string root_of(const std::string& label) {
  return label == "A1" ? "A" : label;
}
std::string owner_of(const std::string& label) {
  return label == "B" ? "carol" : "alice";
}

const char* op_name(operation op, bool names_clinic) {
  switch (op) {
    case operation::read:
      return names_clinic ? "read naming clinics" : "read naming none";
    case operation::insert:
      return "insert";
    case operation::update:
      return "update";
    case operation::remove:
      return "delete";
  }
  return "?";
}

// Seeds one row of every table per clinic (A, A1, B), parents first, each row filed under
// that clinic; and builds the rows the insert cases send.
class RowMatrixTest : public rules_world {
 protected:
  void SetUp() override {
    rules_world::SetUp();
    staff_with_rights("dave", "A");
    staff_with_rights("dave", "B");
  }

  json value_for(const catalog::column& c) {
    const int n = ++counter_;
    if (c.name == "role") return "receptionist";
    if (c.name == "module") return "dashboard";
    if (c.name == "direction") return "bill";
    if (c.name == "token") {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%032x", n);
      return buf;
    }
    switch (c.type) {
      case catalog::col_type::uuid: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "00000000-0000-4000-8000-%012d", n);
        return buf;
      }
      case catalog::col_type::integer:
      case catalog::col_type::numeric:
        return 1;
      case catalog::col_type::boolean:
        return false;
      case catalog::col_type::json:
        return json::array();
      case catalog::col_type::date:
        return "2024-05-01";
      case catalog::col_type::time:
        return "10:00";
      case catalog::col_type::timestamptz:
        return "2024-05-01T10:00:00.000Z";
      case catalog::col_type::text:
        break;
    }
    return "v" + std::to_string(n);
  }

  const catalog::foreign_key* fk_of(const catalog::table& t, const std::string& column) {
    for (const auto& fk : t.fks)
      if (fk.column == column) return &fk;
    return nullptr;
  }

  // The required columns of a row of `t`; foreign keys point at parents picked by parent_label.
  template <class PickLabel>
  json row_for(const catalog::table& t, PickLabel parent_label, bool with_clinic) {
    json row = json::object();
    for (const auto& c : t.columns) {
      if (c.name == "id" || c.name == "created_at") continue;
      const bool clinic_column = c.name == t.rule.column && t.rule.kind != rule_kind::via &&
                                 t.rule.kind != rule_kind::self;
      if (clinic_column && !with_clinic) continue;
      if (const auto* fk = fk_of(t, c.name)) {
        if (c.not_null || clinic_column)
          row[c.name] = seed(fk->ref_table, parent_label(*table_ptr(fk->ref_table)));
        continue;
      }
      if (c.not_null && !c.has_default) row[c.name] = value_for(c);
    }
    return row;
  }

  const catalog::table* table_ptr(const std::string& name) { return cat_.find(name); }

  std::string seed(const std::string& table_name, const std::string& label) {
    if (table_name == "clinics") return clinic(label);
    if (table_name == "users") return user(owner_of(label));
    auto key = std::make_pair(table_name, label);
    if (auto it = seeded_.find(key); it != seeded_.end()) return it->second;
    std::string id;
    if (table_name == "clinic_members") {
      id = *db_->read([&](store::connection& c) -> core::result<std::string> {
        auto r = c.query(
            "SELECT \"id\" FROM \"clinic_members\" WHERE \"user_id\" = ? AND \"clinic_id\" = ?",
            {user(owner_of(label)), clinic(label)});
        if (!r.ok()) return r.err();
        return std::get<std::string>(r->data.at(0).at(0));
      });
    } else {
      json row = row_for(
          table(table_name), [&](const catalog::table&) { return label; }, true);
      // An issued invoice, which takes discounts as well as lines.
      if (table_name == "invoices") row["status"] = "pending";
      id = raw_insert(table_name, row);
    }
    seeded_[key] = id;
    return id;
  }

  // The independent model of the row rules for the seeded row of clinic `label`.
  bool expected_visible(const catalog::table& t, const person& p, const std::string& who,
                        operation op, bool names_clinic, const std::string& label) {
    switch (t.rule.kind) {
      case rule_kind::internal:
      case rule_kind::public_read:
        return false;
      case rule_kind::via:
        return expected_visible(table(t.rule.parent_table), p, who, op, names_clinic, label);
      case rule_kind::self:
        return owner_of(label) == who || p.admin_of.count(label) > 0;
      case rule_kind::clinic:
      case rule_kind::root_clinic:
      case rule_kind::service:
        break;
    }
    if (t.name == "clinic_feedback" && op == operation::read) return false;
    const bool narrowed = op == operation::read && !names_clinic && t.name != "clinics";
    std::set<std::string> reach;
    if (narrowed) {
      if (!p.current.empty()) reach.insert(p.current);
      if (!p.current.empty() && t.rule.kind == rule_kind::root_clinic)
        reach.insert(root_of(p.current));
    } else {
      for (const auto& m : p.members) {
        reach.insert(m);
        if (t.rule.kind == rule_kind::root_clinic) reach.insert(root_of(m));
      }
    }
    bool visible = reach.count(label) > 0;
    // Seeded staff rows have no login and nobody holds module rights: only admins remain.
    if (t.name == "staff_permissions") visible = visible && p.admin_of.count(label) > 0;
    return visible;
  }

  int counter_ = 0;
  std::map<std::pair<std::string, std::string>, std::string> seeded_;
};

TEST_F(RowMatrixTest, EveryTableShowsEachPersonExactlyTheRowsTheRulesAllow) {
  const std::vector<std::string> labels{"A", "A1", "B"};
  for (const auto& t : cat_.tables()) {
    if (t.rule.kind == rule_kind::internal) continue;
    for (const auto& l : labels) seed(t.name, l);
  }

  const std::vector<std::pair<operation, bool>> requests{{operation::read, false},
                                                         {operation::read, true},
                                                         {operation::update, false},
                                                         {operation::remove, false}};
  int checked = 0;
  for (const auto& [who, p] : people()) {
    const scope s = scope_of(who);
    for (const auto& t : cat_.tables()) {
      if (t.rule.kind == rule_kind::internal) continue;
      for (const auto& [op, names_clinic] : requests) {
        const auto seen = selected(t, op, s, names_clinic);
        for (const auto& label : labels) {
          const bool expected = expected_visible(t, p, who, op, names_clinic, label);
          EXPECT_EQ(seen.count(seed(t.name, label)) > 0, expected)
              << who << " / " << t.name << " / " << op_name(op, names_clinic) << " / row of "
              << label;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST_F(RowMatrixTest, AnonymousScopeReachesNoTable) {
  for (const auto& t : cat_.tables())
    if (t.rule.kind != rule_kind::internal) seed(t.name, "A");
  const scope anonymous = scope_of("");
  for (const auto& t : cat_.tables()) {
    if (t.find("id") == nullptr) continue;  // internal tables keyed otherwise
    for (operation op : {operation::read, operation::update, operation::remove})
      EXPECT_TRUE(selected(t, op, anonymous, true).empty()) << t.name;
  }

  json row = {{"name", "x"}};
  auto r = insert_as(anonymous, "patients", row);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.err().http_status, 401);
  EXPECT_EQ(r.err().code, "42501");
}

// A member of A writes nothing into B: a row filed under B, or a child of a B row.
TEST_F(RowMatrixTest, InsertsIntoAnotherGroupAreRefusedOnEveryTable) {
  const scope alice = scope_of("alice");
  int checked = 0;
  for (const auto& t : cat_.tables()) {
    // Tables only procedures write refuse every client insert before any clinic is read.
    if (t.rule.kind == rule_kind::internal || t.name == "clinics" ||
        !client_may(t, operation::insert))
      continue;
    json row = row_for(
        t, [](const catalog::table&) { return std::string("B"); }, true);
    if (t.rule.kind == rule_kind::self) row["user_id"] = user("alice");
    // The ledger's clinic is stamped from its invoice.
    if (t.name == "ledger_entries") row["invoice_id"] = seed("invoices", "B");
    auto r = insert_as(alice, t.name, row);
    ASSERT_FALSE(r.ok()) << t.name << " accepted " << row.dump();
    // A row filed under B is refused by its clinic; a child of a B row names a parent out of
    // reach, which answers as a missing one.
    const bool child = t.rule.kind == rule_kind::via || t.name == "ledger_entries" ||
                       t.name == "vendor_transactions" || t.name == "privilege_coupons";
    EXPECT_EQ(r.err().code, child ? "23503" : "42501") << t.name << ": " << r.err().message;
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

// bob works at the branch A1: rows without a clinic land in A1, root-filed rows in A, and
// children follow their parent; each is then visible to him.
TEST_F(RowMatrixTest, InsertsWithoutClinicAreFiledUnderTheCurrentClinicOrItsRoot) {
  const scope bob = scope_of("bob");
  const std::set<std::string> privileged{"clinics",           "clinic_members",  "staff",
                                         "staff_permissions", "clinic_settings", "attendance"};
  auto parent_label = [](const catalog::table& parent) {
    return std::string(parent.rule.kind == rule_kind::root_clinic ? "A" : "A1");
  };
  int inserted = 0;
  for (const auto& t : cat_.tables()) {
    if (t.rule.kind == rule_kind::internal || t.rule.kind == rule_kind::service ||
        privileged.count(t.name) > 0 || !client_may(t, operation::insert))
      continue;
    auto r = insert_as(bob, t.name, row_for(t, parent_label, false));
    ASSERT_TRUE(r.ok()) << t.name << ": " << r.err().message;
    if (t.rule.kind != rule_kind::via) {
      const std::string expected =
          t.rule.kind == rule_kind::root_clinic ? clinic("A") : clinic("A1");
      EXPECT_EQ(r->at(t.rule.column), expected) << t.name;
    }
    if (t.name != "clinic_feedback") {
      EXPECT_EQ(selected(t, operation::read, bob, false).count(r->at("id").get<std::string>()), 1u)
          << t.name;
    }
    ++inserted;
  }
  EXPECT_GT(inserted, 35);
}

// Every foreign key of the catalog: naming another clinic's row answers exactly what naming no
// row at all answers (23503), on insert and on update; bob at the branch names his root's rows.
TEST_F(RowMatrixTest, ForeignKeysNameOnlyRowsWithinReach) {
  const scope bob = scope_of("bob");
  const std::set<std::string> privileged{"clinics",           "clinic_members",  "staff",
                                         "staff_permissions", "clinic_settings", "attendance"};
  auto parent_label = [](const catalog::table& parent) {
    return std::string(parent.rule.kind == rule_kind::root_clinic ? "A" : "A1");
  };
  const std::string missing = "00000000-0000-4000-8000-0000000000ff";
  int checked = 0;
  for (const auto& t : cat_.tables()) {
    if (t.rule.kind == rule_kind::internal || t.rule.kind == rule_kind::service ||
        privileged.count(t.name) > 0 || !client_may(t, operation::insert))
      continue;
    for (const auto& fk : t.fks) {
      const catalog::table* ref = table_ptr(fk.ref_table);
      // No client writes a [server] column, so it names nothing a client could probe.
      if (fk.ref_table == "clinics" || fk.ref_table == "users" ||
          ref->rule.kind == rule_kind::internal || t.find(fk.column)->server_only)
        continue;
      const std::string what = t.name + "." + fk.column;
      const json row = row_for(t, parent_label, false);
      json foreign = row, nowhere = row;
      foreign[fk.column] = seed(fk.ref_table, "B");
      nowhere[fk.column] = missing;
      auto a = insert_as(bob, t.name, foreign);
      auto b = insert_as(bob, t.name, nowhere);
      ASSERT_FALSE(a.ok()) << what << " accepted another clinic's row";
      ASSERT_FALSE(b.ok()) << what;
      EXPECT_EQ(a.err().code, "23503") << what << ": " << a.err().message;
      EXPECT_EQ(a.err().to_json(), b.err().to_json()) << what;

      auto own = insert_as(bob, t.name, row);
      ASSERT_TRUE(own.ok()) << what << ": " << own.err().message;
      if (client_may(t, operation::update)) {
        const std::string id = own->at("id");
        auto moved = update_as(bob, t.name, id, {{fk.column, seed(fk.ref_table, "B")}});
        auto lost = update_as(bob, t.name, id, {{fk.column, missing}});
        // A column no update may name is refused alike for every value; else out of reach
        // answers as missing.
        auto kept = update_as(bob, t.name, id, {{fk.column, own->at(fk.column)}});
        ASSERT_FALSE(moved.ok()) << what << " re-pointed at another clinic's row";
        ASSERT_FALSE(lost.ok()) << what;
        EXPECT_EQ(moved.err().to_json(), lost.err().to_json()) << what;
        if (kept.ok())
          EXPECT_EQ(moved.err().code, "23503") << what;
        else
          EXPECT_EQ(moved.err().to_json(), kept.err().to_json()) << what;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}

TEST_F(RowMatrixTest, ReadsNamingNoClinicListTheCurrentClinicFirstThenItsRoot) {
  auto switched = update_as(scope_of("alice"), "clinic_members", membership("alice", "A1"),
                            {{"is_current", true}});
  ASSERT_TRUE(switched.ok()) << switched.err().message;
  const scope alice_at_branch = scope_of("alice");
  ASSERT_EQ(alice_at_branch.current_clinic, clinic("A1"));

  // Root rows inserted first: insertion order alone would list them first.
  const std::string root_row = raw_insert("patients", {{"clinic_id", clinic("A")}, {"name", "r"}});
  const std::string branch_row =
      raw_insert("patients", {{"clinic_id", clinic("A1")}, {"name", "b"}});
  const catalog::table& t = table("patients");
  auto order = default_order(t, alice_at_branch, "\"x\"");
  auto pred = row_predicate(t, operation::read, alice_at_branch, "\"x\"", false);
  ASSERT_TRUE(pred.ok());
  std::vector<store::value> params = pred->params;
  params.insert(params.end(), order.params.begin(), order.params.end());
  auto ids = db_->read([&](store::connection& c) {
    return c.query("SELECT \"x\".\"id\" FROM \"patients\" AS \"x\" WHERE " + pred->sql +
                       " ORDER BY " + order.sql,
                   params);
  });
  ASSERT_TRUE(ids.ok()) << ids.err().message;
  ASSERT_EQ(ids->data.size(), 2u);
  EXPECT_EQ(std::get<std::string>(ids->data[0][0]), branch_row);
  EXPECT_EQ(std::get<std::string>(ids->data[1][0]), root_row);
}

}  // namespace
}  // namespace veltrano::rules::testing
