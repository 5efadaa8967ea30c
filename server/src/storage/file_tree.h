#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrano::storage {

// The stored files. The folder is opened once, when the tree is made, and reached only through
// that open folder from then on (openat and its kin), so a data folder renamed or moved under a
// running server keeps its files beside the database the server opened with them.
//
// A file is stored as <bucket>/<folder of its path>/<name>~<version>, and every write takes a
// fresh version: a new file never lands on one a row names, and a row changes its file only by
// naming another version in the same commit. Rows stored before versions (no version) name
// <bucket>/<path>. Callers pass only a known bucket name and a path that passed
// check_object_path ('~' is not allowed in one), so a name never leaves its bucket's folder and
// never meets another path's.
class file_tree {
 public:
  // Opens the folder, creating it and its staging folder .tmp when missing; when that fails,
  // every call answers why.
  explicit file_tree(const std::filesystem::path& root);

  // Where one version of a stored file is read from: a path through the open folder.
  std::filesystem::path file_of(std::string_view bucket, std::string_view path,
                                std::string_view version) const;
  // The file's name under its bucket's folder.
  static std::string stored_name(std::string_view path, std::string_view version);
  // True when that version's file is there.
  bool holds(std::string_view bucket, std::string_view path, std::string_view version) const;

  // A fresh name in the staging folder, and the path through the open folder that writes it.
  static std::string staging_name();
  std::filesystem::path staged_path(std::string_view staged) const;
  // Writes `bytes` to a fresh staged file; answers its name for place() or discard().
  core::result<std::string> stage(std::string_view bytes) const;
  // Moves a staged file to a fresh version of the path, creating the folders on the way, and
  // syncs the file, its folder and every folder it made: the version is on disk before any row
  // names it. Answers the version.
  core::result<std::string> place(std::string_view staged, std::string_view bucket,
                                  std::string_view path) const;
  void discard(std::string_view staged) const;
  // Removes one version of a stored file; a missing one is no error.
  core::status remove(std::string_view bucket, std::string_view path,
                      std::string_view version) const;

  // The open folder's descriptor, for the start-up sweep; below 0 when it could not be opened.
  int folder() const;
  // Why the folder could not be opened (empty when it is open).
  const std::string& open_error() const { return open_error_; }

 private:
  struct held;
  std::shared_ptr<const held> root_;
  std::string open_error_;
};

}  // namespace veltrano::storage
