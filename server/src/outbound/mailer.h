#pragma once

#include <string>

#include "core/result.h"

namespace veltrano::outbound {

// One plain-text message to one recipient.
struct mail_message {
  std::string to;
  std::string subject;
  std::string body;
};

// Where outgoing mail goes. Implementations are safe to call from several threads.
class mailer {
 public:
  virtual ~mailer() = default;
  // Hands the message on; an error means it was not accepted and nothing was sent.
  virtual core::status send(const mail_message& message) = 0;
};

}  // namespace veltrano::outbound
