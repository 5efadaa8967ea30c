#include "store/database.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/work_owner.h"
#include "store/sqlite_error.h"
#include "temp_dir.h"

namespace veltrano::store {
namespace {

class database_test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = database::open(dir_.path() / "test.db", 4);
    ASSERT_TRUE(opened.ok()) << opened.err().message;
    db_ = std::move(opened).value();
    auto made = db_->write([](connection& c) -> core::status {
      auto s = c.exec_script(
          "CREATE TABLE \"parents\" (\"id\" integer PRIMARY KEY, \"name\" text NOT NULL UNIQUE);"
          "CREATE TABLE \"children\" (\"id\" integer PRIMARY KEY, \"parent_id\" integer NOT NULL "
          "REFERENCES \"parents\" (\"id\") ON DELETE RESTRICT, \"qty\" integer, "
          "CONSTRAINT \"children_qty_check\" CHECK (\"qty\" >= 0));"
          "CREATE TRIGGER \"children_guard\" BEFORE INSERT ON \"children\" WHEN NEW.\"qty\" = 99 "
          "BEGIN SELECT RAISE(ABORT, 'new row violates check constraint \"children_guard\"'); "
          "END;");
      if (!s.ok()) return s;
      auto n = c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (1, 'one')");
      if (!n.ok()) return std::move(n).err();
      return core::ok_v;
    });
    ASSERT_TRUE(made.ok()) << made.err().message;
  }

  std::int64_t count(std::string_view table) {
    auto r = db_->read([&](connection& c) {
      return c.query("SELECT count(*) FROM \"" + std::string(table) + "\"");
    });
    EXPECT_TRUE(r.ok());
    return std::get<std::int64_t>(r->data.at(0).at(0));
  }

  // A thread holding the writer in a write of parent `id` until `go` is ready; returned once the
  // writer is held.
  std::thread hold_writer(std::shared_future<void> go, int id) {
    std::promise<void> holding;
    auto held = holding.get_future();
    std::thread t([this, go, id, holding = std::move(holding)]() mutable {
      auto st = db_->write([&](connection& c) {
        holding.set_value();
        go.wait();
        return c.execute("INSERT INTO \"parents\" VALUES (?, ?)",
                         {std::int64_t{id}, "p" + std::to_string(id)});
      });
      EXPECT_TRUE(st.ok());
    });
    held.wait();
    return t;
  }

  // Writes `rows` rows of 3,500 bytes, a commit each, calling `every_500` now and then; answers
  // the largest the log grew meanwhile.
  std::uintmax_t write_blobs(int rows, const std::function<void()>& every_500) {
    auto made = db_->write([](connection& c) {
      return c.exec_script("CREATE TABLE \"blobs\" (\"b\" blob NOT NULL)");
    });
    EXPECT_TRUE(made.ok());
    const auto log = dir_.path() / "test.db-wal";
    std::uintmax_t largest = 0;
    for (int i = 0; i < rows; ++i) {
      auto st = db_->write([](connection& c) {
        return c.execute("INSERT INTO \"blobs\" VALUES (randomblob(3500))");
      });
      EXPECT_TRUE(st.ok()) << st.err().message;
      if (i % 500 == 0) {
        every_500();
        largest = std::max(largest, std::filesystem::file_size(log));
      }
    }
    return largest;
  }

  testkit::temp_dir dir_;
  std::unique_ptr<database> db_;
};

TEST_F(database_test, query_answers_columns_and_typed_cells) {
  auto r = db_->read([](connection& c) {
    return c.query("SELECT ?1 AS \"i\", ?2 AS \"d\", ?3 AS \"t\", ?4 AS \"n\"",
                   {std::int64_t{7}, 2.5, std::string("x"), std::monostate{}});
  });
  ASSERT_TRUE(r.ok()) << r.err().message;
  EXPECT_EQ(r->columns, (std::vector<std::string>{"i", "d", "t", "n"}));
  ASSERT_EQ(r->data.size(), 1u);
  EXPECT_EQ(r->data[0][0], value(std::int64_t{7}));
  EXPECT_EQ(r->data[0][1], value(2.5));
  EXPECT_EQ(r->data[0][2], value(std::string("x")));
  EXPECT_EQ(r->data[0][3], value(std::monostate{}));
}

TEST_F(database_test, write_commits_and_answers_changes_and_returning_rows) {
  auto r = db_->write([](connection& c) -> core::result<rows> {
    auto n = c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (?, ?)",
                       {std::int64_t{2}, std::string("two")});
    if (!n.ok()) return std::move(n).err();
    EXPECT_EQ(n.value(), 1);
    return c.query("UPDATE \"parents\" SET \"name\" = upper(\"name\") RETURNING \"name\"");
  });
  ASSERT_TRUE(r.ok()) << r.err().message;
  EXPECT_EQ(r->data.size(), 2u);
  EXPECT_EQ(count("parents"), 2);
}

// A write no thread waits for: its result reaches `then` once its group has ended, with what
// failed or was thrown turned into errors, each undone alone.
TEST_F(database_test, write_then_hands_each_outcome_on) {
  struct outcome {
    std::optional<std::int64_t> id;
    std::string error;
  };
  using write_fn = std::function<core::result<std::int64_t>(connection&)>;
  const std::vector<std::pair<write_fn, outcome>> cases = {
      {[](connection& c) {
         return c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (2, 'two')");
       },
       {1, ""}},
      {[](connection& c) -> core::result<std::int64_t> {
         EXPECT_TRUE(c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (3, 'x')").ok());
         return core::bad_request("refused");
       },
       {std::nullopt, "refused"}},
      {[](connection& c) -> core::result<std::int64_t> {
         EXPECT_TRUE(c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (4, 'y')").ok());
         throw std::runtime_error("boom");
       },
       {std::nullopt, "Internal server error."}},
  };
  std::vector<std::future<outcome>> answers;
  for (const auto& [fn, expected] : cases) {
    auto answered = std::make_shared<std::promise<outcome>>();
    answers.push_back(answered->get_future());
    db_->write_then(fn, [answered](core::result<std::int64_t> r) {
      answered->set_value(r.ok() ? outcome{*r, ""} : outcome{std::nullopt, r.err().message});
    });
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const outcome got = answers[i].get();
    EXPECT_EQ(got.id, cases[i].second.id) << i;
    EXPECT_EQ(got.error, cases[i].second.error) << i;
  }
  EXPECT_EQ(count("parents"), 2) << "only the write that succeeded is kept";
}

TEST_F(database_test, write_rolls_back_when_fn_fails_or_throws) {
  auto failed = db_->write([](connection& c) -> core::status {
    auto n = c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (2, 'two')");
    EXPECT_TRUE(n.ok());
    return core::bad_request("refused");
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.err().message, "refused");
  EXPECT_EQ(count("parents"), 1);

  EXPECT_THROW(db_->write([](connection& c) -> core::status {
    auto n = c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (3, 'three')");
    EXPECT_TRUE(n.ok());
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_EQ(count("parents"), 1);

  // The writer is usable again after both.
  auto ok = db_->write([](connection& c) {
    return c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (4, 'four')");
  });
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(count("parents"), 2);
}

TEST_F(database_test, on_commit_runs_after_commit_and_never_after_rollback) {
  std::atomic<int> fired{0};
  std::int64_t seen_by_reader = -1;
  auto r = db_->write([&](connection& c) -> core::status {
    c.on_commit([&] {
      ++fired;
      seen_by_reader = count("parents");  // a reader sees the committed row
    });
    auto n = c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (2, 'two')");
    if (!n.ok()) return std::move(n).err();
    EXPECT_EQ(fired.load(), 0);
    return core::ok_v;
  });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(fired.load(), 1);
  EXPECT_EQ(seen_by_reader, 2);

  auto rolled = db_->write([&](connection& c) -> core::status {
    c.on_commit([&] { ++fired; });
    return core::bad_request("no");
  });
  EXPECT_FALSE(rolled.ok());
  // A callback dropped by the rollback does not leak into the next transaction.
  auto next = db_->write([](connection&) -> core::status { return core::ok_v; });
  EXPECT_TRUE(next.ok());
  EXPECT_EQ(fired.load(), 1);
}

TEST_F(database_test, nested_write_is_refused_instead_of_deadlocking) {
  auto r = db_->write([&](connection&) -> core::status {
    auto inner = db_->write([](connection&) -> core::status { return core::ok_v; });
    EXPECT_FALSE(inner.ok());
    EXPECT_EQ(inner.err().http_status, 500);
    return core::ok_v;
  });
  EXPECT_TRUE(r.ok());
}

TEST_F(database_test, readers_run_while_a_write_transaction_is_open) {
  std::promise<void> written;
  std::promise<void> release;
  auto release_future = release.get_future().share();
  std::thread writer([&] {
    auto r = db_->write([&](connection& c) -> core::status {
      auto n = c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (2, 'two')");
      if (!n.ok()) return std::move(n).err();
      written.set_value();
      release_future.wait();
      return core::ok_v;
    });
    EXPECT_TRUE(r.ok());
  });
  written.get_future().wait();
  // Eight readers over a pool of four, all while the writer holds its transaction: each sees
  // the last committed state.
  std::vector<std::future<std::int64_t>> reads;
  for (int i = 0; i < 8; ++i)
    reads.push_back(std::async(std::launch::async, [&] { return count("parents"); }));
  for (auto& f : reads) EXPECT_EQ(f.get(), 1);
  release.set_value();
  writer.join();
  EXPECT_EQ(count("parents"), 2);
}

TEST_F(database_test, readers_are_read_only) {
  auto r = db_->read([](connection& c) {
    return c.execute("INSERT INTO \"parents\" (\"id\", \"name\") VALUES (9, 'nine')");
  });
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(count("parents"), 1);
}

TEST_F(database_test, foreign_keys_are_enforced_on_every_connection) {
  auto r = db_->read([](connection& c) { return c.query("PRAGMA foreign_keys"); });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->data[0][0], value(std::int64_t{1}));
  auto mode = db_->read([](connection& c) { return c.query("PRAGMA journal_mode"); });
  ASSERT_TRUE(mode.ok());
  EXPECT_EQ(mode->data[0][0], value(std::string("wal")));
}

TEST_F(database_test, constraint_failures_map_to_protocol_codes) {
  struct error_case {
    const char* what;
    const char* sql;
    int status;
    const char* code;
    const char* message_part;
  };
  const error_case cases[] = {
      {"unique", "INSERT INTO \"parents\" (\"id\", \"name\") VALUES (5, 'one')", 409, "23505",
       "parents_name_key"},
      {"primary key", "INSERT INTO \"parents\" (\"id\", \"name\") VALUES (1, 'uno')", 409, "23505",
       "parents_pkey"},
      {"foreign key", "INSERT INTO \"children\" (\"parent_id\") VALUES (42)", 409, "23503",
       "foreign key"},
      {"restrict", "DELETE FROM \"parents\" WHERE \"id\" = 1", 409, "23503", "foreign key"},
      {"not null", "INSERT INTO \"parents\" (\"id\") VALUES (6)", 400, "23502",
       "null value in column \"name\" of relation \"parents\""},
      {"check", "INSERT INTO \"children\" (\"parent_id\", \"qty\") VALUES (1, -1)", 400, "23514",
       "children_qty_check"},
      {"trigger check", "INSERT INTO \"children\" (\"parent_id\", \"qty\") VALUES (1, 99)", 400,
       "23514", "children_guard"},
      {"syntax", "INSERT INTO nowhere VALUES (1)", 500, "500", "Internal server error."},
  };
  auto child = db_->write([](connection& c) {
    return c.execute("INSERT INTO \"children\" (\"parent_id\", \"qty\") VALUES (1, 1)");
  });
  ASSERT_TRUE(child.ok());
  for (const auto& tc : cases) {
    auto r = db_->write([&](connection& c) { return c.execute(tc.sql); });
    ASSERT_FALSE(r.ok()) << tc.what;
    EXPECT_EQ(r.err().http_status, tc.status) << tc.what;
    EXPECT_EQ(r.err().code, tc.code) << tc.what;
    EXPECT_NE(r.err().message.find(tc.message_part), std::string::npos)
        << tc.what << ": " << r.err().message;
  }
  EXPECT_EQ(count("parents"), 1);
  EXPECT_EQ(count("children"), 1);
}

TEST(sqlite_error_test, busy_and_locked_answer_503) {
  for (int rc : {SQLITE_BUSY, SQLITE_LOCKED, SQLITE_BUSY_SNAPSHOT}) {
    auto e = sqlite_error(nullptr, rc, "test");
    EXPECT_EQ(e.http_status, 503) << rc;
  }
}

TEST_F(database_test, cached_statements_rebind_and_survive_cache_turnover) {
  auto r = db_->write([](connection& c) -> core::status {
    // More distinct statements than the cache holds, each run twice with new values.
    for (std::int64_t i = 0; i < 600; ++i) {
      std::string sql =
          "INSERT INTO \"parents\" (\"id\", \"name\") VALUES (?, ?) -- " + std::to_string(i % 300);
      for (std::int64_t k = 0; k < 2; ++k) {
        auto n = c.execute(sql, {100 + i * 2 + k, "p" + std::to_string(i * 2 + k)});
        if (!n.ok()) return std::move(n).err();
      }
    }
    return core::ok_v;
  });
  ASSERT_TRUE(r.ok()) << r.err().message;
  EXPECT_EQ(count("parents"), 1201);
  auto wrong = db_->read([](connection& c) { return c.query("SELECT ? + ?", {std::int64_t{1}}); });
  EXPECT_FALSE(wrong.ok());
  auto two = db_->read([](connection& c) { return c.query("SELECT 1; SELECT 2"); });
  EXPECT_FALSE(two.ok());
}

// What a cache keyed on change counts relies on: a commit that changes a table's rows moves
// its count, however the rows changed, and a read never does.
TEST_F(database_test, change_counts_move_with_every_committed_change_of_a_table) {
  ASSERT_TRUE(db_->write([](connection& c) {
                   return c.exec_script(
                       "CREATE TABLE \"audit\" (\"what\" text);"
                       "CREATE TRIGGER \"parents_audit\" AFTER UPDATE ON \"parents\" "
                       "BEGIN INSERT INTO \"audit\" VALUES (NEW.\"name\"); END;"
                       "CREATE TABLE \"pets\" (\"parent_id\" integer REFERENCES \"parents\" "
                       "(\"id\") ON DELETE CASCADE);"
                       "INSERT INTO \"parents\" (\"id\", \"name\") VALUES (2, 'two');"
                       "INSERT INTO \"pets\" VALUES (2), (2);");
                 })
                  .ok());
  const auto counts = [&] {
    return db_->read([](connection& c) -> core::result<std::vector<std::uint64_t>> {
      return std::vector<std::uint64_t>{c.changes_of("parents"), c.changes_of("audit"),
                                        c.changes_of("pets")};
    });
  };
  struct step {
    const char* what;
    std::string sql;
    std::vector<bool> moved;  // parents, audit, pets
  };
  const step steps[] = {
      {"a read", "SELECT * FROM \"parents\"", {false, false, false}},
      {"an update and its trigger",
       "UPDATE \"parents\" SET \"name\" = 'uno' WHERE \"id\" = 1",
       {true, true, false}},
      {"a delete and its cascade", "DELETE FROM \"parents\" WHERE \"id\" = 2", {true, false, true}},
      {"a delete of every row", "DELETE FROM \"audit\"", {false, true, false}},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.what);
    auto before = counts();
    ASSERT_TRUE(db_->write([&](connection& c) { return c.execute(st.sql); }).ok());
    auto after = counts();
    for (std::size_t i = 0; i < st.moved.size(); ++i) {
      // Tables may share a counter, so only the moves that must happen are checked, and that
      // nothing moves without a change.
      if (st.moved[i]) {
        EXPECT_GT((*after)[i], (*before)[i]) << "table " << i;
      } else if (std::none_of(st.moved.begin(), st.moved.end(), [](bool m) { return m; })) {
        EXPECT_EQ((*after)[i], (*before)[i]) << "table " << i;
      }
    }
  }
}

// A thread's own reader serves its reads; a read inside one of them takes a pooled reader, so
// the outer statement is not disturbed.
TEST_F(database_test, a_threads_own_reader_serves_nested_reads_through_the_pool) {
  ASSERT_TRUE(db_->write([](connection& c) {
                   return c.exec_script(
                       "INSERT INTO \"parents\" (\"id\", \"name\") VALUES (2, 'two'), "
                       "(3, 'three');");
                 })
                  .ok());
  std::thread reader([&] {
    ASSERT_TRUE(db_->keep_reader_for_this_thread().ok());
    ASSERT_TRUE(db_->keep_reader_for_this_thread().ok());
    const std::string sql = "SELECT \"id\" FROM \"parents\" ORDER BY \"id\"";
    std::vector<std::int64_t> outer;
    std::size_t inner_rows = 0;
    auto st = db_->read([&](connection& c) {
      return c.for_each_row(sql, {}, [&](const row_view& row) -> core::status {
        outer.push_back(row.integer(0));
        auto inner = db_->read([&](connection& d) {
          EXPECT_NE(&d, &c);
          return d.query(sql);
        });
        if (!inner.ok()) return std::move(inner).err();
        inner_rows += inner->data.size();
        return core::ok_v;
      });
    });
    EXPECT_TRUE(st.ok()) << st.err().message;
    EXPECT_EQ(outer, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(inner_rows, 9u);
  });
  reader.join();
}

// A thread that holds its snapshot between reads still sees every commit made through the
// database at its next read; a change from outside shows once the snapshot is ended, and at
// once when no end could be scheduled.
TEST_F(database_test, held_snapshots_see_every_commit_and_end_when_asked) {
  const auto outside_insert = [&](int id) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir_.path() / "test.db").c_str(), &raw), SQLITE_OK);
    const std::string sql = "INSERT INTO \"parents\" VALUES (" + std::to_string(id) + ", 'p" +
                            std::to_string(id) + "')";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  };
  const auto insert = [&](int id) {
    return db_->write([&](connection& c) {
      return c.execute("INSERT INTO \"parents\" VALUES (?, ?)",
                       {std::int64_t{id}, "p" + std::to_string(id)});
    });
  };
  for (const bool can_schedule : {true, false}) {
    SCOPED_TRACE(can_schedule ? "end scheduled" : "no end can be scheduled");
    std::thread reader([&] {
      int scheduled = 0;
      ASSERT_TRUE(db_->keep_reader_for_this_thread([&] {
                       ++scheduled;
                       return can_schedule;
                     })
                      .ok());
      const std::int64_t base = count("parents");
      const int first = can_schedule ? 10 : 20;
      ASSERT_TRUE(insert(first).ok());
      EXPECT_EQ(count("parents"), base + 1);
      outside_insert(first + 1);
      EXPECT_EQ(count("parents"), can_schedule ? base + 1 : base + 2);
      db_->end_held_snapshot();
      EXPECT_EQ(count("parents"), base + 2);
      if (can_schedule) {
        // One end pending at a time, whatever the snapshots it ends: before the insert, and
        // after the explicit end.
        EXPECT_EQ(scheduled, 2);
      }
    });
    reader.join();
  }
}

// Writers that arrive while one holds the writer share its commit; each keeps its own
// all-or-nothing meaning: a failing or throwing one leaves nothing, the others all land.
TEST_F(database_test, concurrent_writes_share_a_commit_and_fail_alone) {
  std::atomic<int> commits{0};
  ASSERT_TRUE(db_->write([&](connection& c) -> core::status {
                   sqlite3_commit_hook(
                       c.raw(),
                       [](void* n) {
                         ++*static_cast<std::atomic<int>*>(n);
                         return 0;
                       },
                       &commits);
                   return core::ok_v;
                 })
                  .ok());
  commits = 0;
  // Inserts parents 10..17 and for each a child; 13's child breaks a check, 15 throws.
  const auto insert = [&](int id) -> core::status {
    return db_->write([&](connection& c) -> core::status {
      auto p = c.execute("INSERT INTO \"parents\" VALUES (?, ?)",
                         {std::int64_t{id}, "p" + std::to_string(id)});
      if (!p.ok()) return std::move(p).err();
      if (id == 15) throw std::runtime_error("boom");
      auto k = c.execute("INSERT INTO \"children\" (\"parent_id\", \"qty\") VALUES (?, ?)",
                         {std::int64_t{id}, std::int64_t{id == 13 ? -1 : 1}});
      if (!k.ok()) return std::move(k).err();
      return core::ok_v;
    });
  };
  std::promise<void> go;
  std::thread first = hold_writer(go.get_future().share(), 9);
  std::vector<std::future<std::optional<core::status>>> rest;
  for (int id = 10; id < 18; ++id) {
    rest.push_back(std::async(std::launch::async, [&, id]() -> std::optional<core::status> {
      try {
        return insert(id);
      } catch (const std::runtime_error&) {
        return std::nullopt;
      }
    }));
  }
  // Long enough for every one of them to wait for the writer.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  go.set_value();
  first.join();
  for (int id = 10; id < 18; ++id) {
    auto outcome = rest[static_cast<std::size_t>(id - 10)].get();
    SCOPED_TRACE(id);
    if (id == 15) {
      EXPECT_FALSE(outcome.has_value());
    } else if (id == 13) {
      ASSERT_TRUE(outcome.has_value());
      EXPECT_FALSE(outcome->ok());
    } else {
      ASSERT_TRUE(outcome.has_value());
      EXPECT_TRUE(outcome->ok()) << outcome->err().message;
    }
  }
  EXPECT_LT(commits.load(), 9);
  auto ids = db_->read([](connection& c) {
    return c.query("SELECT group_concat(\"id\") FROM (SELECT \"id\" FROM \"parents\" ORDER BY 1)");
  });
  ASSERT_TRUE(ids.ok());
  EXPECT_EQ(std::get<std::string>(ids->data[0][0]), "1,9,10,11,12,14,16,17");
  EXPECT_EQ(count("children"), 6);
}

// One clinic's burst queued ahead of another clinic's write: that write runs after one of the
// burst at most, and every write of both is kept.
TEST_F(database_test, queued_writes_take_turns_by_owner) {
  std::promise<void> go;
  std::thread first = hold_writer(go.get_future().share(), 2);
  // Filled on the writer's thread, read once every write has answered.
  std::vector<std::string> ran;
  std::vector<std::future<core::status>> answers;
  const auto queue = [&](const std::string& owner, int id) {
    core::work_owner_scope as(owner);
    auto answered = std::make_shared<std::promise<core::status>>();
    answers.push_back(answered->get_future());
    db_->write_then(
        [&ran, owner, id](connection& c) -> core::status {
          ran.push_back(owner);
          auto r = c.execute("INSERT INTO \"parents\" VALUES (?, ?)",
                             {std::int64_t{id}, owner + std::to_string(id)});
          if (!r.ok()) return std::move(r).err();
          return core::ok_v;
        },
        [answered](core::status st) { answered->set_value(std::move(st)); });
  };
  for (int id = 100; id < 140; ++id) queue("burst", id);
  queue("quiet", 200);
  go.set_value();
  first.join();
  for (auto& a : answers) EXPECT_TRUE(a.get().ok());
  ASSERT_EQ(ran.size(), 41u);
  const auto quiet = std::find(ran.begin(), ran.end(), "quiet") - ran.begin();
  EXPECT_LE(quiet, 1) << "the quiet clinic's write waited for the burst";
  EXPECT_EQ(count("parents"), 43) << "every write of the burst is kept";
}

// A write that ran long marks its owner: that owner's next write does not join a group holding
// another owner's writes, which commit first, so their answers never wait for it. Writes of
// owners not marked, or of the marked owner alone, still share a commit. Timed by a fake clock
// that only the long write moves.
TEST(write_group_test, a_marked_owners_write_never_joins_another_owners_group) {
  struct arrival {
    std::vector<std::string> owners;  // queued behind the long write of "slow"
    std::string events;
  };
  const std::vector<arrival> cases = {
      {{"quiet", "slow"}, "run slow, commit slow, run quiet, commit quiet, run slow, commit slow"},
      {{"quiet", "other"},
       "run slow, commit slow, run quiet, run other, commit quiet, commit other"},
      {{"slow", "slow"}, "run slow, commit slow, run slow, run slow, commit slow, commit slow"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    testkit::temp_dir dir;
    std::atomic<std::int64_t> fake_ns{0};
    auto db =
        database::open(dir.path() / "groups.db", {.readers = 1, .clock = [&] {
                                                    return std::chrono::steady_clock::time_point(
                                                        std::chrono::nanoseconds(fake_ns.load()));
                                                  }});
    ASSERT_TRUE(db.ok()) << db.err().message;
    ASSERT_TRUE(
        (*db)
            ->write([](connection& c) { return c.exec_script("CREATE TABLE \"t\" (\"o\" text)"); })
            .ok());
    // Filled on the writer's thread, read once every write has answered.
    std::string events;
    const auto note = [&events](const std::string& what) {
      events += (events.empty() ? "" : ", ") + what;
    };
    std::promise<void> go;
    std::shared_future<void> held = go.get_future().share();
    std::vector<std::future<core::status>> answers;
    const auto queue = [&](const std::string& owner, bool long_write) {
      core::work_owner_scope as(owner);
      auto answered = std::make_shared<std::promise<core::status>>();
      answers.push_back(answered->get_future());
      (*db)->write_then(
          [&, owner, long_write](connection& c) -> core::status {
            note("run " + owner);
            if (long_write) {
              held.wait();
              fake_ns += std::chrono::nanoseconds(std::chrono::milliseconds(50)).count();
            }
            c.on_commit([&note, owner] { note("commit " + owner); });
            auto r = c.execute("INSERT INTO \"t\" VALUES (?)", {owner});
            if (!r.ok()) return std::move(r).err();
            return core::ok_v;
          },
          [answered](core::status st) { answered->set_value(std::move(st)); });
    };
    queue("slow", true);
    for (const auto& owner : cases[i].owners) queue(owner, false);
    go.set_value();
    for (auto& a : answers) EXPECT_TRUE(a.get().ok());
    EXPECT_EQ(events, cases[i].events);
  }
}

// The log is copied back beside the writer, not inside its commits, and stays bounded under a
// stream of commits that never pauses, also while a reader holds a snapshot now and then;
// every row is in the database file once the database is closed.
TEST_F(database_test, the_log_stays_bounded_under_a_stream_of_commits) {
  constexpr int rows = 12000;  // about 12,000 pages of log when nothing is copied back
  const std::uintmax_t largest = write_blobs(rows, [&] {
    // A read between commits, as the loops make all day.
    EXPECT_EQ(count("parents"), 1);
  });
  // SQLite's page is 4 KiB; past 4,000 pages of log the writer copies the rest and starts over.
  EXPECT_LT(largest, std::uintmax_t{4500} * 4096);
  EXPECT_EQ(count("blobs"), rows);
  db_.reset();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir_.path() / "test.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT count(*) FROM blobs", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), rows);
  sqlite3_finalize(st);
  sqlite3_close_v2(raw);
}

// A busy day: reads that overlap, so that some read always holds a snapshot, all through a
// stream of commits. The log never empties by itself then; the writer must start it over.
TEST_F(database_test, the_log_stays_bounded_while_reads_never_pause) {
  std::atomic<bool> writing{true};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      std::this_thread::sleep_for(std::chrono::microseconds(700 * r));
      while (writing.load()) {
        auto held = db_->read([](connection& c) -> core::result<std::int64_t> {
          if (auto st = c.execute("BEGIN"); !st.ok()) return st;
          auto n = c.query("SELECT count(*) FROM \"parents\"");
          if (!n.ok()) return std::move(n).err();
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return c.execute("COMMIT");
        });
        ASSERT_TRUE(held.ok()) << held.err().message;
      }
    });
  }
  constexpr int rows = 12000;  // about 12,000 pages of log when it never starts over
  const std::uintmax_t largest = write_blobs(rows, [] {});
  writing = false;
  for (auto& t : readers) t.join();
  // Never started over, it passes 35,000 pages; a start-over that misses its wait once in a
  // while lets it grow a thousand pages more.
  EXPECT_LT(largest, std::uintmax_t{8000} * 4096);
  EXPECT_EQ(count("blobs"), rows);
}

// Readers take unchanged pages from one mapping of the file that outlives their snapshots,
// while the writer rewrites every row and the copies back to the file grow and change it: each
// read sees one whole commit, and a read after a write sees that write.
TEST_F(database_test, readers_see_every_commit_through_pages_copied_back_to_the_file) {
  constexpr int rows = 2000;
  ASSERT_TRUE(
      db_->write([](connection& c) {
           return c.exec_script(
               "CREATE TABLE \"pages\" (\"id\" integer PRIMARY KEY, \"v\" text NOT NULL);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "INSERT INTO \"pages\" SELECT i, printf('0-%0900d', i) FROM n;");
         })
          .ok());
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  auto watch = [&] {
    while (!done) {
      auto r = db_->read([](connection& c) {
        return c.query(
            "SELECT count(DISTINCT substr(\"v\", 1, instr(\"v\", '-'))), count(*) "
            "FROM \"pages\"");
      });
      if (!r.ok() || std::get<std::int64_t>(r->data.at(0).at(0)) != 1 ||
          std::get<std::int64_t>(r->data.at(0).at(1)) != rows)
        ++torn;
    }
  };
  std::thread a(watch), b(watch);
  for (int round = 1; round <= 60; ++round) {
    auto st = db_->write([&](connection& c) {
      return c.execute("UPDATE \"pages\" SET \"v\" = printf('%d-%0900d', " + std::to_string(round) +
                       ", \"id\")");
    });
    ASSERT_TRUE(st.ok()) << st.err().message;
    auto r = db_->read([&](connection& c) {
      return c.query("SELECT count(*) FROM \"pages\" WHERE \"v\" = printf('%d-%0900d', " +
                     std::to_string(round) + ", \"id\")");
    });
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(std::get<std::int64_t>(r->data.at(0).at(0)), rows) << "round " << round;
  }
  done = true;
  a.join();
  b.join();
  EXPECT_EQ(torn, 0);
}

// Commit callbacks run in the order the writes ran on the writer, also when many writers
// share commits, and every write's callback has run when it answers.
TEST_F(database_test, commit_callbacks_run_in_commit_order) {
  std::mutex m;
  std::vector<std::int64_t> order;
  constexpr int writers = 8;
  constexpr int each = 200;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&] {
      for (int i = 0; i < each; ++i) {
        std::int64_t mine = 0;
        auto st = db_->write([&](connection& c) -> core::status {
          auto row =
              c.query("INSERT INTO \"children\" (\"parent_id\") VALUES (1) RETURNING \"id\"");
          if (!row.ok()) return std::move(row).err();
          mine = std::get<std::int64_t>(row->data[0][0]);
          c.on_commit([&m, &order, mine] {
            std::lock_guard lock(m);
            order.push_back(mine);
          });
          return core::ok_v;
        });
        ASSERT_TRUE(st.ok());
        std::lock_guard lock(m);
        ASSERT_NE(std::find(order.begin(), order.end(), mine), order.end());
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(order.size(), static_cast<std::size_t>(writers * each));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// A write that answered is in the file: killing the process right after loses none of them.
// Another program may write the file while the server has it open. It must still see the
// server's connections (SQLite's file locks), or on closing it would take itself for the last
// user and delete the write-ahead log from under them.
TEST(database_sharing_test, another_program_writing_the_file_leaves_the_servers_log_alone) {
  testkit::temp_dir dir;
  const auto file = dir.path() / "shared.db";
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  // Forked before the server's threads start, so the child may use SQLite freely.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(1);
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(2);
    sqlite3_busy_timeout(raw, 5000);
    if (sqlite3_exec(raw,
                     "WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "1500) INSERT INTO \"t\" SELECT i FROM n",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      _exit(3);
    if (sqlite3_close_v2(raw) != SQLITE_OK) _exit(4);
    _exit(::write(done[1], &byte, 1) == 1 ? 0 : 5);
  }
  auto db = database::open(file, 4);
  ASSERT_TRUE(db.ok()) << db.err().message;
  ASSERT_TRUE(db.value()
                  ->write([](connection& c) {
                    return c.exec_script(
                        "CREATE TABLE \"t\" (\"id\" integer PRIMARY KEY);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                        "1000) INSERT INTO \"t\" SELECT i FROM n;");
                  })
                  .ok());
  auto count = [&] {
    auto r = db.value()->read([](connection& c) { return c.query("SELECT count(*) FROM \"t\""); });
    EXPECT_TRUE(r.ok());
    return r.ok() ? std::get<std::int64_t>(r->data.at(0).at(0)) : -1;
  };
  // Reads on several threads open the pool's connections.
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) readers.emplace_back([&] { EXPECT_EQ(count(), 1000); });
  for (auto& t : readers) t.join();

  char byte = 1;
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  ASSERT_EQ(read(done[0], &byte, 1), 1);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "shared.db-wal"));
  EXPECT_EQ(count(), 1500);
  auto checked = db.value()->read([](connection& c) { return c.query("PRAGMA quick_check"); });
  ASSERT_TRUE(checked.ok()) << checked.err().message;
  EXPECT_EQ(std::get<std::string>(checked->data.at(0).at(0)), "ok");
  for (int fd : {go[0], go[1], done[0], done[1]}) close(fd);
}

// The writer's log writes wait to go out together with the commit that holds them: by the
// time a write answers they are in the file, where another program's connection finds them.
TEST(database_sharing_test, another_program_sees_every_answered_write_at_once) {
  testkit::temp_dir dir;
  const auto file = dir.path() / "seen.db";
  auto db = database::open(file, 1);
  ASSERT_TRUE(db.ok()) << db.err().message;
  ASSERT_TRUE(db.value()
                  ->write([](connection& c) {
                    return c.exec_script(
                        "CREATE TABLE \"t\" (\"id\" integer PRIMARY KEY, \"v\" text);");
                  })
                  .ok());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(other, 5000);
  auto newest = [&] {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(other, "SELECT max(\"id\") FROM \"t\"", -1, &st, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    const auto id = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return id;
  };
  // Small commits, and ones of several pages each (a value larger than a page).
  const std::string large(3 * 4096, 'x');
  for (std::int64_t n = 1; n <= 200; ++n) {
    auto st = db.value()->write([&](connection& c) {
      return c.execute("INSERT INTO \"t\" VALUES (?, ?)",
                       {n, n % 10 == 0 ? large : std::string("v")});
    });
    ASSERT_TRUE(st.ok()) << st.err().message;
    ASSERT_EQ(newest(), n);
  }
  sqlite3_close_v2(other);
}

TEST(database_durability_test, answered_writes_survive_a_kill) {
  testkit::temp_dir dir;
  const auto file = dir.path() / "kill.db";
  {
    auto db = database::open(file, 1);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.value()
                    ->write([](connection& c) {
                      return c.exec_script("CREATE TABLE \"t\" (\"id\" integer PRIMARY KEY);");
                    })
                    .ok());
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    auto db = database::open(file, 1);
    if (!db.ok()) _exit(1);
    std::vector<std::thread> writers;
    for (std::int64_t w = 0; w < 8; ++w) {
      writers.emplace_back([&, w] {
        for (std::int64_t n = w * 1000000;; ++n) {
          auto st = db.value()->write(
              [&](connection& c) { return c.execute("INSERT INTO \"t\" VALUES (?)", {n}); });
          if (st.ok() && ::write(fds[1], &n, sizeof n) != sizeof n) _exit(2);
        }
      });
    }
    for (;;) pause();
  }
  close(fds[1]);
  std::vector<std::int64_t> answered;
  std::int64_t id = 0;
  while (answered.size() < 3000 && read(fds[0], &id, sizeof id) == sizeof id)
    answered.push_back(id);
  kill(child, SIGKILL);
  // What was reported before the kill is still in the pipe.
  while (read(fds[0], &id, sizeof id) == sizeof id) answered.push_back(id);
  close(fds[0]);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  ASSERT_TRUE(WIFSIGNALED(wstatus));
  ASSERT_GE(answered.size(), 3000u);

  auto db = database::open(file, 1);
  ASSERT_TRUE(db.ok());
  std::vector<std::int64_t> missing;
  for (auto n : answered) {
    auto found = db.value()->read(
        [&](connection& c) { return c.query("SELECT 1 FROM \"t\" WHERE \"id\" = ?", {n}); });
    ASSERT_TRUE(found.ok());
    if (found->data.empty()) missing.push_back(n);
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " answered writes lost";
}

}  // namespace
}  // namespace veltrano::store
