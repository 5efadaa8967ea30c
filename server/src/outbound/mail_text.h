#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/result.h"
#include "outbound/mailer.h"

namespace veltrano::outbound {

// The bare address of a sender such as "Veltrano <no-reply@example.org>".
std::string envelope_address(std::string_view from);

// The message as RFC 5322 text with CRLF line ends: From, To, Subject, Date, Message-ID,
// MIME headers, a blank line and the UTF-8 body. Refuses a recipient or subject holding line
// breaks or control characters, so no caller input can add headers.
core::result<std::string> format_mail(std::string_view from, const mail_message& message,
                                      std::chrono::system_clock::time_point date,
                                      std::string_view message_id);

}  // namespace veltrano::outbound
