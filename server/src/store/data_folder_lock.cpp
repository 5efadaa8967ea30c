#include "store/data_folder_lock.h"

#include <fcntl.h>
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

}  // namespace

core::result<data_folder_lock> data_folder_lock::take(const std::filesystem::path& folder) {
  const auto path = folder / lock_file_name;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return os_error("cannot open " + path.string());
  data_folder_lock held(fd);
  // A record lock of the process: not handed to children, gone with the process. A holder that
  // ends between the two calls below is looked at again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) == 0) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0)
        return os_error("cannot write " + path.string());
      return held;
    }
    if (errno != EACCES && errno != EAGAIN) return os_error("cannot lock " + path.string());
    struct flock holder {};
    holder.l_type = F_WRLCK;
    holder.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &holder) != 0) return os_error("cannot lock " + path.string());
    if (holder.l_type == F_UNLCK) continue;
    const std::string pid = holder.l_pid > 0 ? std::to_string(holder.l_pid) : pid_in_file(fd);
    return refused("the data folder " + folder.string() + " is in use by another veltrano-server" +
                   (pid.empty() ? std::string() : " (process " + pid + ")") +
                   "; one data folder serves one server at a time: stop that one "
                   "first, or give this one another folder with --data");
  }
  return refused("the data folder " + folder.string() +
                 " could not be locked: its holder kept changing");
}

data_folder_lock::data_folder_lock(data_folder_lock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

data_folder_lock::~data_folder_lock() {
  // Closing the file lets the lock go; the file stays, for the next server to lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace veltrano::store
