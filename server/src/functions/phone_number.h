#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrano::functions {

// The WhatsApp form of a phone number: 10 digits get "91" in front, 12 digits starting "91"
// stay; blanks, '+', '-', '(' and ')' are ignored. Anything else: nullopt.
std::optional<std::string> whatsapp_number(std::string_view phone);

}  // namespace veltrano::functions
