/*
 * Deletes files that no storage_objects row names, first in the staging folder and then in each
 * bucket's folder. One recursive walk serves both, and a callback decides what stays: nothing in
 * staging, and in a bucket whatever named() can match to a row. A single sweeper carries the
 * cut-off time and the totals through all the walks. Folders that cannot be opened are passed
 * over, but a failed row lookup ends the sweep with its error.
 */
#include "storage/sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "storage/buckets.h"

namespace veltrano::storage {

namespace {

struct entry {
  std::string name;
  bool folder = false;
};

// The names in a folder (without . and ..); empty when it cannot be read.
std::vector<entry> entries_of(int folder) {
  std::vector<entry> out;
  // closedir also closes the descriptor it was given, and the caller still needs `folder`, so the
  // listing works on a duplicate.
  const int fd = ::dup(folder);
  if (fd < 0) return out;
  DIR* dir = ::fdopendir(fd);
  // fdopendir takes over the descriptor only when it succeeds; on failure it must be closed here.
  if (!dir) {
    ::close(fd);
    return out;
  }
  // All names are collected before the sweep unlinks anything, so deletions do not disturb
  // readdir.
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Symbolic links, sockets and other special files are left out, so the sweep neither enters
    // nor deletes them.
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) out.push_back({name, S_ISDIR(st.st_mode)});
  }
  ::closedir(dir);
  return out;
}

class sweeper {
 public:
  // The cut-off is fixed once: with a grace of 5 minutes and a start at 12:00, files written at
  // 11:55 or later stay, however long the sweep takes.
  sweeper(store::database& db, std::chrono::seconds grace)
      : db_(db), before_(std::chrono::system_clock::now() - grace) {}

  // Every file under `folder` older than the grace for which `keep(path)` answers false.
  template <class Keep>
  core::status sweep(int folder, const std::string& prefix, const Keep& keep) {
    for (const auto& e : entries_of(folder)) {
      const std::string path = prefix.empty() ? e.name : prefix + "/" + e.name;
      if (e.folder) {
        const int sub =
            ::openat(folder, e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        auto st = sweep(sub, path, keep);
        ::close(sub);
        if (!st) return st;
        continue;
      }
      struct stat st {};
      if (::fstatat(folder, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const auto written = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::seconds(st.st_mtim.tv_sec) +
              std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
      // The age test precedes keep(), so a recent file costs no query.
      if (written >= before_) continue;
      auto kept = keep(path);
      if (!kept) return std::move(kept).err();
      if (*kept) continue;
      // A file that cannot be unlinked is neither counted nor reported as an error. Folders are
      // left in place even when they end up empty.
      if (::unlinkat(folder, e.name.c_str(), 0) == 0) {
        ++done_.files;
        done_.bytes += st.st_size;
      }
    }
    return core::ok_v;
  }

  // Whether a row of the bucket names the file at `path` under the bucket's folder.
  core::result<bool> named(const std::string& bucket, const std::string& path) {
    // The text after the last ~ counts as a version only if no slash follows: "a/b.png~7" gives
    // "7", while "a~b/c.png" is unversioned.
    const auto tilde = path.rfind('~');
    const bool versioned = tilde != std::string::npos && path.find('/', tilde) == std::string::npos;
    return db_.read([&](store::connection& c) -> core::result<bool> {
      if (!versioned) {
        auto row = c.query(
            R"(SELECT 1 FROM "storage_objects" WHERE "bucket" = ? AND "path" = ? AND
               coalesce("file_version", '') = '')",
            {bucket, path});
        if (!row) return std::move(row).err();
        return !row->data.empty();
      }
      const std::string version = path.substr(tilde + 1);
      auto rows = c.query(
          R"(SELECT "path" FROM "storage_objects" WHERE "bucket" = ? AND "file_version" = ?)",
          {bucket, version});
      if (!rows) return std::move(rows).err();
      // Each candidate's full stored name is rebuilt through file_tree, so a matching version
      // alone does not keep a file at another path.
      for (const auto& r : rows->data) {
        const auto* p = std::get_if<std::string>(&r[0]);
        if (p && file_tree::stored_name(*p, version) == path) return true;
      }
      return false;
    });
  }

  const swept& done() const { return done_; }

 private:
  store::database& db_;
  const std::chrono::system_clock::time_point before_;
  swept done_;
};

}  // namespace

core::result<swept> sweep_unnamed_files(store::database& db, const file_tree& files,
                                        std::chrono::seconds grace) {
  if (files.folder() < 0) return core::internal(files.open_error());
  sweeper s(db, grace);
  // Staged files are never named: only their move into place gives them a row.
  if (const int staging =
          ::openat(files.folder(), ".tmp", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      staging >= 0) {
    auto st = s.sweep(staging, "", [](const std::string&) -> core::result<bool> { return false; });
    ::close(staging);
    if (!st) return std::move(st).err();
  }
  // Only folders of known buckets are visited; anything else in the storage folder stays.
  for (const auto& b : buckets()) {
    const int folder =
        ::openat(files.folder(), b.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) continue;
    auto st = s.sweep(folder, "", [&](const std::string& path) { return s.named(b.name, path); });
    ::close(folder);
    if (!st) return std::move(st).err();
  }
  core::log_info("storage: swept " + std::to_string(s.done().files) + " files (" +
                 std::to_string(s.done().bytes) + " bytes) that no stored row names");
  return s.done();
}

}  // namespace veltrano::storage
