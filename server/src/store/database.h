#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.h"
#include "store/connection.h"
#include "store/slow_owners.h"
#include "store/value.h"
#include "store/write_turns.h"

namespace veltrano::store {

// When a commit's writes may answer.
enum class durability {
  // Once the log holds the commit on disk (synchronous=FULL; the writes of a group share one
  // sync): an answered write survives a power cut or a crash of the system.
  full,
  // Once the commit is in the log, synced only when the log is copied back (synchronous=NORMAL):
  // an answered write survives the process being killed; a power cut may lose the last commits.
  normal,
};

struct database_options {
  int readers = 4;
  store::durability durability = durability::full;
  // One read that keeps this many pages of the log from being copied back is logged, once a
  // minute at most.
  int long_read_pages = 25'000;
  // The clock of that warning and of the writer (a write's time, a group's age); tests pass a
  // fake one.
  std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

// A SQLite database in WAL mode: a pool of read-only connections and exactly one writer.
// Every connection has foreign keys on and a 5 s busy timeout. A long-lived thread (an event
// loop) may keep a read-only connection of its own.
class database {
 public:
  // Opens (creating when absent) the database file with `readers` reader connections.
  // The file must be a real path: each connection opens it separately.
  static core::result<std::unique_ptr<database>> open(const std::filesystem::path& file,
                                                      const database_options& options);
  static core::result<std::unique_ptr<database>> open(const std::filesystem::path& file,
                                                      int readers = 4) {
    return open(file, database_options{.readers = readers});
  }
  ~database();
  database(const database&) = delete;
  database& operator=(const database&) = delete;

  // fn(connection&) -> core::result<T>; runs on the calling thread's own reader when it has
  // one and is not using it already, else on a pooled reader (read-only, each statement sees
  // the latest committed state). Waits while every pooled reader is busy.
  template <class F>
  auto read(F&& fn) {
    reader_lease lease(*this);
    return std::forward<F>(fn)(lease.get());
  }

  // Gives the calling thread a reader of its own for the database's lifetime: its reads then
  // take no lock and keep their prepared statements warm. For threads that live as long as
  // the database; calling it again on the same thread does nothing.
  //
  // With `on_hold`, the reader's reads share one snapshot instead of opening one each (opening
  // one takes a lock every reader in the process shares). A snapshot is dropped before the next
  // read once any write has begun to commit since it was taken, so a read never misses a
  // change committed through this database. `on_hold` runs when a snapshot is taken and must
  // see to it that end_held_snapshot runs on this thread soon after (a timer of the thread's
  // event loop), which bounds how long changes made by another process go unseen and keeps
  // the write-ahead log from growing behind an idle thread's snapshot; when it answers false
  // (it could not), that read takes a snapshot of its own.
  core::status keep_reader_for_this_thread(std::function<bool()> on_hold = {});
  // Ends the calling thread's held snapshot, if any: its next read sees the latest commit.
  void end_held_snapshot();
  // How many commits through this database changed `table` (or a table sharing its counter).
  std::uint64_t changes_of(std::string_view table) const { return changes_.of(table); }

  // fn(connection&) -> core::result<T>; runs on the single writer connection, all or nothing:
  // when fn returns an error or throws, everything it did is undone and nothing else is.
  // Concurrent writes share one transaction and one commit (a group): each runs alone on the
  // writer's own thread inside a savepoint of its own, in turn, and the group commits once no
  // write is queued (or it is large or old enough). Queued writes take turns by the calling
  // thread's core::work_owner (write_turns), so one clinic's burst never keeps another's write
  // waiting behind it. The caller waits meanwhile. A write answers
  // only after the commit that holds it; a commit that fails answers its error to every write in
  // the group. After the commit, in commit order and before the group's writes answer, the
  // callbacks each successful fn registered through connection::on_commit run; they must not write.
  // fn must not call write itself (that answers an internal error).
  template <class F>
  auto write(F&& fn) {
    using R = std::invoke_result_t<F&, connection&>;
    if (writer_thread_.load() == std::this_thread::get_id()) return R(nested_write_error());
    std::optional<R> r;
    auto committed = write_in_group([&](connection& c) {
      r.emplace(fn(c));
      return r->ok();
    });
    if (!committed.ok()) return R(committed.err());
    return std::move(*r);
  }

  // As write(), without waiting: `then(result)` runs on the writer's thread once the group that
  // holds the write has ended (at once on the calling thread when the database is closing). It
  // must be short and must not write: it hands the result to the thread that answers. What fn
  // throws reaches `then` as an internal error.
  template <class F, class Then>
  void write_then(F fn, Then then) {
    using R = std::invoke_result_t<F&, connection&>;
    struct call {
      F fn;
      Then then;
      std::optional<R> r;
      std::function<bool(connection&)> work;
      write_job job;
    };
    auto* c = new call{std::move(fn), std::move(then), std::nullopt, {}, {}};
    c->work = [c](connection& conn) {
      c->r.emplace(c->fn(conn));
      return c->r->ok();
    };
    c->job.work = &c->work;
    c->job.then = [c](write_job& job) {
      std::unique_ptr<call> owned(c);
      if (auto failed = failure_of(job)) return owned->then(R(std::move(*failed)));
      owned->then(std::move(*owned->r));
    };
    if (writer_thread_.load() == std::this_thread::get_id()) {
      c->job.own_error = nested_write_error();
      return c->job.then(c->job);
    }
    queue_write(c->job);
  }

 private:
  database();

  // Borrows a reader for one call (the thread's own, else a pooled one) and gives it back.
  class reader_lease {
   public:
    explicit reader_lease(database& db) : db_(db), own_(db.claim_own_reader()) {
      conn_ = own_ ? own_ : db.acquire_reader();
    }
    ~reader_lease() {
      if (own_)
        db_.release_own_reader();
      else
        db_.release_reader(conn_);
    }
    reader_lease(const reader_lease&) = delete;
    reader_lease& operator=(const reader_lease&) = delete;
    connection& get() { return *conn_; }

   private:
    database& db_;
    connection* own_;
    connection* conn_ = nullptr;
  };

  // One call of write, queued for the writer's thread: its work and, once it ran, how it ended.
  struct write_job {
    const std::function<bool(connection&)>* work = nullptr;
    // Whose turn it takes (core::work_owner when it was queued).
    std::string owner;
    std::exception_ptr thrown;
    std::optional<core::error> own_error;
    core::status outcome = core::ok_v;  // the group's commit, for a write that succeeded
    bool done = false;
    std::condition_variable answered;
    // Set for a write no thread waits for (write_then): runs in place of waking a waiter, and
    // may free the job.
    std::function<void(write_job&)> then;
  };
  // The writes sharing the open transaction, in order, with their commit callbacks and, once
  // the commit ended, its outcome.
  struct write_group {
    std::vector<write_job*> members;
    // The owner of every member, while they have one.
    std::string owner;
    bool owners_mixed = false;
    bool holds_others_than(const std::string& o) const {
      return owners_mixed || (!members.empty() && owner != o);
    }
    std::chrono::steady_clock::time_point opened;
    std::vector<std::function<void()>> callbacks;
    core::status outcome = core::ok_v;
  };

  // Queues work (true when it succeeded) for the writer's thread and answers once the group
  // that holds it ended: its commit's error, or ok (work's own failure is work's to report).
  // Rethrows what work threw after undoing it.
  core::status write_in_group(const std::function<bool(connection&)>& work);
  // Queues a job for the writer's thread; one queued while the database closes is answered at
  // once with an error.
  void queue_write(write_job& job);
  // How a job that ran (or could not) failed: what it threw, its own error or its group's;
  // nullopt when it succeeded.
  static std::optional<core::error> failure_of(write_job& job);
  // The writer's thread: runs queued writes back to back, one group after another.
  void run_writes();
  // On the writer's thread: runs one write of `owner` in the open group inside a savepoint of
  // its own; clears `intact` when the group's transaction is gone.
  void run_one(write_job& job, const std::string& owner, write_group& g, bool& intact);
  void answer(write_job& job);
  // On the writer's thread: undoes a failed write back to its savepoint; false when that
  // failed too (the group's transaction must then be abandoned).
  bool undo_request();
  // On the writer's thread: commits (or, when `abandon`, rolls back) the open group and runs
  // its callbacks after a successful commit.
  void settle_group(write_group& g, bool abandon);
  // On the writer's thread: settles the open group, answers its writes and does what is due
  // between two groups.
  void end_group(write_group& g, bool intact);

  connection* acquire_reader();
  void release_reader(connection* c);
  // The calling thread's own reader, marked in use; nullptr when it has none or is using it.
  connection* claim_own_reader();
  void release_own_reader();
  static core::error nested_write_error();

  std::filesystem::path file_;
  const std::uint64_t id_;
  // Before every connection, which points at it.
  change_counters changes_;

  std::unique_ptr<connection> writer_;
  // Every write runs on one thread of its own, which keeps the writer busy for as long as
  // writes are queued: no write waits for another thread to wake up and take the writer.
  std::mutex write_mutex_;
  std::condition_variable job_queued_;
  write_turns<write_job> write_queue_;
  std::function<std::chrono::steady_clock::time_point()> clock_;
  // The writer's thread's alone.
  slow_owners slow_writers_;
  bool stopping_writes_ = false;
  std::thread write_loop_;
  std::atomic<std::thread::id> writer_thread_{};
  // Moves before a commit reaches the file and again after it: a snapshot taken under one
  // value is current for as long as the value stays.
  std::atomic<std::uint64_t> commit_epoch_{0};

  std::vector<std::unique_ptr<connection>> readers_;
  std::vector<connection*> idle_readers_;
  std::mutex readers_mutex_;
  std::condition_variable reader_free_;

  std::vector<std::unique_ptr<connection>> own_readers_;
  std::mutex own_readers_mutex_;

  // Copies the log back into the database file on a thread and connection of its own, so that
  // no commit waits for it (SQLite would run it inside the commit that filled the log); once it
  // has caught up, the writer starts the log over between two groups and then cuts its file
  // back, a step at a time.
  class checkpointer;
  std::unique_ptr<checkpointer> checkpointer_;
};

// Applies server/migrations-style files (NNN_name.sql) from migrations_dir in order of their
// number, each once and each in its own transaction, recording (version, name, applied_at) in
// schema_migrations. A failure stops at that file and answers an error naming it with
// SQLite's message; that file's changes are rolled back.
core::status run_migrations(database& db, const std::filesystem::path& migrations_dir);

}  // namespace veltrano::store
