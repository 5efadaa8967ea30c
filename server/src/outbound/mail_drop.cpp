#include "outbound/mail_drop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/log.h"
#include "outbound/mail_text.h"

namespace veltrano::outbound {
namespace {

std::string file_stamp(std::chrono::system_clock::time_point t) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(micros / 1000000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[48];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
  char frac[16];
  std::snprintf(frac, sizeof frac, ".%06lldZ", static_cast<long long>(micros % 1000000));
  return std::string(buf) + frac;
}

std::string domain_of(const std::string& address) {
  auto at = address.rfind('@');
  return at == std::string::npos ? "localhost" : address.substr(at + 1);
}

core::status write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::internal(std::string("mail drop write: ") + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  return core::ok_v;
}

}  // namespace

mail_drop::mail_drop(std::filesystem::path dir, std::string from)
    : dir_(std::move(dir)), from_(std::move(from)) {}

core::status mail_drop::send(const mail_message& message) {
  auto now = std::chrono::system_clock::now();
  std::string stamp = file_stamp(now);
  unsigned seq = ++sequence_;
  std::string id = stamp + "." + std::to_string(::getpid()) + "." + std::to_string(seq) + "@" +
                   domain_of(envelope_address(from_));
  auto text = format_mail(from_, message, now, id);
  if (!text) return text.err();

  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return core::internal("mail drop folder " + dir_.string() + ": " + ec.message());

  // Written under a hidden name and linked into place, so a reader never sees half a file
  // and an existing file is never replaced.
  std::filesystem::path tmp = dir_ / (".tmp-" + id);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return core::internal("mail drop create: " + std::string(std::strerror(errno)));
  auto written = write_all(fd, *text);
  if (written && ::fsync(fd) != 0) {
    written = core::internal("mail drop sync: " + std::string(std::strerror(errno)));
  }
  ::close(fd);
  if (!written) {
    ::unlink(tmp.c_str());
    return written;
  }
  for (unsigned attempt = 0;; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%06u.eml", seq);
    std::filesystem::path target = dir_ / (stamp + suffix);
    if (::link(tmp.c_str(), target.c_str()) == 0) break;
    if (errno != EEXIST || attempt > 1000) {
      int err = errno;
      ::unlink(tmp.c_str());
      return core::internal("mail drop link: " + std::string(std::strerror(err)));
    }
    seq = ++sequence_;
  }
  ::unlink(tmp.c_str());
  core::log_info("mail: message written to the mail drop");
  return core::ok_v;
}

}  // namespace veltrano::outbound
