/*
 * Delivers mail by writing each message to its own file in a local folder. A send builds an id,
 * formats the text, writes a temporary file and links it to its final name, moving to the next
 * sequence number while that name is taken.
 */
#include "outbound/mail_drop.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "outbound/mail_text.h"
#include "outbound/private_file.h"

namespace veltrano::outbound {
namespace {

std::string domain_of(const std::string& address) {
  auto at = address.rfind('@');
  return at == std::string::npos ? "localhost" : address.substr(at + 1);
}

}  // namespace

mail_drop::mail_drop(std::filesystem::path dir, std::string from)
    : dir_(std::move(dir)), from_(std::move(from)) {}

core::status mail_drop::send(const mail_message& message) {
  auto now = std::chrono::system_clock::now();
  std::string stamp = file_stamp(now);
  // The atomic increment gives concurrent sends different numbers, which keeps their ids and
  // temporary names apart.
  unsigned seq = ++sequence_;
  std::string id = stamp + "." + std::to_string(::getpid()) + "." + std::to_string(seq) + "@" +
                   domain_of(envelope_address(from_));
  // Formatting comes before any disk work, so a refused message leaves no file behind.
  auto text = format_mail(from_, message, now, id);
  if (!text) return text.err();

  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return core::internal("mail drop folder " + dir_.string() + ": " + ec.message());

  // Written under a hidden name and linked into place, so a reader never sees half a file
  // and an existing file is never replaced.
  std::filesystem::path tmp = dir_ / (".tmp-" + id);
  if (auto failure = write_new_private_file(tmp, *text)) {
    return core::internal("mail drop " + *failure);
  }
  for (unsigned attempt = 0;; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%06u.eml", seq);
    std::filesystem::path target = dir_ / (stamp + suffix);
    // A hard link fails with EEXIST on a taken name, where a rename would replace the file.
    if (::link(tmp.c_str(), target.c_str()) == 0) break;
    if (errno != EEXIST || attempt > 1000) {
      // Saved first because unlink can overwrite errno.
      int err = errno;
      ::unlink(tmp.c_str());
      return core::internal("mail drop link: " + std::string(std::strerror(err)));
    }
    // Only the file name moves on, say from -000007 to -000008; the Message-ID keeps the first
    // number.
    seq = ++sequence_;
  }
  ::unlink(tmp.c_str());
  core::log_info("mail: message written to the mail drop");
  return core::ok_v;
}

}  // namespace veltrano::outbound
