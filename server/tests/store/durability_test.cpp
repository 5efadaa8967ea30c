#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/database.h"
#include "store/fault_disk.h"
#include "store/log_cut.h"
#include "store/mapped_vfs.h"
#include "temp_dir.h"

namespace veltrano::store {
namespace {

using testkit::fault_disk;

// The file as a program on stock SQLite sees it, through the system's own VFS.
class plain_file {
 public:
  explicit plain_file(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
  }
  ~plain_file() { sqlite3_close_v2(db_); }
  plain_file(const plain_file&) = delete;
  plain_file& operator=(const plain_file&) = delete;

  std::string text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      return std::string("error: ") + sqlite3_errmsg(db_);
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (!out.empty()) out += ",";
      const auto* t = sqlite3_column_text(st, 0);
      out += t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(st);
    return out;
  }
  std::vector<std::int64_t> ids(const std::string& sql) {
    std::vector<std::int64_t> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return out;
  }
  sqlite3* raw() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

core::status make_table(database& db) {
  return db.write([](connection& c) {
    return c.exec_script(
        "CREATE TABLE \"t\" (\"id\" integer PRIMARY KEY, \"pad\" blob NOT NULL);"
        "CREATE INDEX \"t_pad\" ON \"t\" (substr(\"pad\", 1, 16));");
  });
}

// Writers insert rows of random sizes in a child process until the power goes at a random
// moment, taking the child with it; the file as the disk then holds it must hold every row
// whose write answered, and be whole. The log passes its copy and start-over sizes in some
// rounds, so cuts meet those too.
TEST(power_cut_test, every_answered_write_survives_a_cut_at_a_random_moment) {
  constexpr int rounds = 8;
  constexpr int writers = 4;
  std::mt19937_64 random(48);
  std::uint64_t lost = 0;
  std::uint64_t kept = 0;
  for (int round = 0; round < rounds; ++round) {
    testkit::temp_dir dir;
    const auto file = dir.path() / "cut.db";
    const auto counts = dir.path() / "counts";
    const std::uint64_t seed = random();
    const std::size_t cut_after = std::uniform_int_distribution<std::size_t>(0, 6000)(random);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      auto db = database::open(file, {.readers = 2});
      if (!db.ok() || !make_table(**db).ok()) _exit(1);
      fault_disk::get().record_unsynced(seed);
      std::atomic<std::size_t> answered{0};
      std::vector<std::thread> threads;
      for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
          std::mt19937 sizes(static_cast<std::uint32_t>(seed + w));
          for (std::int64_t n = std::int64_t{w} << 32;; ++n) {
            const std::int64_t bytes = std::uniform_int_distribution<int>(10, 6000)(sizes);
            auto st = (*db)->write([&](connection& c) {
              return c.execute("INSERT INTO \"t\" VALUES (?, randomblob(?))", {n, bytes});
            });
            if (!st.ok()) continue;
            // Reported only once answered; the pipe keeps what was sent before the cut.
            if (::write(fds[1], &n, sizeof n) != sizeof n) _exit(2);
            ++answered;
          }
        });
      }
      while (answered < cut_after) std::this_thread::sleep_for(std::chrono::microseconds(200));
      fault_disk::get().cut_power(counts.string());
    }
    close(fds[1]);
    std::vector<std::int64_t> answered;
    std::int64_t id = 0;
    while (read(fds[0], &id, sizeof id) == sizeof id) answered.push_back(id);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    std::ifstream counted(counts);
    std::uint64_t round_lost = 0;
    std::uint64_t round_kept = 0;
    counted >> round_lost >> round_kept;
    lost += round_lost;
    kept += round_kept;

    plain_file after(file);
    ASSERT_EQ(after.text("PRAGMA integrity_check"), "ok") << "round " << round;
    std::sort(answered.begin(), answered.end());
    const auto present = after.ids("SELECT \"id\" FROM \"t\" ORDER BY \"id\"");
    std::size_t missing = 0;
    for (auto n : answered)
      if (!std::binary_search(present.begin(), present.end(), n)) ++missing;
    ASSERT_EQ(missing, 0u) << "round " << round << ": " << missing << " of " << answered.size()
                           << " answered writes lost";
  }
  // The cuts met writes that no sync had covered yet, and threw some of them away.
  EXPECT_GT(lost, 0u);
  EXPECT_GT(kept, 0u);
}

// A transaction larger than its cache writes pages to the log before it commits and rewrites
// some of them in place; at the commit SQLite then rewrites those frames' headers, the last of
// them the commit's own, and publishes the commit right after. If that header cannot be
// written, the process stops rather than publish a commit the file does not hold.
TEST(commit_buffer_death_test, a_commit_the_log_cannot_hold_stops_the_process) {
  testkit::temp_dir dir;
  const auto file = dir.path() / "barrier.db";
  auto run = [&](sqlite3* db, std::int64_t from) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 + 299) "
        "INSERT INTO t SELECT i, randomblob(3000) FROM n";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int64(st, 1, from);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    // Pages written to the log already, changed again.
    EXPECT_EQ(
        sqlite3_exec(
            db, ("UPDATE t SET v = zeroblob(3000) WHERE id < " + std::to_string(from + 20)).c_str(),
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  };
  auto open_small_cache = [&] {
    auto db = database::open(file, {.readers = 1, .durability = durability::normal});
    EXPECT_TRUE(db.ok());
    db.value().reset();
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, "veltrano-mapped"),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw,
                           "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                           "PRAGMA cache_size=20; PRAGMA wal_autocheckpoint=0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    return raw;
  };
  {
    sqlite3* db = open_small_cache();
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t (id integer PRIMARY KEY, v blob)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_EQ(run(db, 1), SQLITE_OK);
    sqlite3_close_v2(db);
  }
  EXPECT_DEATH(
      {
        sqlite3* db = open_small_cache();
        ASSERT_EQ(run(db, 1000), SQLITE_OK);
        // Only a rewritten commit header, on its own, and never the frames' first writes.
        fault_disk::get().fail_log_writes([](const void* bytes, int size) {
          const auto* b = static_cast<const unsigned char*>(bytes);
          return size == 24 && (b[4] | b[5] | b[6] | b[7]) != 0;
        });
        run(db, 2000);
        sqlite3_close_v2(db);
        std::exit(0);
      },
      "could not be written before its commit was published");
  plain_file after(file);
  EXPECT_EQ(after.text("PRAGMA integrity_check"), "ok");
  // The last good commit is there, and nothing of the one that stopped the process.
  EXPECT_EQ(after.text("SELECT count(*) FROM t WHERE id < 2000"), "600");
  EXPECT_EQ(after.text("SELECT count(*) FROM t WHERE id >= 2000"), "0");
}

// A disk with no room left refuses the writes that need it with 503 and names the file in the
// log; the writes answered before, and those after space returns, are all there.
TEST(full_disk_test, writes_answer_503_while_the_disk_is_full_and_nothing_answered_is_lost) {
  testkit::temp_dir dir;
  const auto file = dir.path() / "full.db";
  auto db = database::open(file, {.readers = 1});
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(make_table(**db).ok());
  std::vector<std::int64_t> answered;
  auto insert = [&](std::int64_t n) {
    auto st = (*db)->write([&](connection& c) {
      return c.execute("INSERT INTO \"t\" VALUES (?, randomblob(20000))", {n});
    });
    if (st.ok()) answered.push_back(n);
    return st;
  };
  for (std::int64_t n = 1; n <= 20; ++n) ASSERT_TRUE(insert(n).ok());

  testing::internal::CaptureStderr();
  fault_disk::get().set_full(true);
  int refused = 0;
  for (std::int64_t n = 100; n < 120; ++n) {
    auto st = insert(n);
    if (st.ok()) continue;
    ++refused;
    EXPECT_EQ(st.err().http_status, 503);
    EXPECT_EQ(st.err().message, "The server's storage is full.");
    EXPECT_GT(st.err().retry_after_s, 0);
  }
  fault_disk::get().set_full(false);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_GT(refused, 0);
  EXPECT_NE(log.find("the disk is full: " + (dir.path() / "full.db-wal").string()),
            std::string::npos)
      << log;

  for (std::int64_t n = 200; n < 220; ++n) ASSERT_TRUE(insert(n).ok());
  db.value().reset();
  plain_file after(file);
  EXPECT_EQ(after.text("PRAGMA integrity_check"), "ok");
  const auto present = after.ids("SELECT \"id\" FROM \"t\" ORDER BY \"id\"");
  for (auto n : answered) EXPECT_TRUE(std::binary_search(present.begin(), present.end(), n)) << n;
}

// A read held open by another program keeps the log from being copied back or started over:
// the server says so once a minute, and once the read ends, the log is copied back behind the
// writes, started over and its file cut back.
TEST(long_read_test, a_held_read_is_logged_once_a_minute_and_the_log_shrinks_once_it_ends) {
  testkit::temp_dir dir;
  const auto file = dir.path() / "long.db";
  std::atomic<std::int64_t> fake_seconds{0};
  auto db = database::open(
      file,
      {.readers = 1, .durability = durability::normal, .long_read_pages = 2000, .clock = [&] {
         return std::chrono::steady_clock::time_point(std::chrono::seconds(fake_seconds.load()));
       }});
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(make_table(**db).ok());
  const auto log_file = dir.path() / "long.db-wal";
  std::int64_t next = 1;
  // Each row fills about two pages of log.
  auto write_rows = [&](int rows) {
    for (int i = 0; i < rows; ++i) {
      auto st = (*db)->write([&](connection& c) {
        return c.execute("INSERT INTO \"t\" VALUES (?, randomblob(6000))", {next++});
      });
      ASSERT_TRUE(st.ok()) << st.err().message;
    }
  };
  // The copying thread pauses after a copy the read held back, up to 2 s: time for it to
  // look again.
  auto let_it_look = [&] {
    for (int i = 0; i < 60; ++i) {
      write_rows(2);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  auto warnings = [](const std::string& text) {
    std::size_t n = 0;
    for (auto at = text.find("keeps"); at != std::string::npos; at = text.find("keeps", at + 1))
      ++n;
    return n;
  };

  plain_file reader(file);
  ASSERT_EQ(sqlite3_exec(reader.raw(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(reader.text("SELECT count(*) FROM \"t\""), "0");
  testing::internal::CaptureStderr();
  write_rows(5000);
  fake_seconds += 30;
  let_it_look();
  const std::string first_minute = testing::internal::GetCapturedStderr();
  // Over 10,000 pages, more than twice the size at which the log starts over.
  EXPECT_GT(std::filesystem::file_size(log_file), std::uintmax_t{10000} * 4096);
  EXPECT_EQ(warnings(first_minute), 1u) << first_minute;
  testing::internal::CaptureStderr();
  fake_seconds += 31;
  let_it_look();
  EXPECT_EQ(warnings(testing::internal::GetCapturedStderr()), 1u);

  ASSERT_EQ(sqlite3_exec(reader.raw(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  // Writes go on; the copying thread catches up behind them, and the writer then starts the
  // log over and cuts its file back.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::filesystem::file_size(log_file) > (std::uintmax_t{32} << 20) &&
         std::chrono::steady_clock::now() < give_up)
    write_rows(10);
  EXPECT_LE(std::filesystem::file_size(log_file), std::uintmax_t{32} << 20);
  EXPECT_EQ(reader.text("SELECT count(*) FROM \"t\""), std::to_string(next - 1));
}

// A cut keeps every frame of the log as SQLite's index records it for every process, another
// program's included, and frees only what lies past it once the log started over.
TEST(log_cut_test, a_cut_frees_only_what_the_log_left_behind_when_it_started_over) {
  testkit::temp_dir dir;
  const auto file = dir.path() / "cut.db";
  const auto log_file = dir.path() / "cut.db-wal";
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            mapped_vfs_name()),
            SQLITE_OK);
  auto run = [&](sqlite3* on, const char* sql) {
    ASSERT_EQ(sqlite3_exec(on, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(on);
  };
  run(writer,
      "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA synchronous=NORMAL;"
      "CREATE TABLE \"t\" (\"id\" integer PRIMARY KEY, \"pad\" blob NOT NULL)");
  auto insert = [&](sqlite3* on, int rows) {
    for (int i = 0; i < rows; ++i) run(on, "INSERT INTO \"t\" (\"pad\") VALUES (randomblob(6000))");
  };
  auto cut = [&](std::int64_t limit) {
    for (;;) {
      const auto step = cut_log_step(writer, limit, std::int64_t{1} << 20);
      ASSERT_EQ(step.rc, SQLITE_OK);
      if (!step.more) return;
    }
  };
  insert(writer, 2000);
  const auto grown = std::filesystem::file_size(log_file);
  // All of the file is the log: nothing is cut, whatever the limit.
  cut(0);
  EXPECT_EQ(std::filesystem::file_size(log_file), grown);
  // Copied back and ready to start over, but not yet started: still nothing.
  ASSERT_EQ(sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr),
            SQLITE_OK);
  cut(0);
  EXPECT_EQ(std::filesystem::file_size(log_file), grown);

  // Started over by the writer, then written on by another program.
  insert(writer, 10);
  plain_file other(file);
  run(other.raw(), "PRAGMA synchronous=NORMAL");
  insert(other.raw(), 200);
  int frames = 0;
  ASSERT_EQ(
      sqlite3_wal_checkpoint_v2(other.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, nullptr),
      SQLITE_OK);
  // Down to a limit above the log, a step at a time; then down to the log's last frame.
  cut(std::int64_t{8} << 20);
  EXPECT_EQ(std::filesystem::file_size(log_file), std::uintmax_t{8} << 20);
  cut(0);
  EXPECT_EQ(std::filesystem::file_size(log_file), 32 + std::uintmax_t(frames) * (4096 + 24));
  insert(writer, 10);
  insert(other.raw(), 10);
  EXPECT_EQ(other.text("SELECT count(*) FROM \"t\""), "2230");
  EXPECT_EQ(other.text("PRAGMA integrity_check"), "ok");
  sqlite3_close_v2(writer);
}

// The salt in the log file's header: it changes whenever the log starts over.
std::string log_salt(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::string salt(8, '\0');
  in.seekg(16);
  in.read(salt.data(), static_cast<std::streamsize>(salt.size()));
  return in ? salt : std::string();
}

// Another program writes the file through SQLite's own VFS while the server cuts its log back
// after a long read, on a disk that takes its time to free blocks: a large transaction, then
// many small ones, beside the server's own writes and reads. Every commit of either side is
// kept, the file stays whole, and neither side meets an error.
TEST(log_cut_test, another_programs_commits_during_a_cut_are_all_kept) {
  testkit::temp_dir dir;
  const auto file = dir.path() / "shared.db";
  const auto log_file = dir.path() / "shared.db-wal";
  fault_disk::get().slow_log_truncations(std::chrono::milliseconds(30));
  auto db = database::open(file, {.readers = 2, .durability = durability::normal});
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(make_table(**db).ok());
  auto run = [](plain_file& on, const std::string& sql) {
    const int rc = sqlite3_exec(on.raw(), sql.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? std::string("ok") : sqlite3_errmsg(on.raw());
  };

  // The read holds the log back while the server's writes grow it to some 120 MiB.
  std::mutex rows_mutex;
  std::vector<std::int64_t> server_rows;
  {
    plain_file reader(file);
    ASSERT_EQ(run(reader, "BEGIN"), "ok");
    ASSERT_EQ(reader.text("SELECT count(*) FROM \"t\""), "0");
    for (std::int64_t n = 1; n <= 3000; ++n) {
      auto st = (*db)->write([&](connection& c) {
        return c.execute("INSERT INTO \"t\" VALUES (?, zeroblob(40000))", {n});
      });
      ASSERT_TRUE(st.ok()) << st.err().message;
      server_rows.push_back(n);
    }
    ASSERT_GT(std::filesystem::file_size(log_file), std::uintmax_t{100} << 20);
  }
  const std::string first_salt = log_salt(log_file);

  std::atomic<bool> stop{false};
  std::atomic<int> server_failures{0};
  std::string first_failure;
  auto failed = [&](const std::string& what) {
    std::lock_guard lock(rows_mutex);
    if (server_failures++ == 0) first_failure = what;
  };
  std::vector<std::thread> threads;
  for (std::int64_t w = 1; w <= 2; ++w) {
    threads.emplace_back([&, w] {
      for (std::int64_t n = w * 1'000'000; !stop; ++n) {
        auto st = (*db)->write([&](connection& c) {
          return c.execute("INSERT INTO \"t\" VALUES (?, randomblob(500))", {n});
        });
        if (!st.ok()) {
          failed(st.err().message);
          continue;
        }
        {
          std::lock_guard lock(rows_mutex);
          server_rows.push_back(n);
        }
        // A steady stream with room between commits, as a clinic's day has.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  threads.emplace_back([&] {
    while (!stop) {
      auto r = (*db)->read([](connection& c) { return c.query("SELECT count(*) FROM \"t\""); });
      if (!r.ok()) failed(r.err().message);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  // Once the log has started over (and its file is being cut), the other program commits.
  auto other = std::make_unique<plain_file>(file);
  // It waits for the log's write lock in short steps, so that it takes the lock as soon as a
  // commit of the server lets it go, well within the cut.
  sqlite3_busy_handler(
      other->raw(),
      [](void*, int tries) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        return tries < 100'000 ? 1 : 0;
      },
      nullptr);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (log_salt(log_file) == first_salt && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_NE(log_salt(log_file), first_salt) << "the log never started over";
  std::vector<std::int64_t> other_rows;
  auto commit = [&](const std::string& sql, std::int64_t first, std::int64_t last) {
    const std::string outcome = run(*other, sql);
    EXPECT_EQ(outcome, "ok") << "rows " << first << " to " << last;
    if (outcome != "ok") return;
    for (std::int64_t n = first; n <= last; ++n) other_rows.push_back(n);
  };
  commit(
      "WITH RECURSIVE n(i) AS (SELECT 10000000 UNION ALL SELECT i + 1 FROM n "
      "WHERE i < 10002499) INSERT INTO \"t\" SELECT i, zeroblob(40000) FROM n",
      10'000'000, 10'002'499);
  for (std::int64_t n = 20'000'000; n < 20'000'300; ++n)
    commit("INSERT INTO \"t\" VALUES (" + std::to_string(n) + ", randomblob(3000))", n, n);
  // The server writes on until its log is cut back once more, behind the other's commits.
  const std::string second_salt = log_salt(log_file);
  while ((log_salt(log_file) == second_salt ||
          std::filesystem::file_size(log_file) > (std::uintmax_t{64} << 20)) &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(server_failures.load(), 0) << first_failure;
  EXPECT_EQ(other->text("PRAGMA integrity_check"), "ok");

  // And as the files hold it once every connection is gone.
  db.value().reset();
  other.reset();
  fault_disk::get().restore();
  plain_file after(file);
  ASSERT_EQ(after.text("PRAGMA integrity_check"), "ok");
  const auto present = after.ids("SELECT \"id\" FROM \"t\" ORDER BY \"id\"");
  std::size_t missing = 0;
  for (const auto* side : {&server_rows, &other_rows})
    for (auto n : *side)
      if (!std::binary_search(present.begin(), present.end(), n)) ++missing;
  EXPECT_EQ(missing, 0u) << "of " << server_rows.size() << " + " << other_rows.size();
}

}  // namespace
}  // namespace veltrano::store
