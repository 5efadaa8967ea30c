/*
 * Brings the schema up to date from the versioned SQL files of one folder. The files are listed
 * and sorted by version, then compared with the versions recorded in schema_migrations; each file
 * not yet recorded runs in a db.write call of its own, which also adds its record. The first
 * failure ends the run and is returned, so later files never run ahead of one that failed.
 */
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/log.h"
#include "store/database.h"
#include "store/instant_text.h"

namespace veltrano::store {

namespace {

struct migration_file {
  std::int64_t version;
  std::string name;  // the file name, e.g. "001_identity.sql"
  std::filesystem::path path;
};

// Logs the message as well as returning it, so callers pass the result on without logging it
// again.
core::error migration_error(std::string message) {
  core::log_error(message);
  return {500, "500", std::move(message)};
}

// NNN_name.sql → its version, else nothing (other files in the folder are not migrations).
bool parse_version(const std::string& file, std::int64_t& version) {
  // Six characters is the shortest name that can pass, such as "1_.sql".
  if (file.size() < 6 || !file.ends_with(".sql")) return false;
  auto underscore = file.find('_');
  if (underscore == 0 || underscore == std::string::npos) return false;
  const char* first = file.data();
  auto [end, ec] = std::from_chars(first, first + underscore, version);
  // The number must fill everything before the underscore: "001_identity.sql" gives 1, while
  // "12a_x.sql" stops at the "a" and is skipped.
  return ec == std::errc() && end == first + underscore;
}

core::result<std::vector<migration_file>> list_migrations(const std::filesystem::path& dir) {
  std::error_code ec;
  std::vector<migration_file> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string file = entry.path().filename().string();
    std::int64_t version = 0;
    if (parse_version(file, version)) files.push_back({version, file, entry.path()});
  }
  // A folder that cannot be opened yields an end iterator, so the loop above runs zero times and
  // the failure shows only here.
  if (ec)
    return migration_error("cannot read migrations folder " + dir.string() + ": " + ec.message());
  // Directory order is unspecified. Sorting by number puts 2 before 10 whatever the zero padding,
  // and brings equal versions side by side for the check below, such as "002_a.sql" and "2_b.sql".
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.version < b.version; });
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i].version == files[i - 1].version)
      return migration_error("migrations " + files[i - 1].name + " and " + files[i].name +
                             " share a version number");
  }
  return files;
}

core::result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return migration_error("cannot open migration " + path.filename().string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string utc_now() {
  return instant_text(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count());
}

}  // namespace

core::status run_migrations(database& db, const std::filesystem::path& migrations_dir) {
  auto files = list_migrations(migrations_dir);
  if (!files.ok()) return std::move(files).err();

  auto applied = db.write([](connection& c) -> core::result<std::map<std::int64_t, std::string>> {
    auto made = c.execute(
        "CREATE TABLE IF NOT EXISTS \"schema_migrations\" (\"version\" integer PRIMARY KEY, "
        "\"name\" text NOT NULL, \"applied_at\" text NOT NULL)");
    if (!made.ok()) return std::move(made).err();
    auto r = c.query("SELECT \"version\", \"name\" FROM \"schema_migrations\"");
    if (!r.ok()) return std::move(r).err();
    std::map<std::int64_t, std::string> out;
    for (const auto& row : r->data)
      out[std::get<std::int64_t>(row[0])] = std::get<std::string>(row[1]);
    return out;
  });
  if (!applied.ok()) return std::move(applied).err();

  for (const auto& file : files.value()) {
    // Only version and name are compared, not the file's contents. A file whose version is not
    // recorded runs even if higher versions already have been.
    if (auto it = applied->find(file.version); it != applied->end()) {
      if (it->second != file.name)
        return migration_error("migration " + file.name + " has the version of the applied " +
                               it->second);
      continue;
    }
    auto sql = read_file(file.path);
    if (!sql.ok()) return std::move(sql).err();
    auto done = db.write([&](connection& c) -> core::status {
      // sqlite3_exec directly: the failing statement's own message must reach the operator.
      char* message = nullptr;
      if (sqlite3_exec(c.raw(), sql->c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied first, because the buffer belongs to SQLite's allocator and is freed on the next
        // line.
        std::string text = message != nullptr ? message : "unknown error";
        sqlite3_free(message);
        return migration_error("migration " + file.name + " failed: " + text);
      }
      c.note_all_changed();
      // Recorded in the same callback and only after the whole script succeeded, so a failed
      // script is not listed as applied.
      auto rec = c.execute(
          "INSERT INTO \"schema_migrations\" (\"version\", \"name\", \"applied_at\") "
          "VALUES (?, ?, ?)",
          {file.version, file.name, utc_now()});
      if (!rec.ok()) return std::move(rec).err();
      return core::ok_v;
    });
    if (!done.ok()) return std::move(done).err();
    core::log_info("applied migration " + file.name);
  }
  return core::ok_v;
}

}  // namespace veltrano::store
