/*
 * Collects the digits first and judges their count afterwards, so separators may stand anywhere.
 */
#include "functions/phone_number.h"

namespace veltrano::functions {

std::optional<std::string> whatsapp_number(std::string_view phone) {
  std::string digits;
  for (char c : phone) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != ' ' && c != '+' && c != '-' && c != '(' && c != ')') {
      return std::nullopt;
    }
    // Stops at the thirteenth digit, which no accepted form has.
    if (digits.size() > 12) return std::nullopt;
  }
  if (digits.size() == 10) return "91" + digits;
  if (digits.size() == 12 && digits.compare(0, 2, "91") == 0) return digits;
  return std::nullopt;
}

}  // namespace veltrano::functions
