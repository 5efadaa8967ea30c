#include "store/database.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "core/log.h"
#include "core/thread_name.h"
#include "core/wake_batch.h"
#include "core/work_owner.h"
#include "store/log_cut.h"
#include "store/mapped_vfs.h"
#include "store/sqlite_error.h"
#include "store/value_list.h"

namespace veltrano::store {

namespace {

// Every write in the process waits its turn on this one thread, so on a busy machine it must
// not wait for a core behind the request threads, which are many: it asks for a higher
// priority. That needs the right to raise one (root, or CAP_SYS_NICE); without it the thread
// keeps the process's own, and writes slow down only as much as everything else does. A little
// higher is enough: much higher, and a stream of writes takes the cores from the reads.
constexpr int writer_nice = -3;

// How long a connection waits for a lock another connection holds.
constexpr int busy_timeout_ms = 5000;

// After a start-over the writer cuts the log file back to this size (a long read may have let
// it grow to gigabytes), a step at a time between groups: SQLite's own cut (journal_size_limit)
// frees the whole file inside the next commit, which took 1.7 s for 4 GB. A smaller log file
// is written over in place, which a sync commits more cheaply than one that grows.
constexpr std::int64_t log_file_limit = std::int64_t{32} << 20;
// Each step frees this much of the file, holding SQLite's write lock on the log meanwhile: the
// file system frees (and discards) its blocks at some 2 GB a second, and every writer of every
// process waits for the step under way.
constexpr std::int64_t cut_step_bytes = std::int64_t{16} << 20;
// How long a step waits for the lock, and how long an idle writer whose step did not have it
// waits before it tries again.
constexpr int cut_busy_timeout_ms = 100;
constexpr auto cut_retry_pause = std::chrono::milliseconds(10);

void run_ahead_of_requests() {
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), writer_nice) == 0) return;
  static std::once_flag told;
  std::call_once(told, [] {
    core::log_info("the database writer keeps the normal priority: raising it needs CAP_SYS_NICE");
  });
}

// uuid_v4(): a random version-4 UUID in lower case, for SQL that needs a fresh id.
void uuid_v4_function(sqlite3_context* ctx, int, sqlite3_value**) {
  std::array<unsigned char, 16> b{};
  sqlite3_randomness(static_cast<int>(b.size()), b.data());
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  char out[36];
  int o = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[o++] = '-';
    out[o++] = hex[b[static_cast<std::size_t>(i)] >> 4];
    out[o++] = hex[b[static_cast<std::size_t>(i)] & 0x0f];
  }
  sqlite3_result_text(ctx, out, 36, SQLITE_TRANSIENT);
}

// Process-wide settings, before SQLite's first use. Memory statistics take one global mutex
// around every allocation, which serialises all connections; nothing here reads them.
void configure_sqlite() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (int rc = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); rc != SQLITE_OK) {
      core::log_error("sqlite: memory statistics stay on (" + std::string(sqlite3_errstr(rc)) +
                      ")");
    }
  });
}

// The writer's durability, or none for a read-only connection. A reader syncs only as it copies
// the log back (the checkpointing thread), which every synchronous mode but OFF does.
core::result<std::unique_ptr<connection>> open_connection(
    const std::filesystem::path& file, std::optional<durability> writer = std::nullopt) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, mapped_vfs_name());
  if (rc != SQLITE_OK) {
    core::error e = sqlite_error(db, rc, "open " + file.string());
    sqlite3_close_v2(db);
    return e;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busy_timeout_ms);
  // A stable plan per statement: without it a LIKE or GLOB with a bound pattern marks the
  // cached statement expired on every rebind and SQLite re-prepares it for each request.
  rc = sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
  if (rc != SQLITE_OK) {
    core::error e = sqlite_error(db, rc, "configure " + file.string());
    sqlite3_close_v2(db);
    return e;
  }
  auto conn = std::make_unique<connection>(db);
  // WAL is a property of the file: the writer sets it before any reader opens. The writer
  // reads as the readers do, through the shared mapping and a cache that holds a busy day's
  // pages, and keeps its savepoints' undo pages in memory rather than in a temporary file:
  // without these, every write read pages with pread and wrote its undo pages with pwrite.
  const std::string setup =
      (writer ? std::string("PRAGMA journal_mode=WAL; PRAGMA temp_store=MEMORY; ") +
                    "PRAGMA synchronous=" + (*writer == durability::full ? "FULL; " : "NORMAL; ")
              : std::string("PRAGMA query_only=ON; PRAGMA synchronous=NORMAL; ")) +
      "PRAGMA foreign_keys=ON; PRAGMA mmap_size=17179869184; PRAGMA cache_size=-32768;";
  if (auto s = conn->exec_script(setup); !s.ok()) return std::move(s).err();
  rc = sqlite3_create_function_v2(db, "uuid_v4", 0, SQLITE_UTF8, nullptr, uuid_v4_function, nullptr,
                                  nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlite_error(db, rc, "register uuid_v4");
  rc = register_value_list(db);
  if (rc != SQLITE_OK) return sqlite_error(db, rc, "register value_list");
  return conn;
}

// Closes a held read transaction; a reader that cannot commit it rolls it back (it wrote
// nothing either way), and one that can do neither stays unheld: its next BEGIN fails and its
// statements run on their own.
void end_read(connection& c) {
  if (!c.in_transaction()) return;
  if (c.execute("COMMIT").ok()) return;
  if (auto r = c.execute("ROLLBACK"); !r.ok())
    core::log_error("a reader could not end its snapshot: " + r.err().message);
}
// The readers a thread keeps for itself, one per database it asked for (usually just one).
struct own_reader {
  std::uint64_t database_id;
  connection* conn;
  bool busy = false;
  // Holding snapshots between reads: the hook that schedules their end, whether a snapshot is
  // open and the commit epoch it was taken under, and whether its end is scheduled already.
  std::function<bool()> on_hold;
  bool held = false;
  std::uint64_t epoch = 0;
  bool end_scheduled = false;

  void drop_snapshot() {
    end_read(*conn);
    conn->unpin_changes();
    held = false;
  }
};

thread_local std::vector<own_reader> own_readers;

std::uint64_t next_database_id() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// The log is copied back by a thread of its own for every this many pages it gains (SQLite's
// own default copies it at this size, inside the commit that reaches it).
constexpr int checkpoint_pages = 1000;
// Under a steady stream of reads the log never empties by itself: some read always holds a
// snapshot of it. Past this size the writer therefore starts it over between two groups, once
// the copying thread has left no more than `restart_slack_pages` of it to copy (the writer
// copies those itself, and the writes queued meanwhile wait), waiting a moment for the reads
// still on it; reads begun meanwhile read the file.
constexpr int restart_pages = 4 * checkpoint_pages;
constexpr int restart_slack_pages = checkpoint_pages;
// Past this size the writer no longer waits for the copying thread to come within the slack:
// where the disk syncs as fast as commits come, the thread may never catch up and the log
// would grow without bound. The writer waits for the copy under way and copies the rest.
constexpr int forced_restart_pages = restart_pages + restart_slack_pages / 4;
// A start-over that found reads still on the log tries again this many pages on.
constexpr int restart_retry_pages = 256;
constexpr int restart_wait_ms = 20;
// Every write waits while the log starts over, and the reads it waits for end within a few
// milliseconds: it looks again this often, not in SQLite's own steps of up to ten.
constexpr auto restart_poll = std::chrono::microseconds(200);
// A copy that could not go on (a read still needs the pages it would overwrite) is not tried
// again sooner than this, twice as long after each further one up to the longest: each one
// first sorts the index of the whole log behind that read.
constexpr auto stuck_copy_pause = std::chrono::milliseconds(100);
constexpr auto longest_stuck_copy_pause = std::chrono::seconds(2);
constexpr auto long_read_warning_interval = std::chrono::minutes(1);

int wait_for_reads(void*, int tries) {
  if (tries >= std::chrono::milliseconds(restart_wait_ms) / restart_poll) return 0;
  std::this_thread::sleep_for(restart_poll);
  return 1;
}

}  // namespace

class database::checkpointer {
 public:
  checkpointer(std::unique_ptr<connection> conn, const database_options& options)
      : conn_(std::move(conn)),
        long_read_pages_(options.long_read_pages),
        clock_(options.clock),
        thread_([this] {
          core::name_this_thread("vt-checkpoint");
          run();
        }) {}
  ~checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  checkpointer(const checkpointer&) = delete;
  checkpointer& operator=(const checkpointer&) = delete;

  // The writer's log hook: after each commit, with the pages the log holds.
  static int on_commit(void* self, sqlite3*, const char*, int pages) {
    static_cast<checkpointer*>(self)->after_commit(pages);
    return SQLITE_OK;
  }

  // On the writer's thread, between two groups: starts the log over when it is long and the
  // copying thread has caught up with it. Never inside a commit, so the writes of the group
  // that filled the log have answered already.
  void restart_if_due(sqlite3* writer) {
    if (!restart_due()) return;
    // A copy running beside it (SQLite lets one run at a time) reports when it ends; past the
    // forced size the writer waits for it rather than let the log grow on.
    std::unique_lock copying(copying_, std::defer_lock);
    if (log_pages_ >= next_forced_restart_)
      copying.lock();
    else if (!copying.try_lock())
      return;
    next_restart_ = log_pages_ + restart_retry_pages;
    next_forced_restart_ = log_pages_ + restart_retry_pages;
    sqlite3_busy_handler(writer, &wait_for_reads, nullptr);
    const int rc =
        sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    sqlite3_busy_timeout(writer, busy_timeout_ms);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
      core::log_error("checkpoint: " + sqlite_error(writer, rc, "checkpoint").message);
  }

  // The log started over and its file is not cut back yet.
  bool cut_due() const { return cut_due_; }
  // On the writer's thread, between two groups: one step of the cut; false when another
  // program held the log's write lock all the while (a long transaction), and the step is to
  // be tried again later.
  bool cut_step(sqlite3* writer) {
    // Not the writes' whole wait: a step that cannot have the lock soon lets the writes queued
    // meanwhile wait for it instead.
    sqlite3_busy_timeout(writer, cut_busy_timeout_ms);
    const auto step = cut_log_step(writer, log_file_limit, cut_step_bytes);
    sqlite3_busy_timeout(writer, busy_timeout_ms);
    if ((step.rc & 0xff) == SQLITE_BUSY) return false;
    if (step.rc != SQLITE_OK)
      core::log_error("cutting back the log: " + sqlite_error(writer, step.rc, "cut").message);
    cut_due_ = step.rc == SQLITE_OK && step.more;
    return true;
  }

 private:
  // On the writer's thread.
  void after_commit(int pages) {
    if (pages < log_pages_) {
      // The log has started over.
      {
        std::lock_guard lock(mutex_);
        ++log_starts_;
        copied_through_ = 0;
      }
      cut_due_ = true;
      next_copy_ = checkpoint_pages;
      next_restart_ = restart_pages;
      next_forced_restart_ = forced_restart_pages;
    }
    log_pages_ = pages;
    // The writer starts the log over after this group: a copy beside it would only delay that.
    if (restart_due()) return;
    // A copy for every thousand pages the log gains, not for every commit: each copy syncs the
    // log and the file. Close to the start-over size after every commit, so that little is
    // left to copy when the writer starts the log over.
    if (pages >= next_copy_ || pages >= restart_pages - checkpoint_pages) {
      next_copy_ = pages + checkpoint_pages;
      request();
    }
  }

  // On the writer's thread: the log is long, and all but a little of it copied back.
  bool restart_due() {
    if (log_pages_ < next_restart_) return false;
    if (log_pages_ >= next_forced_restart_) return true;
    std::lock_guard lock(mutex_);
    return log_pages_ - copied_through_ <= restart_slack_pages;
  }

  void request() {
    {
      std::lock_guard lock(mutex_);
      requested_ = true;
    }
    wake_.notify_one();
  }

  // Under mutex_: a read holds `pages` of the log back.
  void warn_of_long_read(int pages) {
    const auto now = clock_();
    if (warned_ && now - last_warning_ < long_read_warning_interval) return;
    warned_ = true;
    last_warning_ = now;
    const std::int64_t mib = std::int64_t{pages} * (4096 + 24) >> 20;
    core::log_error("a read transaction keeps " + std::to_string(pages) + " pages (about " +
                    std::to_string(mib) +
                    " MiB) of the write-ahead log from being copied back; the log grows until "
                    "it ends (another program holding a transaction open on the file?)");
  }

  void run() {
    std::unique_lock lock(mutex_);
    int last_copied = -1;
    std::chrono::milliseconds pause = stuck_copy_pause;
    for (;;) {
      wake_.wait(lock, [&] { return requested_ || stopping_; });
      if (stopping_) return;
      requested_ = false;
      const std::uint64_t starts = log_starts_;
      lock.unlock();
      int log = 0;
      int copied = 0;
      int rc = SQLITE_OK;
      {
        // Passive: copies what no read still needs and never holds the writer back.
        std::lock_guard copying(copying_);
        rc = sqlite3_wal_checkpoint_v2(conn_->raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log,
                                       &copied);
      }
      lock.lock();
      if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        core::log_error("checkpoint: " + sqlite_error(conn_->raw(), rc, "checkpoint").message);
        continue;
      }
      if (rc != SQLITE_OK || starts != log_starts_ || log < 0) continue;
      copied_through_ = copied;
      if (log - copied >= long_read_pages_) warn_of_long_read(log - copied);
      const bool stuck = copied < log && copied == last_copied;
      last_copied = copied;
      if (!stuck) {
        pause = stuck_copy_pause;
        continue;
      }
      wake_.wait_for(lock, pause, [&] { return stopping_; });
      pause =
          std::min(2 * pause,
                   std::chrono::duration_cast<std::chrono::milliseconds>(longest_stuck_copy_pause));
    }
  }

  std::unique_ptr<connection> conn_;
  const int long_read_pages_;
  const std::function<std::chrono::steady_clock::time_point()> clock_;
  // One copy at a time: the thread's own, or the writer's as it starts the log over.
  std::mutex copying_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool stopping_ = false;
  // Under mutex_: how many times the log started over, and how much of the current one the
  // last copy left copied.
  std::uint64_t log_starts_ = 0;
  int copied_through_ = 0;
  bool warned_ = false;
  std::chrono::steady_clock::time_point last_warning_;
  // Only the writer's thread: the pages of the log after the last commit, the sizes at which
  // it next asks for a copy and next starts the log over, and whether the log's file is still
  // to be cut back since the log last started over.
  int log_pages_ = 0;
  int next_copy_ = checkpoint_pages;
  int next_restart_ = restart_pages;
  int next_forced_restart_ = forced_restart_pages;
  bool cut_due_ = false;
  std::thread thread_;
};

namespace {

// A group commits at the latest when it holds this many writes or has been open this long, so
// that a steady stream of writers never keeps the ones already done waiting for long.
constexpr std::size_t max_group_members = 64;
constexpr auto max_group_age = std::chrono::milliseconds(10);

// Every write of a group runs inside this savepoint, released when it succeeds.
constexpr std::string_view savepoint = "SAVEPOINT \"veltrano_write\"";
constexpr std::string_view release = "RELEASE \"veltrano_write\"";
constexpr std::string_view rollback_to = "ROLLBACK TO \"veltrano_write\"";

}  // namespace

database::database() : id_(next_database_id()), slow_writers_(max_group_age) {}

core::result<std::unique_ptr<database>> database::open(const std::filesystem::path& file,
                                                       const database_options& options) {
  configure_sqlite();
  std::unique_ptr<database> db(new database());
  db->file_ = file;
  db->clock_ = options.clock;
  auto writer = open_connection(file, options.durability);
  if (!writer.ok()) return std::move(writer).err();
  db->writer_ = std::move(writer).value();
  db->writer_->attach(db->id_, db->changes_);
  db->writer_->watch_changes();
  auto copier = open_connection(file);
  if (!copier.ok()) return std::move(copier).err();
  db->checkpointer_ = std::make_unique<checkpointer>(std::move(copier).value(), options);
  // Replaces SQLite's own checkpoint at commit.
  sqlite3_wal_hook(db->writer_->raw(), &checkpointer::on_commit, db->checkpointer_.get());
  // After the checkpointer, which the writer's thread asks between groups.
  db->write_loop_ = std::thread([writes = db.get()] {
    core::name_this_thread("vt-db-writer");
    run_ahead_of_requests();
    writes->run_writes();
  });
  db->writer_thread_.store(db->write_loop_.get_id());
  const int count = options.readers < 1 ? 1 : options.readers;
  for (int i = 0; i < count; ++i) {
    auto reader = open_connection(file);
    if (!reader.ok()) return std::move(reader).err();
    reader.value()->attach(db->id_, db->changes_);
    db->idle_readers_.push_back(reader.value().get());
    db->readers_.push_back(std::move(reader).value());
  }
  return db;
}

database::~database() {
  if (write_loop_.joinable()) {
    {
      std::lock_guard lock(write_mutex_);
      stopping_writes_ = true;
    }
    job_queued_.notify_one();
    write_loop_.join();
  }
  // Before the writer whose hook points at it.
  if (writer_) sqlite3_wal_hook(writer_->raw(), nullptr, nullptr);
  checkpointer_.reset();
}

core::status database::keep_reader_for_this_thread(std::function<bool()> on_hold) {
  for (const auto& r : own_readers)
    if (r.database_id == id_) return core::ok_v;
  auto reader = open_connection(file_);
  if (!reader.ok()) return std::move(reader).err();
  reader.value()->attach(id_, changes_);
  own_readers.push_back(
      {.database_id = id_, .conn = reader.value().get(), .on_hold = std::move(on_hold)});
  std::lock_guard lock(own_readers_mutex_);
  own_readers_.push_back(std::move(reader).value());
  return core::ok_v;
}

connection* database::claim_own_reader() {
  for (auto& r : own_readers) {
    if (r.database_id != id_) continue;
    // A read inside a read on the same thread takes a pooled reader: the outer one may be in
    // the middle of a statement.
    if (r.busy) return nullptr;
    r.busy = true;
    if (!r.on_hold) return r.conn;
    const std::uint64_t epoch = commit_epoch_.load(std::memory_order_acquire);
    if (r.held && (r.epoch != epoch || !r.conn->in_transaction())) r.drop_snapshot();
    // Deferred: the snapshot is taken by the first statement, after the epoch and the change
    // counts were read, so a commit that lands in between moves the epoch again and drops it,
    // and the counts its reads see are never newer than the snapshot.
    if (!r.held) {
      r.conn->pin_changes();
      if (r.conn->execute("BEGIN").ok()) {
        r.held = true;
        r.epoch = epoch;
      } else {
        r.conn->unpin_changes();
      }
    }
    if (r.held && !r.end_scheduled) {
      r.end_scheduled = r.on_hold();
      if (!r.end_scheduled) r.drop_snapshot();
    }
    return r.conn;
  }
  return nullptr;
}

void database::end_held_snapshot() {
  for (auto& r : own_readers) {
    if (r.database_id != id_) continue;
    r.end_scheduled = false;
    if (!r.held) continue;
    if (r.busy) {
      // Called from inside a read the snapshot is in use: it ends a little later, or at the
      // next read if that cannot be scheduled.
      r.end_scheduled = r.on_hold();
      continue;
    }
    r.drop_snapshot();
  }
}

void database::release_own_reader() {
  for (auto& r : own_readers)
    if (r.database_id == id_) r.busy = false;
}

connection* database::acquire_reader() {
  std::unique_lock lock(readers_mutex_);
  reader_free_.wait(lock, [this] { return !idle_readers_.empty(); });
  connection* c = idle_readers_.back();
  idle_readers_.pop_back();
  return c;
}

void database::release_reader(connection* c) {
  {
    std::lock_guard lock(readers_mutex_);
    idle_readers_.push_back(c);
  }
  reader_free_.notify_one();
}

core::error database::nested_write_error() {
  return core::internal("database::write called inside a write transaction");
}

core::status database::write_in_group(const std::function<bool(connection&)>& work) {
  write_job job;
  job.work = &work;
  queue_write(job);
  std::unique_lock lock(write_mutex_);
  job.answered.wait(lock, [&] { return job.done; });
  lock.unlock();
  if (job.thrown) std::rethrow_exception(job.thrown);
  if (job.own_error) return std::move(*job.own_error);
  return job.outcome;
}

void database::queue_write(write_job& job) {
  {
    std::unique_lock lock(write_mutex_);
    if (!stopping_writes_) {
      job.owner = core::work_owner();
      write_queue_.push(job.owner, &job);
      // Woken after the lock is let go: the writer runs at a higher priority and would take
      // the core only to wait for the lock this thread still holds.
      lock.unlock();
      job_queued_.notify_one();
      return;
    }
  }
  job.own_error = core::internal("The database is closing.");
  answer(job);
}

std::optional<core::error> database::failure_of(write_job& job) {
  if (job.thrown) {
    try {
      std::rethrow_exception(job.thrown);
    } catch (const std::exception& e) {
      return core::internal(std::string("unhandled exception: ") + e.what());
    } catch (...) {
      return core::internal("unhandled exception");
    }
  }
  if (job.own_error) return std::move(*job.own_error);
  if (!job.outcome.ok()) return job.outcome.err();
  return std::nullopt;
}

void database::answer(write_job& job) {
  if (job.then) return job.then(job);
  {
    std::lock_guard lock(write_mutex_);
    job.done = true;
  }
  job.answered.notify_one();
}

void database::run_one(write_job& job, const std::string& owner, write_group& g, bool& intact) {
  bool succeeded = false;
  if (auto r = writer_->execute(savepoint); !r.ok()) {
    job.own_error = std::move(r).err();
    // SQLite may have ended the whole transaction on its way out.
    intact = writer_->in_transaction();
  } else {
    try {
      succeeded = (*job.work)(*writer_);
    } catch (...) {
      job.thrown = std::current_exception();
    }
    // An I/O, memory or disk-full error can make SQLite roll back the whole transaction: the
    // group's earlier writes are gone too, and only the group's failure may answer them.
    if (!writer_->in_transaction()) {
      intact = false;
    } else if (succeeded) {
      if (auto r = writer_->execute(release); !r.ok()) {
        job.own_error = std::move(r).err();
        succeeded = false;
        intact = undo_request();
      }
    } else {
      intact = undo_request();
    }
  }
  if (succeeded) {
    if (g.members.empty()) {
      g.owner = owner;
    } else if (owner != g.owner) {
      g.owners_mixed = true;
    }
    g.members.push_back(&job);
    for (auto& cb : writer_->take_commit_callbacks()) g.callbacks.push_back(std::move(cb));
  } else {
    writer_->drop_commit_callbacks();
    // A failed write left nothing in the group and needs no commit to answer.
    answer(job);
  }
}

void database::run_writes() {
  write_group g;
  bool open = false;
  std::unique_lock lock(write_mutex_);
  for (;;) {
    job_queued_.wait(lock, [&] {
      return !write_queue_.empty() || stopping_writes_ || checkpointer_->cut_due();
    });
    if (write_queue_.empty()) {
      if (stopping_writes_) return;
      // Idle with the log file still to cut: one step, then a look at the queue again.
      lock.unlock();
      const bool stepped = checkpointer_->cut_step(writer_->raw());
      lock.lock();
      if (!stepped)
        job_queued_.wait_for(lock, cut_retry_pause,
                             [&] { return !write_queue_.empty() || stopping_writes_; });
      continue;
    }
    write_job& job = *write_queue_.pop();
    // The job may be gone once it ran: a failed one answers at once.
    const std::string owner = std::move(job.owner);
    lock.unlock();
    // A write whose owner's writes ran long of late would hold the others' answers in this
    // group until it ends: they commit first.
    if (open && g.holds_others_than(owner) && slow_writers_.marked(owner, clock_())) {
      end_group(g, true);
      open = false;
    }
    if (!open) {
      if (auto r = writer_->execute("BEGIN IMMEDIATE"); !r.ok()) {
        job.own_error = std::move(r).err();
        answer(job);
        lock.lock();
        continue;
      }
      open = true;
      g.opened = clock_();
    }
    bool intact = true;
    const auto started = clock_();
    run_one(job, owner, g, intact);
    const auto ended = clock_();
    slow_writers_.note(owner, ended - started, ended);
    lock.lock();
    write_queue_.charge(owner, ended - started);
    const bool commit_now = !intact || write_queue_.empty() ||
                            g.members.size() >= max_group_members ||
                            ended - g.opened >= max_group_age;
    if (!commit_now) continue;
    lock.unlock();
    end_group(g, intact);
    open = false;
    lock.lock();
  }
}

void database::end_group(write_group& g, bool intact) {
  {
    // The group's change reports and answers wake each thread they go to once.
    core::wake_batch wakes;
    settle_group(g, !intact);
    for (write_job* member : g.members) {
      member->outcome = g.outcome;
      answer(*member);
    }
  }
  g = write_group{};
  checkpointer_->restart_if_due(writer_->raw());
  if (checkpointer_->cut_due()) checkpointer_->cut_step(writer_->raw());
}

bool database::undo_request() {
  if (!writer_->execute(rollback_to).ok() || !writer_->execute(release).ok()) return false;
  return writer_->in_transaction();
}

void database::settle_group(write_group& g, bool abandon) {
  if (!abandon) {
    commit_epoch_.fetch_add(1, std::memory_order_acq_rel);
    auto r = writer_->execute("COMMIT");
    commit_epoch_.fetch_add(1, std::memory_order_acq_rel);
    if (!r.ok()) g.outcome = std::move(r).err();
  } else {
    g.outcome = core::internal("The database undid this write with another that failed.");
  }
  // A failed COMMIT may already have ended the transaction; only roll back an open one.
  if (writer_->in_transaction()) {
    if (auto r = writer_->execute("ROLLBACK"); !r.ok())
      core::log_error("rollback failed: " + r.err().message);
  }
  // Counted also after a rollback: a count that moves without a change costs a cache a fresh
  // read, one that stays behind a change would be wrong. Before the writer is let go, so that
  // a caller's cache never sees a count behind a commit.
  writer_->publish_changes();
  if (!g.outcome.ok()) {
    g.callbacks.clear();
    return;
  }
  // On the writer's thread before the next group begins, so that callbacks run in commit
  // order; one that writes is refused instead of waiting for itself.
  for (auto& cb : g.callbacks) {
    try {
      cb();
    } catch (const std::exception& e) {
      core::log_error(std::string("a commit callback failed: ") + e.what());
    }
  }
  g.callbacks.clear();
}

}  // namespace veltrano::store
