#include "store/log_cut.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "store/log_format.h"

namespace veltrano::store {

namespace {

// The log file's header (fileformat2.html): magic number, format version, page size, then the
// two salts of the current start of the log, big-endian.
constexpr int log_header_bytes = 32;
constexpr std::uint32_t log_magic = 0x377f0682;  // the low bit says which checksum byte order

// The wal-index header (walformat.html): two copies of 48 bytes at the start of the -shm file's
// first 32 KiB region, in the machine's byte order, changed only by the holder of the write
// lock. mxFrame, the frames of the log every reader may see, at byte 16; the salts at 32, as
// the log's header holds them.
constexpr int index_header_bytes = 48;
constexpr int index_region_bytes = 32768;
constexpr std::uint32_t index_version = 3007000;

std::uint32_t big_endian(const unsigned char* b) {
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}
std::uint32_t native(const unsigned char* b) {
  std::uint32_t v = 0;
  std::memcpy(&v, b, sizeof v);
  return v;
}

// Under the log's write lock: the end of its last published frame, or nullopt when the files
// do not tell it plainly. Past that end the file holds only frames of an earlier start of the
// log (another salt), which no reader or recovery takes for the log's, or frames of a
// transaction that never published its commit, which the next writer writes over.
std::optional<std::int64_t> end_of_log(sqlite3_file* db_file, sqlite3_file* log_file) {
  if (db_file->pMethods->iVersion < 2) return std::nullopt;
  void volatile* region = nullptr;
  if (db_file->pMethods->xShmMap(db_file, 0, index_region_bytes, 0, &region) != SQLITE_OK ||
      !region)
    return std::nullopt;
  unsigned char index[2 * index_header_bytes];
  const auto* shared = static_cast<const volatile unsigned char*>(region);
  for (std::size_t i = 0; i < sizeof index; ++i) index[i] = shared[i];
  if (std::memcmp(index, index + index_header_bytes, index_header_bytes) != 0 ||
      native(index) != index_version || index[12] != 1)
    return std::nullopt;

  unsigned char header[log_header_bytes];
  if (log_file->pMethods->xRead(log_file, header, log_header_bytes, 0) != SQLITE_OK ||
      (big_endian(header) & ~1u) != log_magic || std::memcmp(header + 16, index + 32, 8) != 0)
    return std::nullopt;
  const std::uint32_t page = big_endian(header + 8);
  if (page < 512 || page > 65536 || (page & (page - 1)) != 0) return std::nullopt;
  return log_header_bytes + std::int64_t{native(index + 16)} * (page + frame_header_bytes);
}

// The size of `db`'s log file, when it is open.
std::optional<sqlite3_int64> log_size(sqlite3* db) {
  sqlite3_file* log_file = nullptr;
  sqlite3_int64 size = 0;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log_file) != SQLITE_OK ||
      !log_file || !log_file->pMethods ||
      log_file->pMethods->xFileSize(log_file, &size) != SQLITE_OK)
    return std::nullopt;
  return size;
}

}  // namespace

cut_step cut_log_step(sqlite3* db, std::int64_t limit, std::int64_t step) {
  // A file within the limit has nothing to cut, which its size tells without the lock.
  if (const auto size = log_size(db); size && *size <= limit) return {SQLITE_OK, false};
  if (const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      rc != SQLITE_OK)
    return {rc, false};
  cut_step out{SQLITE_OK, false};
  sqlite3_file* db_file = nullptr;
  sqlite3_file* log_file = nullptr;
  // The log's file is open once the write lock is held.
  out.rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &db_file);
  if (out.rc == SQLITE_OK)
    out.rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log_file);
  sqlite3_int64 size = 0;
  if (out.rc == SQLITE_OK && db_file && db_file->pMethods && log_file && log_file->pMethods)
    out.rc = log_file->pMethods->xFileSize(log_file, &size);
  if (out.rc == SQLITE_OK && size > limit) {
    if (const auto end = end_of_log(db_file, log_file)) {
      const std::int64_t floor = std::max(limit, *end);
      const std::int64_t target = std::max(floor, std::int64_t{size} - step);
      if (target < size) out.rc = log_file->pMethods->xTruncate(log_file, target);
      out.more = out.rc == SQLITE_OK && target > floor;
    }
  }
  // Nothing was written: the rollback only lets the lock go.
  if (const int rc = sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      rc != SQLITE_OK && out.rc == SQLITE_OK)
    out.rc = rc;
  return out;
}

}  // namespace veltrano::store
