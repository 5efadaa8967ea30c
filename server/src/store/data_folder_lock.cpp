#include "store/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace veltrano::store {

namespace {

constexpr const char* lock_file_name = "veltrano.lock";

// Said to the operator as it stands: the server has not started.
core::error refused(std::string why) {
  core::error e;
  e.message = std::move(why);
  return e;
}

core::error os_error(const std::string& what) {
  return refused(what + ": " + std::strerror(errno));
}

// What the holder wrote in the file, when the system cannot name it (another pid namespace).
std::string pid_in_file(int fd) {
  char text[24] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  std::string pid(text, static_cast<std::size_t>(n));
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}

// The process holding the file's lock, or the id it wrote there; empty when neither is known
// (the file was removed or replaced while its server runs).
std::string holder_of(int fd) {
  struct flock holder {};
  holder.l_type = F_WRLCK;
  holder.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK && holder.l_pid > 0)
    return std::to_string(holder.l_pid);
  return pid_in_file(fd);
}

core::error in_use(const std::filesystem::path& folder, const std::string& pid) {
  return refused("the data folder " + folder.string() + " is in use by another veltrano-server" +
                 (pid.empty() ? std::string() : " (process " + pid + ")") +
                 "; one data folder serves one server at a time: stop that one "
                 "first, or give this one another folder with --data");
}

}  // namespace

core::result<data_folder_lock> data_folder_lock::take(const std::filesystem::path& folder) {
  // The folder itself is what is locked: the lock stays with it whatever becomes of the file in
  // it, which anyone may remove or replace.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return os_error("cannot open " + folder.string());
  const auto path = folder / lock_file_name;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    ::close(dir);
    return os_error("cannot open " + path.string());
  }
  data_folder_lock held(dir, fd);
  if (::flock(dir, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return os_error("cannot lock " + folder.string());
    return in_use(folder, holder_of(fd));
  }
  // The file names the holder for the operator, and, for servers of earlier versions that lock
  // only it, holds them off too. A lock of the process: not handed to children, gone with it.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &whole) != 0) {
    if (errno != EACCES && errno != EAGAIN) return os_error("cannot lock " + path.string());
    return in_use(folder, holder_of(fd));
  }
  // The database under whatever name it has: a hard link of it elsewhere is the same inode.
  const auto database = folder / database_file;
  held.database_ = ::open(database.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (held.database_ < 0) return os_error("cannot open " + database.string());
  if (::flock(held.database_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return os_error("cannot lock " + database.string());
    return refused("the database " + database.string() +
                   " is in use by another veltrano-server under another of its names (a hard "
                   "link in another folder); one database serves one server at a time: stop that "
                   "one first, or give this one a folder of its own with --data");
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0)
    return os_error("cannot write " + path.string());
  return held;
}

data_folder_lock::data_folder_lock(data_folder_lock&& other) noexcept
    : dir_(std::exchange(other.dir_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      database_(std::exchange(other.database_, -1)) {}

data_folder_lock::~data_folder_lock() {
  // Closing lets the locks go; the file stays, for the next server to lock.
  if (database_ >= 0) ::close(database_);
  if (fd_ >= 0) ::close(fd_);
  if (dir_ >= 0) ::close(dir_);
}

}  // namespace veltrano::store
