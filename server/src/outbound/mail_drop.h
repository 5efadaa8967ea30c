#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "outbound/mailer.h"

namespace veltrano::outbound {

// The local mail drop: each message becomes one file `<UTC time>-<sequence>.eml` in `dir`,
// so listing the folder by name lists the mail in the order it was sent. A file appears
// whole or not at all. Files are readable by the server's user only, since reset mail
// carries sign-in links.
class mail_drop : public mailer {
 public:
  mail_drop(std::filesystem::path dir, std::string from);
  core::status send(const mail_message& message) override;

 private:
  std::filesystem::path dir_;
  std::string from_;
  std::atomic<unsigned> sequence_{0};
};

}  // namespace veltrano::outbound
