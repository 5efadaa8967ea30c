#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrano::storage {

// The stored files: <root>/<bucket>/<path>. Callers pass only a known bucket name and a path
// that passed check_object_path, so a joined path never leaves its bucket's folder.
class file_tree {
 public:
  explicit file_tree(std::filesystem::path root);

  std::filesystem::path file_of(std::string_view bucket, std::string_view path) const;

  // Writes `bytes` to a fresh temporary file under <root>/.tmp/ and flushes it to disk;
  // answers its location for place() or discard().
  core::result<std::filesystem::path> stage(std::string_view bytes) const;
  // Moves a staged file to its place atomically, creating the folders on the way; a reader
  // sees the old file or the new one, never part of one.
  core::status place(const std::filesystem::path& staged, std::string_view bucket,
                     std::string_view path) const;
  void discard(const std::filesystem::path& staged) const;
  // Removes a stored file; a missing one is no error.
  core::status remove(std::string_view bucket, std::string_view path) const;

 private:
  std::filesystem::path root_;
};

}  // namespace veltrano::storage
