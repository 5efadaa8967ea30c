#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "booking/clinic_clock.h"
#include "booking/procedure_env.h"
#include "catalog/catalog.h"
#include "migrated_database.h"
#include "recorded_changes.h"
#include "rest/rpc_registry.h"
#include "rules/scope.h"
#include "rules/stored_value.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::booking::testing {

using nlohmann::json;

// A migrated database with a clinic group and a fixed clinic clock:
//   "smile" (root, slug smile, two doctors) with branch "north" (slug smile-north, no doctors);
//   "plain" (root, no slug). The clock reads Monday 2030-01-07 10:00 in the clinic's time zone.
class booking_world : public ::testing::Test {
 protected:
  void SetUp() override {
    auto m = testkit::open_migrated(tmp_.path() / "booking.db");
    ASSERT_TRUE(m.ok()) << m.err().message;
    db_ = std::move(m->db);
    schema_ = std::make_unique<catalog::catalog>(std::move(m->schema));

    now_ms_ = at("2030-01-07", 10 * 60);
    env_.now = [this] { return now_ms_; };

    smile_ = insert("clinics", {"name", "slug"}, {"Smile Dental", "smile"});
    north_ = insert("clinics", {"name", "slug", "parent_clinic_id"},
                    {"Smile North", "smile-north", smile_});
    plain_ = insert("clinics", {"name"}, {"Plain Clinic"});
    insert("doctors", {"clinic_id", "name"}, {smile_, "Dr One"});
    insert("doctors", {"clinic_id", "name"}, {smile_, "Dr Two"});
  }

  // The epoch milliseconds of a local clinic date and minute of the day.
  static std::int64_t at(const std::string& date, int minute) {
    return (*parse_day(date) * 1440 + minute - clinic_utc_offset_minutes) * 60000;
  }

  std::string insert(const std::string& table, const std::vector<std::string>& columns,
                     const std::vector<store::value>& values) {
    std::string sql = "INSERT INTO \"" + table + "\" (";
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      sql += (i ? ", \"" : "\"") + columns[i] + "\"";
      marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ") RETURNING \"id\"";
    auto r = db_->write([&](store::connection& c) { return c.query(sql, values); });
    EXPECT_TRUE(r.ok()) << table << ": " << r.err().message;
    return r.ok() ? rules::text_or_empty(r->data.at(0).at(0)) : std::string();
  }

  store::rows select(const std::string& sql, const std::vector<store::value>& params = {}) {
    auto r = db_->read([&](store::connection& c) { return c.query(sql, params); });
    EXPECT_TRUE(r.ok()) << r.err().message;
    return r.ok() ? *r : store::rows{};
  }

  std::int64_t count(const std::string& sql, const std::vector<store::value>& params = {}) {
    auto rows = select(sql, params);
    return std::get<std::int64_t>(rows.data.at(0).at(0));
  }

  using procedure = core::result<json> (*)(rest::rpc_context&, const json&, const procedure_env&);

  // One call as the rpc endpoint makes it: anonymous, inside one write transaction.
  core::result<json> call(procedure fn, const json& args,
                          const std::string& address = "203.0.113.7") {
    return db_->write([&](store::connection& c) -> core::result<json> {
      rest::rpc_context ctx{c, anonymous_, address, *schema_, changes_};
      return fn(ctx, args, env_);
    });
  }

  testkit::temp_dir tmp_;
  std::unique_ptr<store::database> db_;
  std::unique_ptr<catalog::catalog> schema_;
  rules::scope anonymous_;
  testkit::recorded_changes changes_;
  procedure_env env_;
  std::int64_t now_ms_ = 0;
  std::string smile_, north_, plain_;
};

}  // namespace veltrano::booking::testing
