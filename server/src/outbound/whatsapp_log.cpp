#include "outbound/whatsapp_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/log.h"
#include "outbound/whatsapp_http.h"

namespace veltrano::outbound {
namespace {

std::string file_stamp(std::chrono::system_clock::time_point t) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(micros / 1000000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
  char frac[16];
  std::snprintf(frac, sizeof frac, ".%06lldZ", static_cast<long long>(micros % 1000000));
  return std::string(buf) + frac;
}

core::error failed(const std::string& detail) {
  core::log_error("whatsapp log: " + detail);
  return {502, "502", "The message could not be recorded."};
}

}  // namespace

whatsapp_log::whatsapp_log(std::filesystem::path dir) : dir_(std::move(dir)) {}

core::result<whatsapp_receipt> whatsapp_log::send(const whatsapp_message& message) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return failed("folder " + dir_.string() + ": " + ec.message());

  std::string id = file_stamp(std::chrono::system_clock::now()) + "-" + std::to_string(::getpid()) +
                   "-" + std::to_string(++sequence_);
  std::string text = whatsapp_body(message).dump(2) + "\n";

  // Written under a hidden name and renamed into place, so a reader never sees half a file.
  std::filesystem::path tmp = dir_ / (".tmp-" + id);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failed(std::string("create: ") + std::strerror(errno));
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return failed("write: " + why);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return failed(std::string("close: ") + std::strerror(errno));
  }
  std::filesystem::rename(tmp, dir_ / (id + ".json"), ec);
  if (ec) {
    ::unlink(tmp.c_str());
    return failed("rename: " + ec.message());
  }
  core::log_info("whatsapp: recorded a \"" + message.template_name + "\" message");
  return whatsapp_receipt{"log-" + id, 0.0};
}

}  // namespace veltrano::outbound
