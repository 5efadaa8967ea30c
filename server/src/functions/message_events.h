#pragma once

#include <string_view>

namespace veltrano::functions {

// The event keys "send-whatsapp-message" sends, one provider template each.
bool is_message_event(std::string_view event_key);
// The two events the public booking page sends without sign-in.
bool is_public_booking_event(std::string_view event_key);

}  // namespace veltrano::functions
