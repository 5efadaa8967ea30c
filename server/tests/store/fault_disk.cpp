/*
 * Puts a layer between SQLite and the system's VFS that can lose, refuse or delay writes. As the
 * default VFS it opens each file as a pair: its own header and, behind it, the system's file that
 * does the work. While recording, writes and truncations note what they replace, and a successful
 * sync forgets its file's notes. cut_power uses the notes left over to take the files back to a
 * state a power loss could leave, then ends the process. Controls and file methods share the one
 * state that disk() returns.
 */
#include "store/fault_disk.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/vfs_over.h"

namespace veltrano::testkit {
namespace {

constexpr int sector_bytes = 512;

// One write or truncation since the file's last sync, with what it replaced.
struct change {
  bool truncation = false;
  sqlite3_int64 offset = 0;  // a truncation's new size
  // Tells undo whether the change made the file longer, so that it has to be cut back.
  sqlite3_int64 size_before = 0;
  std::string before;  // the bytes it overwrote or cut off
  std::string after;   // a write's bytes
};

// `off` refuses writes, truncations, syncs and deletions, but still serves reads.
enum class mode { pass, record, off };

// The mutex guards the lists, the generator and the predicate; the atomics are read without it, so
// ordinary writes take no lock while nothing is recorded or made to fail.
struct state {
  std::mutex mutex;
  std::atomic<mode> now{mode::pass};
  std::atomic<bool> full{false};
  std::atomic<bool> failing{false};
  std::atomic<std::chrono::milliseconds> log_truncation{std::chrono::milliseconds(0)};
  std::function<bool(const void*, int)> failing_log_write;
  // Keyed by path, so that connections to one file share a single list, oldest change first.
  std::map<std::string, std::vector<change>> unsynced;
  std::mt19937_64 random;
};

state& disk() {
  static state s;
  return s;
}

sqlite3_vfs* system_vfs = nullptr;

// `base` has to come first: SQLite holds a pointer to it, which of() casts back to the whole
// struct. The system's file object starts right behind, so the memory SQLite allocates must have
// room for both.
struct fault_file {
  sqlite3_file base;
  const char* name;  // null for files that no power cut concerns
  bool log;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

fault_file* of(sqlite3_file* f) {
  return reinterpret_cast<fault_file*>(f);
}

sqlite3_int64 size_of(fault_file* f) {
  sqlite3_int64 size = 0;
  f->real()->pMethods->xFileSize(f->real(), &size);
  return size;
}

std::string bytes_at(fault_file* f, sqlite3_int64 offset, sqlite3_int64 end) {
  if (end <= offset) return {};
  std::string out(static_cast<std::size_t>(end - offset), '\0');
  f->real()->pMethods->xRead(f->real(), out.data(), static_cast<int>(out.size()), offset);
  return out;
}

int x_close(sqlite3_file* f) {
  return of(f)->real()->pMethods->xClose(of(f)->real());
}
int x_read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  return of(f)->real()->pMethods->xRead(of(f)->real(), buf, amt, off);
}
int x_write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  state& d = disk();
  fault_file* ff = of(f);
  // The predicate is tested again under the lock, since restore() may have cleared it in between.
  // This lock ends with the block, because the one further down takes the same mutex.
  if (ff->log && d.failing) {
    std::lock_guard lock(d.mutex);
    if (d.failing_log_write && d.failing_log_write(buf, amt)) return SQLITE_IOERR_WRITE;
  }
  // Only growth needs room: in a file of 8192 bytes, 4096 bytes at 4096 still go through, while
  // 4096 at 8192 are refused.
  if (d.full && off + amt > size_of(ff)) return SQLITE_FULL;
  if (d.now == mode::pass || !ff->name) {
    if (d.now == mode::off) return SQLITE_IOERR_WRITE;
    return ff->real()->pMethods->xWrite(ff->real(), buf, amt, off);
  }
  // Noting the change and making it happen under one lock, so the list has the order in which the
  // file changed.
  std::lock_guard lock(d.mutex);
  if (d.now == mode::off) return SQLITE_IOERR_WRITE;
  if (d.now == mode::record) {
    change c;
    c.offset = off;
    c.size_before = size_of(ff);
    // Saves only bytes that existed: 300 bytes written at 900 to a file of 1000 keep the old 900
    // to 999, and undo then cuts the file back to 1000.
    c.before = bytes_at(ff, off, std::min(off + amt, c.size_before));
    c.after.assign(static_cast<const char*>(buf), static_cast<std::size_t>(amt));
    d.unsynced[ff->name].push_back(std::move(c));
  }
  return ff->real()->pMethods->xWrite(ff->real(), buf, amt, off);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  state& d = disk();
  fault_file* ff = of(f);
  // Waits before taking the lock, so other threads can go on writing during a slow truncation.
  if (ff->log) std::this_thread::sleep_for(d.log_truncation.load());
  if (d.now == mode::pass || !ff->name) {
    if (d.now == mode::off) return SQLITE_IOERR_TRUNCATE;
    return ff->real()->pMethods->xTruncate(ff->real(), size);
  }
  std::lock_guard lock(d.mutex);
  if (d.now == mode::off) return SQLITE_IOERR_TRUNCATE;
  if (d.now == mode::record) {
    change c;
    c.truncation = true;
    c.offset = size;
    c.size_before = size_of(ff);
    c.before = bytes_at(ff, size, c.size_before);
    d.unsynced[ff->name].push_back(std::move(c));
  }
  return ff->real()->pMethods->xTruncate(ff->real(), size);
}
int x_sync(sqlite3_file* f, int flags) {
  state& d = disk();
  fault_file* ff = of(f);
  if (d.now == mode::pass) return ff->real()->pMethods->xSync(ff->real(), flags);
  // Held across the sync and the erase, so that no write can slip in between and be forgotten
  // without having been synced.
  std::lock_guard lock(d.mutex);
  if (d.now == mode::off) return SQLITE_IOERR_FSYNC;
  const int rc = ff->real()->pMethods->xSync(ff->real(), flags);
  // Only a sync that returned has put the file's writes on disk.
  if (rc == SQLITE_OK && ff->name) d.unsynced.erase(ff->name);
  return rc;
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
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
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return of(f)->real()->pMethods->xShmLock(of(f)->real(), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
  of(f)->real()->pMethods->xShmBarrier(of(f)->real());
}
int x_shm_unmap(sqlite3_file* f, int del) {
  return of(f)->real()->pMethods->xShmUnmap(of(f)->real(), del);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** pp) {
  return of(f)->real()->pMethods->xFetch(of(f)->real(), off, amt, pp);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
  return of(f)->real()->pMethods->xUnfetch(of(f)->real(), off, p);
}

// Version 3 of the table promises SQLite the shared-memory methods, which WAL uses, and the fetch
// pair.
const sqlite3_io_methods fault_methods = {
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

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* f = of(file);
  f->name = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) ? name : nullptr;
  f->log = (flags & SQLITE_OPEN_WAL) != 0;
  // Stays null if the open fails, which tells SQLite not to call xClose.
  file->pMethods = nullptr;
  const int rc = system_vfs->xOpen(system_vfs, name, f->real(), flags, out_flags);
  if (rc == SQLITE_OK) file->pMethods = &fault_methods;
  return rc;
}
int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  // Deletions are not noted, so a cut does not bring a deleted file back.
  if (disk().now == mode::off) return SQLITE_IOERR_DELETE;
  return system_vfs->xDelete(system_vfs, name, sync_dir);
}
void install() {
  // Has to come before the registration below; afterwards the default would be this layer itself,
  // and its calls would go round in a circle.
  system_vfs = sqlite3_vfs_find(nullptr);
  static sqlite3_vfs vfs = store::vfs_over(system_vfs, "veltrano-fault-disk",
                                           static_cast<int>(sizeof(fault_file)), x_open, x_delete);
  sqlite3_vfs_register(&vfs, 1);
}

// Before main: no database opens earlier.
const bool installed = (fault_disk::get(), true);

// Undoes one change on the closed file `fd`, leaving it as it was before the change.
void undo(int fd, const change& c) {
  if (c.truncation) {
    if (ftruncate(fd, c.size_before) != 0) return;
    if (!c.before.empty()) (void)!pwrite(fd, c.before.data(), c.before.size(), c.offset);
    return;
  }
  if (!c.before.empty()) (void)!pwrite(fd, c.before.data(), c.before.size(), c.offset);
  if (c.offset + static_cast<sqlite3_int64>(c.after.size()) > c.size_before)
    (void)!ftruncate(fd, c.size_before);
}

}  // namespace

fault_disk& fault_disk::get() {
  static fault_disk d;
  static std::once_flag once;
  std::call_once(once, install);
  return d;
}

void fault_disk::record_unsynced(std::uint64_t seed) {
  state& d = disk();
  std::lock_guard lock(d.mutex);
  // What was written before this point counts as being on disk.
  d.unsynced.clear();
  d.random.seed(seed);
  d.now = mode::record;
}

void fault_disk::cut_power(const std::string& counts, int exit_code) {
  state& d = disk();
  // Held to the end: no thread writes or syncs anything after the cut.
  d.mutex.lock();
  d.now = mode::off;
  std::uint64_t lost = 0;
  std::uint64_t kept = 0;
  // Each file draws its own cut, as nothing but a sync orders the writes of one file against
  // another's.
  for (auto& [name, changes] : d.unsynced) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // The first `keep` changes reached the disk, the one after them only its first sectors.
    std::uniform_int_distribution<std::size_t> pick(0, changes.size());
    const std::size_t keep = pick(d.random);
    // Newest first, since each change saved its bytes on top of the earlier ones. With 5 changes
    // and `keep` 2, indexes 4, 3 and 2 are undone, and index 2 may then be partly written again.
    for (std::size_t i = changes.size(); i-- > keep;) undo(fd, changes[i]);
    if (keep < changes.size() && !changes[keep].truncation) {
      const change& torn = changes[keep];
      // Never the whole write: 4096 bytes give 0 to 7 sectors, at most 3584 bytes, and a write of
      // up to 512 gives none. It therefore counts as lost.
      std::uniform_int_distribution<std::size_t> sectors(0, (torn.after.size() - 1) / sector_bytes);
      const std::size_t bytes = std::min(torn.after.size(), sectors(d.random) * sector_bytes);
      if (bytes > 0) (void)!pwrite(fd, torn.after.data(), bytes, torn.offset);
    }
    kept += keep;
    lost += changes.size() - keep;
    ::close(fd);
  }
  // Lost first, then kept; the test reads them in this order.
  const std::string line = std::to_string(lost) + " " + std::to_string(kept);
  const int out = ::open(counts.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out >= 0) {
    (void)!::write(out, line.data(), line.size());
    ::close(out);
  }
  // Skips destructors and exit handlers, so no connection is closed in an orderly way and the
  // files stay as left here.
  _exit(exit_code);
}

void fault_disk::restore() {
  state& d = disk();
  std::lock_guard lock(d.mutex);
  d.unsynced.clear();
  d.now = mode::pass;
  d.full = false;
  d.failing_log_write = nullptr;
  d.failing = false;
  d.log_truncation = std::chrono::milliseconds(0);
}

void fault_disk::set_full(bool full) {
  disk().full = full;
}

void fault_disk::fail_log_writes(std::function<bool(const void*, int)> fails) {
  state& d = disk();
  std::lock_guard lock(d.mutex);
  // Read before the move, which may leave `fails` empty. Passing an empty function turns the
  // failures off.
  d.failing = static_cast<bool>(fails);
  d.failing_log_write = std::move(fails);
}

void fault_disk::slow_log_truncations(std::chrono::milliseconds each) {
  disk().log_truncation = each;
}

}  // namespace veltrano::testkit
