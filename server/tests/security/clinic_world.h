#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auth/crypto.h"
#include "auth/time_text.h"
#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "migrated_database.h"
#include "outbound/mailer.h"
#include "outbound/whatsapp_sender.h"
#include "rules/scope.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::testing {

// A route's answer as a client reads it: the status and the parsed body.
struct route_answer {
  int status;
  nlohmann::json body;
};

// Keeps every mail instead of sending it.
class recording_mailer : public outbound::mailer {
 public:
  core::status send(const outbound::mail_message& m) override {
    std::lock_guard lock(mutex_);
    sent.push_back(m);
    return core::ok_v;
  }
  std::vector<outbound::mail_message> sent;

 private:
  std::mutex mutex_;
};

// Keeps every WhatsApp message; fails them all while `failing` is set.
class recording_whatsapp : public outbound::whatsapp_sender {
 public:
  core::result<outbound::whatsapp_receipt> send(const outbound::whatsapp_message& m) override {
    std::lock_guard lock(mutex_);
    if (failing) return core::error{502, "502", "provider down"};
    sent.push_back(m);
    return outbound::whatsapp_receipt{"msg-" + std::to_string(sent.size()), 0.115};
  }
  bool failing = false;
  std::vector<outbound::whatsapp_message> sent;

 private:
  std::mutex mutex_;
};

// A migrated database with two clinic groups, on a clock the test moves:
//   A (root, phone 919800000001) with branch A1; B (root).
//   owner: admin of A (current) and A1.   nurse: receptionist of A.
//   branch: receptionist of A1 only.   other: admin of B.   lost: receptionist of A, inactive.
class clinic_world : public ::testing::Test {
 protected:
  void SetUp() override {
    auto m = testkit::open_migrated(tmp_.path() / "world.db");
    ASSERT_TRUE(m.ok()) << m.err().message;
    db_ = std::move(m->db);
    schema_.emplace(std::move(m->schema));

    for (const char* name : {"owner", "nurse", "branch", "other", "lost"})
      users_[name] = insert("INSERT INTO users (email, password_hash) VALUES (?, 'x') RETURNING id",
                            {std::string(name) + "@clinic.test"});
    clinics_["A"] = insert("INSERT INTO clinics (name) VALUES ('A') RETURNING id", {});
    clinics_["A1"] =
        insert("INSERT INTO clinics (name, parent_clinic_id) VALUES ('A1', ?) RETURNING id",
               {clinics_["A"]});
    clinics_["B"] = insert("INSERT INTO clinics (name) VALUES ('B') RETURNING id", {});
    member("owner", "A", "admin", true);
    member("owner", "A1", "admin", false);
    member("nurse", "A", "receptionist", true);
    member("branch", "A1", "receptionist", true);
    member("other", "B", "admin", true);
    member("lost", "A", "receptionist", true, false);
    settings_["A"] = insert(
        "INSERT INTO clinic_settings (clinic_id, clinic_name, phone) VALUES (?, 'Bright Teeth', "
        "'919800000001') RETURNING id",
        {clinics_["A"]});
    settings_["B"] = insert(
        "INSERT INTO clinic_settings (clinic_id, phone) VALUES (?, '919800000002') RETURNING id",
        {clinics_["B"]});
  }

  std::string member(const std::string& who, const std::string& where, const std::string& role,
                     bool current, bool active = true) {
    exec("INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, ?, ?)",
         {clinics_.at(where), users_.at(who), role, std::int64_t{current ? 1 : 0}});
    const std::string staff = insert(
        "INSERT INTO staff (user_id, clinic_id, name, role, is_active) VALUES (?, ?, ?, ?, ?) "
        "RETURNING id",
        {users_.at(who), clinics_.at(where), who, role, std::int64_t{active ? 1 : 0}});
    // Staff hold every module right but the staff module's, so the row rules and privilege
    // rules decide these tests; tests of module rights set their own.
    if (role != "admin")
      exec(
          "INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read, can_write, "
          "can_edit, can_delete) SELECT ?, ?, value, 1, 1, 1, 1 FROM json_each(?) "
          "WHERE value <> 'staff'",
          {staff, clinics_.at(where), every_module()});
    return staff;
  }

  static std::string every_module() {
    std::string list = "[";
    for (auto m : rules::permission_modules)
      list += (list.size() > 1 ? ",\"" : "\"") + std::string(m) + "\"";
    return list + "]";
  }

  std::string insert(const std::string& sql, const std::vector<store::value>& params) {
    auto r = db_->write([&](store::connection& c) { return c.query(sql, params); });
    EXPECT_TRUE(r.ok()) << sql << ": " << r.err().message;
    if (!r.ok() || r->data.empty()) return "";
    return std::get<std::string>(r->data[0][0]);
  }

  void exec(const std::string& sql, const std::vector<store::value>& params) {
    auto r = db_->write([&](store::connection& c) { return c.execute(sql, params); });
    EXPECT_TRUE(r.ok()) << sql << ": " << r.err().message;
  }

  // The first column of the first row, as text ("" for none or NULL).
  std::string text(const std::string& sql, const std::vector<store::value>& params) {
    auto r = db_->read([&](store::connection& c) { return c.query(sql, params); });
    EXPECT_TRUE(r.ok()) << sql << ": " << r.err().message;
    if (!r.ok() || r->data.empty()) return "";
    const auto& v = r->data[0][0];
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    return "";
  }

  std::int64_t count(const std::string& table) {
    return std::stoll(text("SELECT count(*) FROM " + table, {}));
  }

  std::optional<auth::claims> claims_of(const std::string& who) {
    if (who.empty()) return std::nullopt;
    return auth::claims{users_.at(who), who + "@clinic.test", 0};
  }

  rules::scope scope_of(const std::string& who) {
    auto claims = claims_of(who);
    auto s =
        db_->read([&](store::connection& c) { return rules::resolve_scope(c, *schema_, claims); });
    EXPECT_TRUE(s.ok()) << s.err().message;
    return *s;
  }

  std::string user(const std::string& name) { return users_.at(name); }
  std::string clinic(const std::string& name) { return clinics_.at(name); }
  std::string settings(const std::string& name) { return settings_.at(name); }
  const catalog::catalog& schema() { return *schema_; }
  store::database& db() { return *db_; }

  // The test's clock: real time at the start, moved by advance().
  std::int64_t now() const { return now_; }
  void advance(std::int64_t seconds) { now_ += seconds; }

 private:
  testkit::temp_dir tmp_;
  std::unique_ptr<store::database> db_;
  std::optional<catalog::catalog> schema_;
  std::map<std::string, std::string> users_, clinics_, settings_;
  std::int64_t now_ = auth::unix_now();
};

}  // namespace veltrano::testing
