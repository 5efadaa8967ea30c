/*
 * Writes, finds and removes stored files through descriptors of the data folder and its staging
 * folder, opened once by the constructor. New content goes through stage, which writes it under a
 * random staging name, and then place, which syncs it, links it under a fresh version and drops
 * the staged name. Until place answers a version, no caller has a name for the stored file;
 * discard ends a staged file that will not be placed.
 */
#include "storage/file_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "core/log.h"

namespace veltrano::storage {

namespace {

constexpr const char* staging_folder = ".tmp";
// Longest name a file system keeps for one file.
constexpr std::size_t max_name_bytes = 255;

// From the system's source each time: a generator's state would repeat in a forked process.
std::string random_hex(int digits_wanted) {
  static constexpr char digits[] = "0123456789abcdef";
  std::random_device source;
  std::string out;
  // Each draw gives 32 bits, used four at a time as 8 digits, so a 24-digit staging name takes
  // three draws and a 16-digit version two.
  while (static_cast<int>(out.size()) < digits_wanted) {
    for (unsigned bits = source(), i = 0; i < 8 && static_cast<int>(out.size()) < digits_wanted;
         ++i, bits >>= 4)
      out += digits[bits % 16];
  }
  return out;
}

core::error io_error(const std::string& what, int err) {
  return core::internal("storage: " + what + ": " + std::strerror(err));
}

// Owns one descriptor and closes it on destruction, so the early error returns below leak none. -1
// stands for no descriptor.
class unique_fd {
 public:
  explicit unique_fd(int fd = -1) : fd_(fd) {}
  ~unique_fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  unique_fd(unique_fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  // The swap hands the old descriptor to the moved-from object, whose destructor closes it.
  unique_fd& operator=(unique_fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

unique_fd open_folder_at(int parent, const char* name) {
  // O_NOFOLLOW makes a symbolic link in the folder's place fail to open, so a walk cannot be led
  // out of the tree by one.
  return unique_fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder at `segments` ('/'-separated) under `parent`, made where missing; each folder made
// is synced into its parent, so a file placed in it is not lost with it.
core::result<unique_fd> make_folders(int parent, std::string_view segments) {
  // A duplicate, because the walk closes each folder as it moves on and the caller's descriptor
  // must stay open.
  unique_fd at(::dup(parent));
  if (!at.ok()) return io_error("cannot open a folder", errno);
  while (!segments.empty()) {
    const auto slash = segments.find('/');
    const std::string name(segments.substr(0, slash));
    // Moves past the slash: "xrays/p1/2024" yields "xrays", then "p1", then "2024", and then an
    // empty rest ends the loop.
    segments = slash == std::string_view::npos ? std::string_view() : segments.substr(slash + 1);
    // Trying to create first and accepting EEXIST lets two uploads make the same folder at once
    // without either failing.
    if (::mkdirat(at.get(), name.c_str(), 0750) == 0) {
      if (::fsync(at.get()) != 0) return io_error("cannot sync a folder", errno);
    } else if (errno != EEXIST) {
      return io_error("cannot create the folder " + name, errno);
    }
    unique_fd next = open_folder_at(at.get(), name.c_str());
    if (!next.ok()) {
      // EEXIST above may also have meant a plain file, which shows only here; it is answered as a
      // conflict in the path, not as an internal error.
      if (errno == ENOTDIR || errno == ELOOP)
        return core::conflict("A file already uses part of this path as its name.", "409");
      return io_error("cannot open the folder " + name, errno);
    }
    at = std::move(next);
  }
  return at;
}

}  // namespace

// The two open descriptors, closed when the last file_tree sharing them is gone. Copying is
// deleted because a copy would close the same descriptors twice.
struct file_tree::held {
  explicit held(int fd) : fd(fd) {}
  ~held() {
    if (staging >= 0) ::close(staging);
    if (fd >= 0) ::close(fd);
  }
  held(const held&) = delete;
  held& operator=(const held&) = delete;
  int fd;
  int staging = -1;
};

file_tree::file_tree(const std::filesystem::path& root) {
  std::error_code ec;
  // The error code is not read: if the folder is still not there, the open below fails and reports
  // it.
  std::filesystem::create_directories(root, ec);
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    open_error_ = "storage: cannot open " + root.string() + ": " + std::strerror(errno);
    core::log_error(open_error_);
    return;
  }
  // From here the holder owns fd, so the returns below close it.
  auto h = std::make_shared<held>(fd);
  if (::mkdirat(fd, staging_folder, 0750) != 0 && errno != EEXIST) {
    open_error_ =
        "storage: cannot create " + (root / staging_folder).string() + ": " + std::strerror(errno);
    core::log_error(open_error_);
    return;
  }
  h->staging = ::openat(fd, staging_folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (h->staging < 0) {
    open_error_ =
        "storage: cannot open " + (root / staging_folder).string() + ": " + std::strerror(errno);
    core::log_error(open_error_);
    return;
  }
  // Set only after both folders are open, so a non-null root_ means that both descriptors are
  // usable, and the other methods need to test only this.
  root_ = std::move(h);
}

int file_tree::folder() const {
  return root_ ? root_->fd : -1;
}

// "a/scan.png" with version V becomes "a/scan.png~V". With the 16-digit versions that place draws,
// at most 255 - 1 - 16 = 238 bytes of the last name are kept.
std::string file_tree::stored_name(std::string_view path, std::string_view version) {
  if (version.empty()) return std::string(path);
  const auto slash = path.rfind('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The version alone tells versions apart; a long name gives up its end to fit beside it.
  leaf = leaf.substr(0, std::min(leaf.size(), max_name_bytes - 1 - version.size()));
  std::string out(folder);
  out += leaf;
  out += '~';
  out += version;
  return out;
}

std::filesystem::path file_tree::file_of(std::string_view bucket, std::string_view path,
                                         std::string_view version) const {
  // The system's name for the open folder: it follows the folder wherever it is moved.
  return std::filesystem::path("/proc/self/fd/" + std::to_string(folder())) / std::string(bucket) /
         stored_name(path, version);
}

bool file_tree::holds(std::string_view bucket, std::string_view path,
                      std::string_view version) const {
  if (!root_) return false;
  const std::string name = std::string(bucket) + "/" + stored_name(path, version);
  struct stat st {};
  // Only a regular file counts; a folder or a symbolic link of that name answers false.
  return ::fstatat(root_->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

std::string file_tree::staging_name() {
  return "upload-" + random_hex(24) + ".tmp";
}

std::filesystem::path file_tree::staged_path(std::string_view staged) const {
  return std::filesystem::path("/proc/self/fd/" + std::to_string(root_ ? root_->staging : -1)) /
         std::string(staged);
}

// Writes the bytes without syncing them, which place does. On a write error the partial file is
// removed here, so the caller has nothing to discard.
core::result<std::string> file_tree::stage(std::string_view bytes) const {
  if (!root_) return core::internal(open_error_);
  std::string name = staging_name();
  unique_fd fd(
      ::openat(root_->staging, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640));
  if (!fd.ok()) return io_error("cannot create a staged file", errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked or be interrupted by a signal; the loop goes on from
    // `done` until all are written.
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since the unlink inside discard can change errno.
      const int err = errno;
      discard(name);
      return io_error("cannot write a staged file", err);
    }
    done += static_cast<std::size_t>(n);
  }
  return name;
}

core::result<std::string> file_tree::place(std::string_view staged, std::string_view bucket,
                                           std::string_view path) const {
  if (!root_) return core::internal(open_error_);
  const std::string from(staged);
  {
    unique_fd fd(::openat(root_->staging, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok()) return io_error("cannot open a staged file", errno);
    // The content must reach the disk before a stored name points to it, or a crash could leave
    // that name on an incomplete file.
    if (::fsync(fd.get()) != 0) return io_error("cannot sync a staged file", errno);
  }
  const auto slash = path.rfind('/');
  std::string folders(bucket);
  if (slash != std::string_view::npos) folders += "/" + std::string(path.substr(0, slash));
  auto folder = make_folders(root_->fd, folders);
  if (!folder) return std::move(folder).err();
  // A link, not a rename: it never replaces a file already there, so a version once named
  // is never written over, whatever name a new one draws.
  std::string version;
  // Only a name already taken draws another version. Any other failure returns with the staged
  // file still in place, for the caller to discard.
  for (;;) {
    version = random_hex(16);
    const std::string name = stored_name(path, version);
    const std::string leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (::linkat(root_->staging, from.c_str(), folder->get(), leaf.c_str(), 0) == 0) break;
    if (errno != EEXIST) return io_error("cannot move a file into place", errno);
  }
  // The link gave the same file a second name, so removing the staged one leaves the stored file
  // whole.
  discard(staged);
  // Makes the new name itself durable. If that fails, the stored file is removed again, because
  // its version is not answered and no row could ever name it.
  if (::fsync(folder->get()) != 0) {
    const int err = errno;
    if (auto st = remove(bucket, path, version); !st) core::log_error(st.err().message);
    return io_error("cannot sync a file's folder", err);
  }
  return version;
}

void file_tree::discard(std::string_view staged) const {
  if (!root_) return;
  const std::string name(staged);
  if (::unlinkat(root_->staging, name.c_str(), 0) != 0 && errno != ENOENT)
    core::log_error(std::string("storage: cannot remove a staged file: ") + std::strerror(errno));
}

// An empty version removes the file at the plain path, as rows without a version name it.
core::status file_tree::remove(std::string_view bucket, std::string_view path,
                               std::string_view version) const {
  if (!root_) return core::internal(open_error_);
  const std::string name = std::string(bucket) + "/" + stored_name(path, version);
  if (::unlinkat(root_->fd, name.c_str(), 0) != 0 && errno != ENOENT)
    return io_error("cannot remove a file", errno);
  return core::ok_v;
}

}  // namespace veltrano::storage
