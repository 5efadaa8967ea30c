#pragma once

#include <filesystem>

#include "core/result.h"

namespace veltrano::store {

// Holds a data folder for this process, so that no second server opens its database: an
// advisory lock (fcntl) on the folder's file `veltrano.lock`, which the system lets go when
// the process ends, however it ends, so a killed server leaves nothing to clean up. The file
// also names the holder's process id, for the operator.
class data_folder_lock {
 public:
  // Takes the folder, or answers why not: another process holds it (named with its id), or
  // the lock file could not be opened.
  static core::result<data_folder_lock> take(const std::filesystem::path& folder);
  ~data_folder_lock();
  data_folder_lock(data_folder_lock&& other) noexcept;
  data_folder_lock& operator=(data_folder_lock&&) = delete;
  data_folder_lock(const data_folder_lock&) = delete;
  data_folder_lock& operator=(const data_folder_lock&) = delete;

 private:
  explicit data_folder_lock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace veltrano::store
