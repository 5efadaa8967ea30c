/*
 * Makes sortable UTC time stamps and writes new files that are either complete and flushed or
 * removed again.
 */
#include "outbound/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace veltrano::outbound {

std::string file_stamp(std::chrono::system_clock::time_point t) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(micros / 1000000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[48];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
  char frac[16];
  // Zero padding keeps text order equal to time order: 1500000 microseconds after the epoch gives
  // 19700101T000001.500000Z.
  std::snprintf(frac, sizeof frac, ".%06lldZ", static_cast<long long>(micros % 1000000));
  return std::string(buf) + frac;
}

std::optional<std::string> write_new_private_file(const std::filesystem::path& path,
                                                  const std::string& text) {
  // O_EXCL refuses an existing path, and the mode applies from creation, so the file is never open
  // to others for a moment.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return "create: " + std::string(std::strerror(errno));
  std::optional<std::string> failure;
  std::size_t done = 0;
  while (done < text.size() && !failure) {
    // A write may take only part of the text, so the loop resumes at done; an interrupted call is
    // simply repeated.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = "write: " + std::string(std::strerror(errno));
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (!failure && ::fsync(fd) != 0) failure = "sync: " + std::string(std::strerror(errno));
  // The descriptor is closed even after a failure, and the first failure is the one reported.
  if (::close(fd) != 0 && !failure) failure = "close: " + std::string(std::strerror(errno));
  if (failure) ::unlink(path.c_str());
  return failure;
}

}  // namespace veltrano::outbound
