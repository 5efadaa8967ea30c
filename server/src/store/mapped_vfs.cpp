#include "store/mapped_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/log.h"

namespace veltrano::store {

namespace {

// Address space set aside per file, not memory: pages past the file's end are never handed out.
constexpr std::int64_t reserved_bytes = std::int64_t{16} << 30;

// One database file's mapping, shared by every connection that has it open. `size` is how far
// the mapping may be read: the file's size when a reader last began a snapshot (a snapshot
// needs no page of the file past that), lowered at once by this process's own truncations.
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

// Frames of a large transaction go out once this much waits. SQLite's own file writes no more
// than 128 KiB in one call and takes a longer write for a full disk.
constexpr std::size_t pending_log_limit = std::size_t{64} << 10;
constexpr int frame_header_bytes = 24;

// The system file comes right after ours, in the space SQLite allocates for it.
struct mapped_file {
  sqlite3_file base;
  shared_map* map;       // null for files that are not main databases
  pending_log* pending;  // a log file's, once it was written
  mapped_file* log;      // a main database's log, while open
  mapped_file* db;       // a log's main database
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

mapped_file* of(sqlite3_file* f) {
  return reinterpret_cast<mapped_file*>(f);
}

// Writes out what waits, if anything.
int flush(mapped_file* f) {
  pending_log* p = f->pending;
  if (!p || p->bytes.empty()) return SQLITE_OK;
  const int rc = f->real()->pMethods->xWrite(f->real(), p->bytes.data(),
                                             static_cast<int>(p->bytes.size()), p->start);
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

void release(mapped_file* f) {
  if (!f->map) return;
  std::lock_guard lock(maps_mutex);
  shared_map& m = *f->map;
  f->map = nullptr;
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
  release(of(f));
  return flushed != SQLITE_OK ? flushed : rc;
}
int x_read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  if (const int rc = flush(of(f)); rc != SQLITE_OK) return rc;
  return of(f)->real()->pMethods->xRead(of(f)->real(), buf, amt, off);
}
int x_write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  if (of(f)->db) return write_log(of(f), buf, amt, off);
  return of(f)->real()->pMethods->xWrite(of(f)->real(), buf, amt, off);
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
  return of(f)->real()->pMethods->xTruncate(of(f)->real(), size);
}
int x_sync(sqlite3_file* f, int flags) {
  if (const int rc = flush(of(f)); rc != SQLITE_OK) return rc;
  return of(f)->real()->pMethods->xSync(of(f)->real(), flags);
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
  // SQLite publishes a commit's header around this barrier. Its log is written out by then
  // (at the commit's last page), so this only guards against a build of SQLite that writes
  // frames in another shape.
  if (of(f)->log && flush(of(f)->log) != SQLITE_OK)
    core::log_error("sqlite: the log could not be written before its commit was published");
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
    if (db && db->base.pMethods == &mapped_methods && !db->log) {
      f->db = db;
      db->log = f;
    }
  }
  return rc;
}

int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  return system_vfs->xDelete(system_vfs, name, sync_dir);
}
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return system_vfs->xAccess(system_vfs, name, flags, out);
}
int x_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return system_vfs->xFullPathname(system_vfs, name, n, out);
}
void* x_dl_open(sqlite3_vfs*, const char* name) {
  return system_vfs->xDlOpen(system_vfs, name);
}
void x_dl_error(sqlite3_vfs*, int n, char* out) {
  system_vfs->xDlError(system_vfs, n, out);
}
void (*x_dl_sym(sqlite3_vfs*, void* h, const char* sym))(void) {
  return system_vfs->xDlSym(system_vfs, h, sym);
}
void x_dl_close(sqlite3_vfs*, void* h) {
  system_vfs->xDlClose(system_vfs, h);
}
int x_randomness(sqlite3_vfs*, int n, char* out) {
  return system_vfs->xRandomness(system_vfs, n, out);
}
int x_sleep(sqlite3_vfs*, int us) {
  return system_vfs->xSleep(system_vfs, us);
}
int x_current_time(sqlite3_vfs*, double* out) {
  return system_vfs->xCurrentTime(system_vfs, out);
}
int x_get_last_error(sqlite3_vfs*, int n, char* out) {
  return system_vfs->xGetLastError(system_vfs, n, out);
}
int x_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
  return system_vfs->xCurrentTimeInt64(system_vfs, out);
}

}  // namespace

const char* mapped_vfs_name() {
  static const char* name = []() -> const char* {
    system_vfs = sqlite3_vfs_find(nullptr);
    if (!system_vfs || system_vfs->iVersion < 2) return nullptr;
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(mapped_file)) + system_vfs->szOsFile;
    vfs.mxPathname = system_vfs->mxPathname;
    vfs.zName = "veltrano-mapped";
    vfs.xOpen = x_open;
    vfs.xDelete = x_delete;
    vfs.xAccess = x_access;
    vfs.xFullPathname = x_full_pathname;
    vfs.xDlOpen = x_dl_open;
    vfs.xDlError = x_dl_error;
    vfs.xDlSym = x_dl_sym;
    vfs.xDlClose = x_dl_close;
    vfs.xRandomness = x_randomness;
    vfs.xSleep = x_sleep;
    vfs.xCurrentTime = x_current_time;
    vfs.xGetLastError = x_get_last_error;
    vfs.xCurrentTimeInt64 = x_current_time_int64;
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
