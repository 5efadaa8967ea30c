/*
 * Builds a ready-to-use storage backend for tests: a temporary folder, a migrated database with
 * two clinics in it, the catalog read from that database, and a signer and verifier that share one
 * secret. The constructor does the work in that order, because each step needs the one before.
 * Tests then hand the public members to the service they exercise and call token_for() to act as
 * one of the users.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "migrations_dir.h"
#include "auth/token_signer.h"
#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::testkit {

// A migrated database in a temporary data folder with two clinics, each with one admin:
// user_a of clinic_a and user_b of clinic_b. Tokens are signed with the fixture's secret.
class seeded_clinics {
 public:
  static constexpr const char* secret = "storage-and-realtime-test-secret";
  static constexpr const char* clinic_a = "aaaaaaaa-0000-4000-8000-000000000001";
  static constexpr const char* clinic_b = "bbbbbbbb-0000-4000-8000-000000000002";
  static constexpr const char* user_a = "aaaaaaaa-1111-4000-8000-000000000001";
  static constexpr const char* user_b = "bbbbbbbb-1111-4000-8000-000000000002";
  // Signed in, but a member of no clinic.
  static constexpr const char* user_none = "cccccccc-1111-4000-8000-000000000003";

  // Failures are reported with EXPECT because GoogleTest's ASSERT macros return from the function,
  // which a constructor does not allow.
  seeded_clinics() : verifier(secret), signer_(secret) {
    auto opened = store::database::open(dir.path() / "veltrano.db", 2);
    EXPECT_TRUE(opened.ok());
    db = std::move(opened).value();
    auto migrated = store::run_migrations(*db, testkit::migrations_dir());
    EXPECT_TRUE(migrated.ok()) << (migrated.ok() ? "" : migrated.err().message);
    auto seeded =
        db->write([](store::connection& c) -> core::status {
          // The ids are spliced in as text because the script is a single string of several
          // statements. Users and clinics go in before the membership rows that name them.
          return c.exec_script(std::string(R"(
        INSERT INTO "users" ("id", "email", "password_hash") VALUES
          (')") + user_a + R"(', 'a@example.test', 'x'),
          (')" + user_b + R"(', 'b@example.test', 'x'),
          (')" + user_none + R"(', 'none@example.test', 'x');
        INSERT INTO "clinics" ("id", "name") VALUES
          (')" + clinic_a + R"(', 'Clinic A'), (')" +
                               clinic_b + R"(', 'Clinic B');
        INSERT INTO "clinic_members" ("clinic_id", "user_id", "role") VALUES
          (')" + clinic_a + "', '" +
                               user_a + R"(', 'admin'),
          (')" + clinic_b + "', '" +
                               user_b + R"(', 'admin');
      )");
        });
    EXPECT_TRUE(seeded.ok()) << (seeded.ok() ? "" : seeded.err().message);
    // The catalog is read after the migrations so that it describes the migrated tables. If
    // loading fails, schema stays empty.
    auto loaded = db->read([](store::connection& c) { return catalog::catalog::load(c); });
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.err().message);
    if (loaded.ok()) schema.emplace(std::move(loaded).value());
  }

  std::string token_for(const std::string& user, std::int64_t lifetime_seconds = 3600) const {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return signer_.sign({user, user.substr(0, 8) + "@example.test", now + lifetime_seconds}, now);
  }

  // Declared first so that it is destroyed last, after the database whose file lives in it.
  temp_dir dir;
  std::unique_ptr<store::database> db;
  std::optional<catalog::catalog> schema;
  auth::token_verifier verifier;

 private:
  auth::token_signer signer_;
};

}  // namespace veltrano::testkit
