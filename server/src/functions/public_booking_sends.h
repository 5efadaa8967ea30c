#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::functions {

// The one anonymous use of "send-whatsapp-message": the public booking page's two events,
// for a booking that client made at that clinic within the last 10 minutes.
class public_booking_sends {
 public:
  static constexpr std::int64_t booking_window_seconds = 600;

  struct claim {
    std::string booking_id;
    std::string entry;         // "event|recipient", recorded in the booking's sent list
    nlohmann::json variables;  // filled from the booking and the clinic
  };

  // Inside a write transaction: finds the client's newest booking for the clinic, checks that
  // `recipient` may receive `event_key` for it and that it has not been sent yet, then records
  // the send. The variables come from the booking and the clinic; of the client's, only a
  // valid `privilege_note` is kept. Refusals answer 403.
  static core::result<claim> take(store::connection& c, std::string_view clinic_id,
                                  std::string_view event_key, std::string_view recipient,
                                  std::string_view client_address,
                                  const nlohmann::json& client_variables, std::int64_t now);

  // Gives a claimed send back after the provider refused it, so that it may be tried again.
  static core::status give_back(store::connection& c, const claim& taken);

  // "" or "Privilege Card " followed by a code of capitals, digits and '-'.
  static bool valid_privilege_note(std::string_view note);
};

}  // namespace veltrano::functions
