#pragma once

#include <filesystem>

#include "core/result.h"

namespace veltrano::store {

// Holds a data folder for this process, so that no second server opens its database: an
// advisory lock (flock) on the folder itself, which no one can remove from under a running
// server as they could a file in it, and which the system lets go when the process ends,
// however it ends, so a killed server leaves nothing to clean up. The folder's file
// `veltrano.lock` names the holder's process id, for the operator, under a lock of its own
// (fcntl), as servers before the folder's lock took it. The database file itself is held too
// (flock on its inode), so a second server on another name of it (a hard link in another
// folder) stops as well. SQLite's locks (fcntl) never meet an flock; the database file's
// descriptor stays open until the lock goes, after the database closes, since closing any
// descriptor of a file drops the process's fcntl locks on it.
class data_folder_lock {
 public:
  // The database's file in the data folder.
  static constexpr const char* database_file = "veltrano.db";

  // Takes the folder, or answers why not: another process holds it (named with its id), or
  // the lock file could not be opened.
  static core::result<data_folder_lock> take(const std::filesystem::path& folder);
  ~data_folder_lock();
  data_folder_lock(data_folder_lock&& other) noexcept;
  data_folder_lock& operator=(data_folder_lock&&) = delete;
  data_folder_lock(const data_folder_lock&) = delete;
  data_folder_lock& operator=(const data_folder_lock&) = delete;

 private:
  data_folder_lock(int dir, int fd) : dir_(dir), fd_(fd) {}
  int dir_;
  int fd_;
  int database_ = -1;
};

}  // namespace veltrano::store
