#pragma once

#include <sqlite3.h>

namespace veltrano::store {

// A VFS over `base` (kept in pAppData) that opens files with `open`, each taking `file_bytes`
// of its own before the base's file, deletes them with `remove` (or the base's own when null),
// and passes every other call on to `base`. Register it with sqlite3_vfs_register.
sqlite3_vfs vfs_over(sqlite3_vfs* base, const char* name, int file_bytes,
                     int (*open)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*),
                     int (*remove)(sqlite3_vfs*, const char*, int) = nullptr);

// The VFS a vfs_over passes calls on to.
inline sqlite3_vfs* base_of(sqlite3_vfs* vfs) {
  return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

}  // namespace veltrano::store
