/*
 * Builds an SQLite VFS that stands in front of another one. The static functions unwrap the base
 * with base_of and call its method with the base itself as first argument, since a method expects
 * its own VFS there. vfs_over puts them in a fresh struct, with the caller's open and optional
 * remove, and stores the base in pAppData, which base_of reads back.
 */
#include "store/vfs_over.h"

namespace veltrano::store {
namespace {

int x_delete(sqlite3_vfs* v, const char* name, int sync_dir) {
  return base_of(v)->xDelete(base_of(v), name, sync_dir);
}
int x_access(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return base_of(v)->xAccess(base_of(v), name, flags, out);
}
int x_full_pathname(sqlite3_vfs* v, const char* name, int n, char* out) {
  return base_of(v)->xFullPathname(base_of(v), name, n, out);
}
void* x_dl_open(sqlite3_vfs* v, const char* name) {
  return base_of(v)->xDlOpen(base_of(v), name);
}
void x_dl_error(sqlite3_vfs* v, int n, char* out) {
  base_of(v)->xDlError(base_of(v), n, out);
}
void (*x_dl_sym(sqlite3_vfs* v, void* h, const char* sym))(void) {
  return base_of(v)->xDlSym(base_of(v), h, sym);
}
void x_dl_close(sqlite3_vfs* v, void* h) {
  base_of(v)->xDlClose(base_of(v), h);
}
int x_randomness(sqlite3_vfs* v, int n, char* out) {
  return base_of(v)->xRandomness(base_of(v), n, out);
}
int x_sleep(sqlite3_vfs* v, int us) {
  return base_of(v)->xSleep(base_of(v), us);
}
int x_current_time(sqlite3_vfs* v, double* out) {
  return base_of(v)->xCurrentTime(base_of(v), out);
}
int x_get_last_error(sqlite3_vfs* v, int n, char* out) {
  return base_of(v)->xGetLastError(base_of(v), n, out);
}
int x_current_time_int64(sqlite3_vfs* v, sqlite3_int64* out) {
  return base_of(v)->xCurrentTimeInt64(base_of(v), out);
}

}  // namespace

sqlite3_vfs vfs_over(sqlite3_vfs* base, const char* name, int file_bytes,
                     int (*open)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*),
                     int (*remove)(sqlite3_vfs*, const char*, int)) {
  sqlite3_vfs vfs{};
  // Version 2 is what makes SQLite look at xCurrentTimeInt64; the system-call methods of version 3
  // stay null from the empty initialiser.
  vfs.iVersion = 2;
  // SQLite allocates szOsFile bytes for each open file, so one block holds the caller's part and
  // then the base's.
  vfs.szOsFile = file_bytes + base->szOsFile;
  vfs.mxPathname = base->mxPathname;
  vfs.zName = name;
  vfs.pAppData = base;
  vfs.xOpen = open;
  vfs.xDelete = remove ? remove : x_delete;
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
  return vfs;
}

}  // namespace veltrano::store
