#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace veltrano::testkit {

// A disk that fails as real ones do, for tests: SQLite's default VFS, wrapped. It becomes the
// process's default before main runs, so the server's own VFS, which wraps the default it
// finds, writes through it; until a test asks for more it only passes every call on.
class fault_disk {
 public:
  static fault_disk& get();

  // From now on, keeps every write and truncation of the named files since that file's last
  // sync, so that a power cut can throw them away.
  void record_unsynced(std::uint64_t seed);
  // The power goes, and with it this process: what each file received since its last sync is
  // lost, except a random prefix of it whose last write may be torn at a sector, and the
  // process ends at once (with `exit_code`), its connections as they are. The counts of
  // unsynced changes lost and kept are written to `counts` first ("lost kept").
  [[noreturn]] void cut_power(const std::string& counts, int exit_code = 0);
  // Back to passing every call on, recording nothing.
  void restore();

  // While set, a write that would grow a file fails as on a full disk (SQLITE_FULL); writes
  // within a file's size go through, as they need no new space.
  void set_full(bool full);

  // While set, a write to a log file (name ending in -wal) for which `fails(bytes, size)`
  // answers true fails with SQLITE_IOERR_WRITE.
  void fail_log_writes(std::function<bool(const void* bytes, int size)> fails);

  // Every truncation of a log file takes this long, as on a disk that discards the blocks it
  // frees (zero: as long as the file system takes).
  void slow_log_truncations(std::chrono::milliseconds each);
};

}  // namespace veltrano::testkit
