/*
 * Opens a database file, runs the migrations on it and loads the catalog through a read
 * connection, in that order, so the catalog describes the migrated tables. The first step that
 * fails ends the work, and its error is returned in place of the pair.
 */
#pragma once

#include <filesystem>
#include <memory>

#include "migrations_dir.h"
#include "catalog/catalog.h"
#include "core/result.h"
#include "store/database.h"

namespace veltrano::testkit {

// A database with every migration of server/migrations applied, and the catalog read from it.
struct migrated_database {
  std::unique_ptr<store::database> db;
  catalog::catalog schema;
};

inline core::result<migrated_database> open_migrated(const std::filesystem::path& file,
                                                     int readers = 4) {
  auto db = store::database::open(file, readers);
  if (!db.ok()) return std::move(db).err();
  if (auto migrated = store::run_migrations(**db, testkit::migrations_dir()); !migrated.ok()) {
    return std::move(migrated).err();
  }
  auto schema = (*db)->read([](store::connection& c) { return catalog::catalog::load(c); });
  if (!schema.ok()) return std::move(schema).err();
  return migrated_database{std::move(*db), std::move(*schema)};
}

}  // namespace veltrano::testkit
