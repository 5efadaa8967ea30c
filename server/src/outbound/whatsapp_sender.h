#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.h"

namespace veltrano::outbound {

// One template message to one WhatsApp number.
struct whatsapp_message {
  std::string to;                                       // "91" followed by 10 digits
  std::string template_name;                            // the provider template: the event key
  nlohmann::json variables = nlohmann::json::object();  // template variables, all text
  std::optional<std::string> from;  // the clinic's own number when it sends from it
};

// What the provider reported for an accepted message.
struct whatsapp_receipt {
  std::string provider_message_id;
  std::optional<double> cost;  // rupees, when the provider says
};

// Where outgoing WhatsApp messages go. Implementations are safe to call from several threads.
class whatsapp_sender {
 public:
  virtual ~whatsapp_sender() = default;
  // Hands the message on; an error (status 502) means the provider did not accept it. The
  // error's message is safe to store and show: it never carries credentials.
  virtual core::result<whatsapp_receipt> send(const whatsapp_message& message) = 0;
};

}  // namespace veltrano::outbound
