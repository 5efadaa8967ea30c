#pragma once

#include <atomic>
#include <string>

#include "outbound/mailer.h"

namespace veltrano::outbound {

struct smtp_options {
  std::string url;  // smtp://host:587 (STARTTLS) or smtps://host:465
  std::string user;
  std::string password;
  std::string from;  // "Name <address>"
};

// Sends through an SMTP server with libcurl, one connection per message. With a user name
// the connection must be encrypted (smtps, or STARTTLS on smtp) so the password never
// travels in clear. Neither the address, the user name nor the password reaches the log.
class smtp_mailer : public mailer {
 public:
  explicit smtp_mailer(smtp_options options);
  core::status send(const mail_message& message) override;

 private:
  smtp_options options_;
  std::atomic<unsigned> sequence_{0};
};

}  // namespace veltrano::outbound
