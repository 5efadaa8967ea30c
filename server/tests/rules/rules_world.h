/*
 * Builds a small seeded database and drives the row rules against it, so that derived fixtures can
 * compare what each person sees or may write. Seeding goes through raw_insert, which skips the
 * rules, while the *_as helpers run them around the same kind of statement inside one write
 * callback. Ids produced while seeding are kept in maps under short labels, and tests turn those
 * labels into ids again. A scope is resolved from the stored rows when it is asked for, so seeding
 * has to come before scope_of.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/value_codec.h"
#include "migrated_database.h"
#include "rules/row_rules.h"
#include "rules/scope.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::rules::testing {

using nlohmann::json;

// A migrated database with two clinic groups and the people the row-rule cases need:
//   A (root) with branch A1, created by alice; B (root), created by carol.
//   alice: admin of A (current) and of A1.   bob: receptionist of the branch A1 only.
//   carol: admin of B.   dave: receptionist of A and of B, current B (a user of two groups).
//   erin: receptionist of A whose staff row there is inactive (a deactivated member).
// Writes go through rules the way the table API runs them: prepare_write, the statement, then
// after_write per row, all in one transaction.
class rules_world : public ::testing::Test {
 protected:
  // A fixture that overrides this calls it before seeding more rows, because the lookups by name
  // read maps that are filled here.
  void SetUp() override {
    // Fixtures that open the same file a second time rely on this file name, so a rename has to be
    // made there too.
    auto m = testkit::open_migrated(tmp_.path() / "rules.db");
    ASSERT_TRUE(m.ok()) << m.err().message;
    // Both the database and the catalog must be in place before the first raw_insert, which looks
    // the table up in cat_ and writes through db_.
    db_ = std::move(m->db);
    cat_ = std::move(m->schema);

    // Users come first because the clinics below store their ids in created_by, and the
    // memberships need both.
    for (const char* name : {"alice", "bob", "carol", "dave", "erin"})
      users_[name] = raw_insert(
          "users", {{"email", std::string(name) + "@clinic.test"}, {"password_hash", "x"}});
    // The root precedes its branch, since A1 stores the id of A as its parent.
    clinics_["A"] = raw_insert("clinics", {{"name", "A"}, {"created_by", users_["alice"]}});
    clinics_["A1"] = raw_insert(
        "clinics",
        {{"name", "A1"}, {"parent_clinic_id", clinics_["A"]}, {"created_by", users_["alice"]}});
    clinics_["B"] = raw_insert("clinics", {{"name", "B"}, {"created_by", users_["carol"]}});
    member("alice", "A", "admin", true);
    member("alice", "A1", "admin", false);
    member("bob", "A1", "receptionist", true);
    member("carol", "B", "admin", true);
    member("dave", "A", "receptionist", false);
    member("dave", "B", "receptionist", true);
    member("erin", "A", "receptionist", true);
    // The id is not kept, because only the presence of this row with is_active false matters: erin
    // has a current membership of A and an inactive staff row at the same clinic.
    raw_insert("staff", {{"user_id", users_["erin"]},
                         {"clinic_id", clinics_["A"]},
                         {"name", "Erin"},
                         {"role", "receptionist"},
                         {"is_active", false}});
    staff_with_rights("bob", "A1");
  }

  // The name has to be one the catalog holds, as the answer is a reference and cannot express a
  // missing table.
  const catalog::table& table(const std::string& name) const {
    const catalog::table* t = cat_.find(name);
    EXPECT_NE(t, nullptr) << name;
    return *t;
  }

  // Lookups use at(), so a mistyped name throws instead of quietly adding an empty id, as
  // operator[] would.
  std::string user(const std::string& name) { return users_.at(name); }
  std::string clinic(const std::string& name) { return clinics_.at(name); }

  std::string member(const std::string& who, const std::string& where, const std::string& role,
                     bool current) {
    const std::string id = raw_insert("clinic_members", {{"user_id", users_.at(who)},
                                                         {"clinic_id", clinics_.at(where)},
                                                         {"role", role},
                                                         {"is_current", current}});
    // The key joins person and clinic, for example "alice@A1", and membership() builds the same
    // key. Seeding the same pair again would replace the remembered id.
    memberships_[who + "@" + where] = id;
    return id;
  }

  // An active staff row of `who` at `where` holding every module right but the staff module's,
  // so the row rules alone decide what the member reaches.
  std::string staff_with_rights(const std::string& who, const std::string& where) {
    // The staff row is inserted first because every permission row carries its id. is_active is
    // left out, so the column's default applies.
    const std::string staff = raw_insert("staff", {{"user_id", users_.at(who)},
                                                   {"clinic_id", clinics_.at(where)},
                                                   {"name", who},
                                                   {"role", "receptionist"}});
    for (auto module : permission_modules) {
      if (module == "staff") continue;
      raw_insert("staff_permissions", {{"staff_id", staff},
                                       {"clinic_id", clinics_.at(where)},
                                       {"module", std::string(module)},
                                       {"can_read", true},
                                       {"can_write", true},
                                       {"can_edit", true},
                                       {"can_delete", true}});
    }
    return staff;
  }

  std::string membership(const std::string& who, const std::string& where) {
    return memberships_.at(who + "@" + where);
  }

  // An empty name leaves the claims unset, which gives the anonymous scope; any other name must be
  // a seeded user. The scope is returned by value, so after changing memberships or rights a test
  // calls this again rather than reusing an earlier one.
  scope scope_of(const std::string& who) {
    std::optional<auth::claims> claims;
    if (!who.empty()) claims = auth::claims{users_.at(who), who + "@clinic.test", 0};
    auto s = db_->read([&](store::connection& c) { return resolve_scope(c, cat_, claims); });
    EXPECT_TRUE(s.ok()) << s.err().message;
    return *s;
  }

  // Inserts a row as the server itself (no rules) and answers its id.
  std::string raw_insert(const std::string& table_name, const json& row) {
    auto r =
        db_->write([&](store::connection& c) { return insert_sql(c, table(table_name), row); });
    // This is EXPECT rather than ASSERT because a fatal assertion cannot be used in a function
    // that returns a value. After a failure the caller goes on with an empty id.
    EXPECT_TRUE(r.ok()) << table_name << ": " << r.err().message;
    return r.ok() ? r->at("id").get<std::string>() : std::string();
  }

  json raw_get(const std::string& table_name, const std::string& id) {
    const catalog::table& t = table(table_name);
    auto r = db_->read([&](store::connection& c) -> core::result<json> {
      auto rows = c.query("SELECT * FROM \"" + t.name + "\" WHERE \"id\" = ?", {id});
      if (!rows.ok()) return rows.err();
      // An absent row answers JSON null without failing the test, so a caller can check that a row
      // is gone. A failed query also ends in null, but the EXPECT below records it.
      if (rows->data.empty()) return json(nullptr);
      return decode(t, rows->columns, rows->data.front());
    });
    EXPECT_TRUE(r.ok()) << r.err().message;
    return r.ok() ? *r : json();
  }

  // The ids of `t` that the scope's predicate for `op` selects.
  std::set<std::string> selected(const catalog::table& t, operation op, const scope& s,
                                 bool names_clinic) {
    auto r = db_->read([&](store::connection& c) -> core::result<std::set<std::string>> {
      // The alias given to the predicate must be the one the query below assigns to the table,
      // since the generated SQL refers to columns through it.
      auto p = row_predicate(t, op, s, "\"x\"", names_clinic);
      if (!p.ok()) return p.err();
      auto rows = c.query("SELECT \"x\".\"id\" FROM \"" + t.name + "\" AS \"x\" WHERE " + p->sql,
                          p->params);
      if (!rows.ok()) return rows.err();
      std::set<std::string> ids;
      for (const auto& row : rows->data) ids.insert(std::get<std::string>(row[0]));
      return ids;
    });
    // An error also yields an empty set, but it is recorded as a failure here, so it cannot pass
    // for a predicate that selects nothing.
    EXPECT_TRUE(r.ok()) << t.name << ": " << r.err().message;
    return r.ok() ? *r : std::set<std::string>();
  }

  // An insert through the rules; answers the stored row.
  core::result<json> insert_as(const scope& s, const std::string& table_name, json row) {
    const catalog::table& t = table(table_name);
    return db_->write([&](store::connection& c) -> core::result<json> {
      // The row is a by-value copy, and the same copy goes to insert_sql, so anything
      // prepare_write changes in it reaches the statement but not the caller's json.
      if (auto st = prepare_write(c, t, operation::insert, s, row); !st.ok()) return st.err();
      auto stored = insert_sql(c, t, row);
      if (!stored.ok()) return stored;
      // This check gets the stored row, with generated values such as the id, and no old row. It
      // runs in the same callback as the insert, so a refusal here becomes the answer even though
      // the statement has already succeeded.
      if (auto st = after_write(c, t, operation::insert, s, *stored, nullptr); !st.ok())
        return st.err();
      return stored;
    });
  }

  // An update of row `id` through the rules; answers the rows changed (empty: not selected).
  core::result<std::vector<json>> update_as(const scope& s, const std::string& table_name,
                                            const std::string& id, json patch) {
    const catalog::table& t = table(table_name);
    return db_->write([&](store::connection& c) -> core::result<std::vector<json>> {
      if (auto st = prepare_write(c, t, operation::update, s, patch); !st.ok()) return st.err();
      // The old rows are read before the statement because after_write compares against them. An
      // id the predicate does not select gives an empty list, so the loop is skipped and the
      // answer is a success with no rows, not an error.
      auto old_rows = select_where_id(c, t, operation::update, s, id);
      if (!old_rows.ok()) return old_rows.err();
      std::vector<json> out;
      for (const auto& old_row : *old_rows) {
        std::string sql = "UPDATE \"" + t.name + "\" SET ";
        std::vector<store::value> params;
        bool first = true;
        // A patch of name and status becomes "name" = ?, "status" = ?, with the values pushed in
        // the same order. The id is bound last because its placeholder follows the SET list.
        for (const auto& [key, value] : patch.items()) {
          auto v = catalog::encode_value(*t.find(key), value);
          if (!v.ok()) return v.err();
          sql += std::string(first ? "" : ", ") + "\"" + key + "\" = ?";
          params.push_back(*v);
          first = false;
        }
        // The id alone is enough here, as the predicate was already applied when old_rows was
        // selected.
        sql += " WHERE \"id\" = ? RETURNING *";
        params.emplace_back(id);
        auto rows = c.query(sql, params);
        if (!rows.ok()) return rows.err();
        json new_row = decode(t, rows->columns, rows->data.front());
        if (auto st = after_write(c, t, operation::update, s, new_row, old_row); !st.ok())
          return st.err();
        out.push_back(new_row);
      }
      return out;
    });
  }

  // A delete of row `id` through the rules; answers the rows deleted.
  core::result<std::vector<json>> remove_as(const scope& s, const std::string& table_name,
                                            const std::string& id) {
    const catalog::table& t = table(table_name);
    return db_->write([&](store::connection& c) -> core::result<std::vector<json>> {
      // A delete sends no columns, but prepare_write still takes a row, so it gets an empty
      // object.
      json none = json::object();
      if (auto st = prepare_write(c, t, operation::remove, s, none); !st.ok()) return st.err();
      // Read before deleting, since these contents are needed afterwards both by after_write and
      // as the answer.
      auto old_rows = select_where_id(c, t, operation::remove, s, id);
      if (!old_rows.ok()) return old_rows.err();
      for (const auto& old_row : *old_rows) {
        auto r = c.execute("DELETE FROM \"" + t.name + "\" WHERE \"id\" = ?", {id});
        if (!r.ok()) return r.err();
        // The null stands where the new row would be, the mirror image of an insert, which has no
        // old row.
        if (auto st = after_write(c, t, operation::remove, s, nullptr, old_row); !st.ok())
          return st.err();
      }
      return *old_rows;
    });
  }

  // Shared by raw_insert and insert_as, and applies no row rules itself. Column names,
  // placeholders and values grow together in one loop, so a row with clinic_id and name gives two
  // quoted names, "?, ?" and two parameters in matching order.
  static core::result<json> insert_sql(store::connection& c, const catalog::table& t,
                                       const json& row) {
    std::string cols, marks;
    std::vector<store::value> params;
    for (const auto& [key, value] : row.items()) {
      const catalog::column* col = t.find(key);
      // Keys are concatenated into the SQL text, so each must name a catalog column before it is
      // used; an unknown one answers 42703 and no statement runs.
      if (col == nullptr) return core::bad_request("unknown column " + key, "42703");
      auto v = catalog::encode_value(*col, value);
      if (!v.ok()) return v.err();
      cols += std::string(cols.empty() ? "" : ", ") + "\"" + key + "\"";
      marks += marks.empty() ? "?" : ", ?";
      params.push_back(*v);
    }
    auto rows = c.query(
        "INSERT INTO \"" + t.name + "\" (" + cols + ") VALUES (" + marks + ") RETURNING *", params);
    if (!rows.ok()) return rows.err();
    return decode(t, rows->columns, rows->data.front());
  }

  // Names and cells are matched by position. Each name must be a column of t, because its catalog
  // type decides how the cell is turned into JSON.
  static json decode(const catalog::table& t, const std::vector<std::string>& names,
                     const std::vector<store::value>& cells) {
    json out = json::object();
    for (std::size_t i = 0; i < names.size(); ++i)
      out[names[i]] = catalog::decode_value(t.find(names[i])->type, cells[i]);
    return out;
  }

  core::result<std::vector<json>> select_where_id(store::connection& c, const catalog::table& t,
                                                  operation op, const scope& s,
                                                  const std::string& id) {
    auto p = row_predicate(t, op, s, "\"x\"", false);
    if (!p.ok()) return p.err();
    // The id is bound first because its placeholder precedes those of the predicate in the WHERE
    // clause.
    std::vector<store::value> params{id};
    params.insert(params.end(), p->params.begin(), p->params.end());
    auto rows = c.query(
        "SELECT * FROM \"" + t.name + "\" AS \"x\" WHERE \"x\".\"id\" = ? AND " + p->sql, params);
    if (!rows.ok()) return rows.err();
    std::vector<json> out;
    for (const auto& r : rows->data) out.push_back(decode(t, rows->columns, r));
    return out;
  }

  // Declared before db_ because members are destroyed in reverse order: the database goes away
  // while the directory holding its file is still there.
  testkit::temp_dir tmp_;
  std::unique_ptr<store::database> db_;
  catalog::catalog cat_;
  std::map<std::string, std::string> users_;
  std::map<std::string, std::string> clinics_;
  std::map<std::string, std::string> memberships_;
};

// "ok", or the code of the error a rule answered.
template <class T>
std::string code_of(const core::result<T>& r) {
  // Lets one string comparison cover both outcomes, such as "ok" for an accepted write or "42703"
  // for an unknown column.
  return r.ok() ? "ok" : r.err().code;
}

}  // namespace veltrano::rules::testing
