#pragma once

#include <string>
#include <string_view>

#include "outbound/whatsapp_sender.h"

namespace veltrano::outbound {

struct whatsapp_http_options {
  std::string url;    // http:// or https:// address the messages are posted to
  std::string token;  // bearer token; empty sends no Authorization header
  long timeout_seconds = 20;
};

// Posts each message as JSON {to, template, variables, from?} with the bearer token. A 2xx
// answer is success; its JSON body may name the message (`id` or `message_id`) and its `cost`.
class whatsapp_http : public whatsapp_sender {
 public:
  explicit whatsapp_http(whatsapp_http_options options);
  core::result<whatsapp_receipt> send(const whatsapp_message& message) override;

 private:
  whatsapp_http_options options_;
};

// The JSON body posted for a message (also what the log provider records).
nlohmann::json whatsapp_body(const whatsapp_message& message);
// The receipt read from a provider's 2xx answer body; an unreadable body gives an empty one.
whatsapp_receipt whatsapp_receipt_from(std::string_view answer_body);

}  // namespace veltrano::outbound
