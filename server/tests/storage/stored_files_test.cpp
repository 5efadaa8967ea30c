#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "storage/file_tree.h"
#include "storage/seeded_clinics.h"
#include "storage/service.h"
#include "storage/sweep.h"

namespace veltrano::storage {
namespace {

using testkit::seeded_clinics;
namespace fs = std::filesystem;

const std::string png_head = std::string("\x89PNG\r\n\x1a\n", 8);

// The logo's bytes as the n-th write stores them: each a different size.
std::string logo_bytes(int n) {
  return png_head + "logo " + std::to_string(n) +
         std::string(static_cast<std::size_t>(n) * 37, 'x');
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// clinic-branding/logo.png of clinic A, as the server and its folder hold it.
class StoredFiles : public ::testing::Test {
 protected:
  core::status put(service& files, const std::string& bytes, bool upsert) {
    auto who = files.caller(seed.token_for(seeded_clinics::user_a));
    EXPECT_TRUE(who.ok());
    upload_request req;
    req.bucket = "clinic-branding";
    req.path = "logo.png";
    req.content_type = "image/png";
    req.upsert = upsert;
    req.body = bytes;
    return files.upload(*who, req);
  }

  // The logo's row (its size) with the bytes of the file it names, and clinic A's total.
  struct held {
    std::int64_t size = -1;
    std::string file;
    std::int64_t total = -1;
    bool operator==(const held&) const = default;
  };
  held logo() {
    held out;
    auto r = seed.db->read([](store::connection& c) {
      return c.query(
          R"(SELECT "size_bytes", coalesce("file_version", ''),
             (SELECT "bytes" FROM "storage_clinic_totals" WHERE "clinic_id" = ?)
             FROM "storage_objects" WHERE "bucket" = 'clinic-branding' AND "path" = 'logo.png')",
          {std::string(seeded_clinics::clinic_a)});
    });
    EXPECT_TRUE(r.ok());
    if (!r.ok() || r->data.empty()) return out;
    out.size = std::get<std::int64_t>(r->data[0][0]);
    out.file = contents(seed.dir.path() / "storage" / "clinic-branding" /
                        file_tree::stored_name("logo.png", std::get<std::string>(r->data[0][1])));
    out.total = std::get<std::int64_t>(r->data[0][2]);
    return out;
  }
  // The version the logo's row names.
  std::string logo_version() {
    auto r = seed.db->read([](store::connection& c) {
      return c.query(R"(SELECT "file_version" FROM "storage_objects" WHERE "path" = 'logo.png')");
    });
    EXPECT_TRUE(r.ok() && r->data.size() == 1);
    return r.ok() && r->data.size() == 1 ? std::get<std::string>(r->data[0][0]) : "";
  }
  static held as_stored(const std::string& bytes) {
    const auto n = static_cast<std::int64_t>(bytes.size());
    return {n, bytes, n};
  }

  // Every file under storage/, staged ones included.
  std::vector<std::string> files_on_disk() const {
    std::vector<std::string> out;
    const auto root = seed.dir.path() / "storage";
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
    return out;
  }

  seeded_clinics seed;
};

// A commit that fails after the new file was written (here a deferred reference that no row
// satisfies takes the whole commit down, as a full disk or an I/O error would) keeps the old
// file and its row, and leaves no new file behind.
TEST_F(StoredFiles, AReplacementWhoseCommitFailsKeepsTheOldFileAndRow) {
  service files(*seed.db, *seed.schema, seed.verifier, seed.dir.path());
  ASSERT_TRUE(put(files, logo_bytes(1), false).ok());
  auto broken = seed.db->write([](store::connection& c) {
    return c.exec_script(R"(
      CREATE TABLE "commit_breaker" ("clinic_id" uuid REFERENCES "clinics" ("id")
        DEFERRABLE INITIALLY DEFERRED);
      CREATE TRIGGER "break_commits" AFTER UPDATE ON "storage_objects"
      BEGIN INSERT INTO "commit_breaker" VALUES ('no such clinic'); END;)");
  });
  ASSERT_TRUE(broken.ok()) << broken.err().message;

  auto refused = put(files, logo_bytes(2), true);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(logo(), as_stored(logo_bytes(1)));
  EXPECT_EQ(files_on_disk().size(), 1u);

  auto mended = seed.db->write(
      [](store::connection& c) { return c.exec_script(R"(DROP TRIGGER "break_commits")"); });
  ASSERT_TRUE(mended.ok());
  ASSERT_TRUE(put(files, logo_bytes(3), true).ok());
  EXPECT_EQ(logo(), as_stored(logo_bytes(3)));
  EXPECT_EQ(files_on_disk().size(), 1u) << "the superseded file is gone";
}

// Where the child process below dies: inside the replacement's write, once its new file is on
// disk (before the commit), or once the commit is in the log (before the old file goes).
bool die_after_commit = false;
bool replacement_written = false;

void kill_at_replacement(sqlite3_context*, int, sqlite3_value**) {
  if (!die_after_commit) ::_exit(9);
  replacement_written = true;
}

int after_commit(void*, sqlite3*, const char*, int) {
  if (replacement_written) ::_exit(9);
  return SQLITE_OK;
}

// In a process of its own: a server on the folder replaces the logo and is killed at the
// replacement's moment.
void replace_and_die(seeded_clinics& seed, const std::string& bytes, bool at_commit) {
  auto db = store::database::open(seed.dir.path() / "veltrano.db", 1);
  if (!db) ::_exit(1);
  die_after_commit = at_commit;
  auto armed = (*db)->write([](store::connection& c) -> core::status {
    sqlite3_create_function(c.raw(), "kill_at_replacement", 0, SQLITE_UTF8, nullptr,
                            &kill_at_replacement, nullptr, nullptr);
    sqlite3_wal_hook(c.raw(), &after_commit, nullptr);
    return c.exec_script(R"(CREATE TEMP TRIGGER "kill_here" AFTER UPDATE ON main."storage_objects"
                            BEGIN SELECT kill_at_replacement(); END)");
  });
  if (!armed) ::_exit(1);
  service files(**db, *seed.schema, seed.verifier, seed.dir.path());
  auto who = files.caller(seed.token_for(seeded_clinics::user_a));
  upload_request req{"clinic-branding", "logo.png", "image/png", "", true, bytes};
  (void)files.upload(*who, req);
  ::_exit(0);
}

// 30 servers killed at a replacement's moment, each restarted: the row always names a whole
// file holding what its last committed write stored, the clinic's total agrees, and the start-up
// sweep leaves no file that no row names.
TEST_F(StoredFiles, NoKillAtAReplacementLeavesARowDisagreeingWithItsFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  {
    service files(*seed.db, *seed.schema, seed.verifier, seed.dir.path());
    ASSERT_TRUE(put(files, logo_bytes(0), false).ok());
  }
  int committed = 0;
  int disagreeing = 0;
  constexpr int kills = 30;
  for (int round = 1; round <= kills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool at_commit = round % 2 == 0;
    seed.db.reset();  // the child opens the folder as a server of its own would
    EXPECT_EXIT(replace_and_die(seed, logo_bytes(round), at_commit), testing::ExitedWithCode(9),
                "");
    auto reopened = store::database::open(seed.dir.path() / "veltrano.db", 1);
    ASSERT_TRUE(reopened.ok());
    seed.db = std::move(reopened).value();
    auto swept = sweep_unnamed_files(*seed.db, file_tree(seed.dir.path() / "storage"),
                                     std::chrono::seconds(0));
    ASSERT_TRUE(swept.ok());
    if (at_commit) committed = round;
    const bool agrees = logo() == as_stored(logo_bytes(committed)) && files_on_disk().size() == 1;
    EXPECT_TRUE(agrees);
    disagreeing += agrees ? 0 : 1;
    EXPECT_EQ(swept->files, 1) << "the unnamed version: the new one or the superseded one";
  }
  EXPECT_EQ(disagreeing, 0) << "of " << kills << " kills";
}

// The sweep removes staged files and files no row names once they are older than the grace,
// and keeps every file a row names (a versioned one or one stored before versions) and every
// file younger than the grace, named or not.
TEST_F(StoredFiles, TheSweepRemovesOrphansAndKeepsFilesYoungerThanTheGrace) {
  service files(*seed.db, *seed.schema, seed.verifier, seed.dir.path());
  ASSERT_TRUE(put(files, logo_bytes(1), false).ok());
  auto legacy = seed.db->write([](store::connection& c) {
    return c.exec_script(R"(INSERT INTO "storage_objects" ("bucket", "path", "content_type",
      "size_bytes", "owner_clinic_id") VALUES ('clinic-branding', 'old/legacy.png', 'image/png',
      3, 'aaaaaaaa-0000-4000-8000-000000000001'))");
  });
  ASSERT_TRUE(legacy.ok());
  const auto root = seed.dir.path() / "storage";
  const std::string named = "clinic-branding/" + file_tree::stored_name("logo.png", logo_version());
  const struct {
    std::string file;
    std::size_t size;
    bool old;
    bool kept;
  } cases[] = {
      {named, 0, true, true},
      {"clinic-branding/old/legacy.png", 3, true, true},
      {".tmp/upload-left.tmp", 10, true, false},
      {".tmp/upload-in-flight.tmp", 20, false, true},
      {"clinic-branding/logo.png~00000000deadbeef", 40, true, false},
      {"clinic-branding/gone.png", 80, true, false},
      {"clinic-branding/deep/new.png~00000000cafef00d", 160, false, true},
  };
  std::int64_t swept_bytes = 0;
  for (const auto& c : cases) {
    const auto p = root / c.file;
    if (c.size > 0) {
      fs::create_directories(p.parent_path());
      std::ofstream(p, std::ios::binary) << std::string(c.size, 'y');
    }
    if (c.old) fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
    if (!c.kept) swept_bytes += static_cast<std::int64_t>(c.size);
  }
  auto swept = sweep_unnamed_files(*seed.db, files.tree());
  ASSERT_TRUE(swept.ok()) << swept.err().message;
  EXPECT_EQ(swept->files, 3);
  EXPECT_EQ(swept->bytes, swept_bytes);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(root / c.file), c.kept) << c.file;
}

// A data folder renamed under a running server, and a new empty one made in its place: an
// upload still lands beside the database the server opened, and is served from there.
TEST_F(StoredFiles, AnUploadAfterTheFolderIsRenamedLandsBesideItsDatabase) {
  service files(*seed.db, *seed.schema, seed.verifier, seed.dir.path());
  const fs::path moved = seed.dir.path().string() + "-moved";
  fs::rename(seed.dir.path(), moved);
  fs::create_directories(seed.dir.path());

  const std::string bytes = logo_bytes(1);
  auto stored = put(files, bytes, false);
  EXPECT_TRUE(stored.ok());
  EXPECT_FALSE(fs::exists(seed.dir.path() / "storage"));
  EXPECT_EQ(contents(moved / "storage" / "clinic-branding" /
                     file_tree::stored_name("logo.png", logo_version())),
            bytes);
  auto served = files.open_public("clinic-branding", "logo.png");
  ASSERT_TRUE(served.ok());
  EXPECT_EQ(contents(served->file), bytes);

  fs::remove_all(seed.dir.path());
  fs::rename(moved, seed.dir.path());
}

}  // namespace
}  // namespace veltrano::storage
