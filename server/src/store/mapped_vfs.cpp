#include "store/mapped_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/log.h"
#include "store/log_format.h"
#include "store/vfs_over.h"

namespace veltrano::store {

namespace {

// Address space set aside per file, not memory: pages past the file's end are never handed out.
constexpr std::int64_t reserved_bytes = std::int64_t{16} << 30;

// One database file's mapping, shared by every connection that has it open. `size` is how far
// the mapping may be read: the file's size when a reader last began a snapshot (a snapshot
// needs no page of the file past that), lowered at once by this process's own truncations.
// Another program's SQLite shrinks the file only in a checkpoint that copied back the whole log
// while no reader was on an older snapshot: no snapshot then needs a page past the new end.
struct shared_map {
  std::pair<dev_t, ino_t> key;
  // Held open for as long as the mapping: closing any descriptor of a file drops every lock
  // this process holds on it, SQLite's included, and another program would then take the
  // server's connections for gone.
  int fd = -1;
  char* base = nullptr;
  std::atomic<std::int64_t> size{0};
  int users = 0;
};

std::mutex maps_mutex;
std::map<std::pair<dev_t, ino_t>, std::unique_ptr<shared_map>>& maps() {
  static std::map<std::pair<dev_t, ino_t>, std::unique_ptr<shared_map>> m;
  return m;
}

sqlite3_vfs* system_vfs = nullptr;

// What the writer appends to its log and no one has seen yet: SQLite writes every frame of a
// commit with two system calls (its header, then its page), and they go out in one here, when
// the commit is complete. The frames count only once the wal-index says so, which SQLite
// updates after the commit's last write returned; until then no reader looks at them.
struct pending_log {
  std::string bytes;
  sqlite3_int64 start = 0;    // where bytes[0] goes in the file
  bool commit_frame = false;  // the last write was the header of a commit's last frame
};

// The buffering counts on SQLite writing a commit's frames as it does in the versions below (a
// header, then its page, the commit's last page before it publishes the commit), which the
// tests of the store check; with any other version, the log's writes go out as SQLite makes them.
constexpr int buffered_versions[] = {3040001};

bool buffering_tested() {
  const int version = sqlite3_libversion_number();
  for (int v : buffered_versions)
    if (v == version) return true;
  return false;
}

// Frames of a large transaction go out once this much waits. SQLite's own file writes no more
// than 128 KiB in one call and takes a longer write for a full disk.
constexpr std::size_t pending_log_limit = std::size_t{64} << 10;

// The system file comes right after ours, in the space SQLite allocates for it.
struct mapped_file {
  sqlite3_file base;
  const char* name;      // SQLite keeps it until the file is closed; null for temporary files
  shared_map* map;       // null for files that are not main databases
  pending_log* pending;  // a log file's, once it was written
  mapped_file* log;      // a main database's log, while open
  mapped_file* db;       // a log's main database
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

mapped_file* of(sqlite3_file* f) {
  return reinterpret_cast<mapped_file*>(f);
}

// A file the disk had no room for is named in the log (SQLite's own error names none), once
// every few seconds at most.
int noted(mapped_file* f, int rc) {
  if ((rc & 0xff) != SQLITE_FULL) return rc;
  static std::atomic<std::int64_t> last_told{0};
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  std::int64_t told = last_told.load();
  if (now - told >= 5 && last_told.compare_exchange_strong(told, now)) {
    core::log_error(std::string("sqlite: the disk is full: ") +
                    (f->name ? f->name : "a temporary file") +
                    " could not grow; writes are refused until space is freed");
  }
  return rc;
}

// Every write that reaches the file.
int write_out(mapped_file* f, const void* buf, int amt, sqlite3_int64 off) {
  return noted(f, f->real()->pMethods->xWrite(f->real(), buf, amt, off));
}

// Writes out what waits, if anything.
int flush(mapped_file* f) {
  pending_log* p = f->pending;
  if (!p || p->bytes.empty()) return SQLITE_OK;
  const int rc = write_out(f, p->bytes.data(), static_cast<int>(p->bytes.size()), p->start);
  p->bytes.clear();
  p->commit_frame = false;
  return rc;
}

bool is_commit_frame_header(const void* buf, int amt) {
  if (amt != frame_header_bytes) return false;
  // Bytes 4 to 7 of a frame's header: the database's size in pages after a commit, else zero.
  const auto* b = static_cast<const unsigned char*>(buf);
  return (b[4] | b[5] | b[6] | b[7]) != 0;
}

// A log's write: appended to what waits when it follows on from it, and everything written out
// once a commit's last page is in.
int write_log(mapped_file* f, const void* buf, int amt, sqlite3_int64 off) {
  if (!f->pending) f->pending = new pending_log();
  pending_log& p = *f->pending;
  const auto end = p.start + static_cast<sqlite3_int64>(p.bytes.size());
  if (!p.bytes.empty() && off != end) {
    // Not an append (SQLite rewrites a frame of the open transaction in place).
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
  }
  if (p.bytes.size() + static_cast<std::size_t>(amt) > pending_log_limit) {
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
  }
  if (p.bytes.empty()) p.start = off;
  const bool completes_commit = p.commit_frame;
  p.bytes.append(static_cast<const char*>(buf), static_cast<std::size_t>(amt));
  p.commit_frame = is_commit_frame_header(buf, amt);
  return completes_commit ? flush(f) : SQLITE_OK;
}

void release_map(shared_map*& map) {
  if (!map) return;
  std::lock_guard lock(maps_mutex);
  shared_map& m = *map;
  map = nullptr;
  if (--m.users > 0) return;
  if (m.base) munmap(m.base, static_cast<std::size_t>(reserved_bytes));
  ::close(m.fd);
  maps().erase(m.key);
}

void forget_log(mapped_file* f) {
  if (f->db) f->db->log = nullptr;
  if (f->log) f->log->db = nullptr;
  f->db = f->log = nullptr;
  delete f->pending;
  f->pending = nullptr;
}

// Every call on a log file but a write first writes out what waits: nothing it reads or
// decides may miss a write.
int x_close(sqlite3_file* f) {
  const int flushed = flush(of(f));
  forget_log(of(f));
  // The file's own close first: SQLite's locks must stay until it is done with the file.
  const int rc = of(f)->real()->pMethods->xClose(of(f)->real());
  release_map(of(f)->map);
  return flushed != SQLITE_OK ? flushed : rc;
}
int x_read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  if (const int rc = flush(of(f)); rc != SQLITE_OK) return rc;
  return of(f)->real()->pMethods->xRead(of(f)->real(), buf, amt, off);
}
int x_write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  if (of(f)->db) return write_log(of(f), buf, amt, off);
  return write_out(of(f), buf, amt, off);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (const int rc = flush(of(f)); rc != SQLITE_OK) return rc;
  // Shrink first: no connection may be handed a page past the new end.
  if (of(f)->map) {
    auto& s = of(f)->map->size;
    std::int64_t seen = s.load();
    while (size < seen && !s.compare_exchange_weak(seen, size)) {
    }
  }
  return noted(of(f), of(f)->real()->pMethods->xTruncate(of(f)->real(), size));
}
int x_sync(sqlite3_file* f, int flags) {
  if (const int rc = flush(of(f)); rc != SQLITE_OK) return rc;
  return noted(of(f), of(f)->real()->pMethods->xSync(of(f)->real(), flags));
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
  if (const int rc = flush(of(f)); rc != SQLITE_OK) return rc;
  return of(f)->real()->pMethods->xFileSize(of(f)->real(), size);
}
int x_lock(sqlite3_file* f, int l) {
  return of(f)->real()->pMethods->xLock(of(f)->real(), l);
}
int x_unlock(sqlite3_file* f, int l) {
  return of(f)->real()->pMethods->xUnlock(of(f)->real(), l);
}
int x_check_reserved(sqlite3_file* f, int* out) {
  return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
  if (const int rc = flush(of(f)); rc != SQLITE_OK) return rc;
  return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, arg);
}
int x_sector_size(sqlite3_file* f) {
  return of(f)->real()->pMethods->xSectorSize(of(f)->real());
}
int x_device_characteristics(sqlite3_file* f) {
  return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real());
}
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** pp) {
  return of(f)->real()->pMethods->xShmMap(of(f)->real(), region, size, extend, pp);
}
// A shared lock on the wal-index is a reader beginning a snapshot: the file's size is read
// again then, so that a file another program shrank (a VACUUM) is never read past its end.
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  if (of(f)->log) {
    // An unlock must go ahead: SQLite has no way back from a failed one.
    if (const int rc = flush(of(f)->log); rc != SQLITE_OK) {
      if (!(flags & SQLITE_SHM_UNLOCK)) return rc;
      core::log_error("sqlite: the log could not be written out before a lock was let go");
    }
  }
  const int rc = of(f)->real()->pMethods->xShmLock(of(f)->real(), offset, n, flags);
  if (rc == SQLITE_OK && of(f)->map && flags == (SQLITE_SHM_LOCK | SQLITE_SHM_SHARED)) {
    sqlite3_int64 size = 0;
    if (of(f)->real()->pMethods->xFileSize(of(f)->real(), &size) == SQLITE_OK)
      of(f)->map->size.store(size);
  }
  return rc;
}
void x_shm_barrier(sqlite3_file* f) {
  // SQLite publishes a commit around this barrier, and nothing it calls can fail any more: a
  // commit the log does not hold would be read by every reader and then lost at the next
  // start, with every commit after it. The process stops instead, at the last commit the file
  // holds. What waits here is at most the checksums of frames a large transaction rewrote;
  // the commit's own frames went out with its last page.
  if (of(f)->log && flush(of(f)->log) != SQLITE_OK) {
    core::log_error(
        "sqlite: the log could not be written before its commit was published; stopping");
    std::abort();
  }
  of(f)->real()->pMethods->xShmBarrier(of(f)->real());
}
int x_shm_unmap(sqlite3_file* f, int del) {
  return of(f)->real()->pMethods->xShmUnmap(of(f)->real(), del);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** pp) {
  *pp = nullptr;
  if (const shared_map* m = of(f)->map;
      m && m->base && off + amt <= m->size.load() && off + amt <= reserved_bytes) {
    *pp = m->base + off;
  }
  return SQLITE_OK;
}
int x_unfetch(sqlite3_file*, sqlite3_int64, void*) {
  return SQLITE_OK;
}

const sqlite3_io_methods mapped_methods = {
    3,
    x_close,
    x_read,
    x_write,
    x_truncate,
    x_sync,
    x_file_size,
    x_lock,
    x_unlock,
    x_check_reserved,
    x_file_control,
    x_sector_size,
    x_device_characteristics,
    x_shm_map,
    x_shm_lock,
    x_shm_barrier,
    x_shm_unmap,
    x_fetch,
    x_unfetch,
};

// The shared mapping of the database file `name`, made by its first opener.
shared_map* share_map(const char* name) {
  struct stat st {};
  if (::stat(name, &st) != 0) return nullptr;
  const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
  std::lock_guard lock(maps_mutex);
  auto& slot = maps()[key];
  if (!slot) {
    auto made = std::make_unique<shared_map>();
    made->key = key;
    made->size = st.st_size;
    made->fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (made->fd < 0) {
      maps().erase(key);
      return nullptr;
    }
    void* p =
        mmap(nullptr, static_cast<std::size_t>(reserved_bytes), PROT_READ, MAP_SHARED, made->fd, 0);
    if (p == MAP_FAILED) {
      core::log_error("sqlite: the database could not be mapped; its readers read it instead");
    } else {
      made->base = static_cast<char*>(p);
    }
    slot = std::move(made);
  }
  ++slot->users;
  return slot.get();
}

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* f = of(file);
  f->name = name;
  f->map = nullptr;
  f->pending = nullptr;
  f->log = f->db = nullptr;
  file->pMethods = nullptr;
  const int rc = system_vfs->xOpen(system_vfs, name, f->real(), flags, out_flags);
  if (rc != SQLITE_OK) return rc;
  file->pMethods = &mapped_methods;
  if ((flags & SQLITE_OPEN_MAIN_DB) && name) f->map = share_map(name);
  if ((flags & SQLITE_OPEN_WAL) && name) {
    // Every file of a connection is opened through this VFS, its main database first.
    auto* db = of(sqlite3_database_file_object(name));
    if (db && db->base.pMethods == &mapped_methods && buffering_tested() && !db->log) {
      f->db = db;
      db->log = f;
    }
  }
  return rc;
}

}  // namespace

const char* mapped_vfs_name() {
  static const char* name = []() -> const char* {
    system_vfs = sqlite3_vfs_find(nullptr);
    if (!system_vfs || system_vfs->iVersion < 2) return nullptr;
    static sqlite3_vfs vfs =
        vfs_over(system_vfs, "veltrano-mapped", static_cast<int>(sizeof(mapped_file)), x_open);
    if (int rc = sqlite3_vfs_register(&vfs, 0); rc != SQLITE_OK) {
      core::log_error("sqlite: the mapped VFS could not be registered (" +
                      std::string(sqlite3_errstr(rc)) + ")");
      return nullptr;
    }
    return vfs.zName;
  }();
  return name;
}

}  // namespace veltrano::store
