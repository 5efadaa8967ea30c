#include "storage/file_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "core/log.h"

namespace veltrano::storage {

namespace {

std::string random_name() {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "upload-";
  for (int i = 0; i < 24; ++i) out += digits[gen() % 16];
  return out + ".tmp";
}

core::error io_error(std::string what, int err) {
  return core::internal("storage: " + what + ": " + std::strerror(err));
}

}  // namespace

file_tree::file_tree(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path file_tree::file_of(std::string_view bucket, std::string_view path) const {
  return root_ / std::string(bucket) / std::string(path);
}

core::result<std::filesystem::path> file_tree::stage(std::string_view bytes) const {
  std::error_code ec;
  const auto dir = root_ / ".tmp";
  std::filesystem::create_directories(dir, ec);
  if (ec) return core::internal("storage: cannot create " + dir.string() + ": " + ec.message());
  const auto file = dir / random_name();
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
  if (fd < 0) return io_error("cannot create " + file.string(), errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      discard(file);
      return io_error("cannot write " + file.string(), err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    discard(file);
    return io_error("cannot flush " + file.string(), err);
  }
  return file;
}

core::status file_tree::place(const std::filesystem::path& staged, std::string_view bucket,
                              std::string_view path) const {
  const auto target = file_of(bucket, path);
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) {
    for (auto dir = target.parent_path(); dir != root_; dir = dir.parent_path()) {
      std::error_code probe;
      if (std::filesystem::is_regular_file(dir, probe)) {
        return core::conflict("A file already uses part of this path as its name.", "409");
      }
      if (!dir.has_relative_path()) break;
    }
    return core::internal("storage: cannot create " + target.parent_path().string() + ": " +
                          ec.message());
  }
  if (std::filesystem::is_directory(target, ec)) {
    return core::conflict("A folder already exists at this path.", "409");
  }
  std::filesystem::rename(staged, target, ec);
  if (ec) return core::internal("storage: cannot move a file into place: " + ec.message());
  return core::ok_v;
}

void file_tree::discard(const std::filesystem::path& staged) const {
  std::error_code ec;
  std::filesystem::remove(staged, ec);
  if (ec) core::log_error("storage: cannot remove a staged file: " + ec.message());
}

core::status file_tree::remove(std::string_view bucket, std::string_view path) const {
  std::error_code ec;
  std::filesystem::remove(file_of(bucket, path), ec);
  if (ec) return core::internal("storage: cannot remove a file: " + ec.message());
  return core::ok_v;
}

}  // namespace veltrano::storage
