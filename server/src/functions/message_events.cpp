/*
 * Matches event keys by exact text, one check against the full list and one against the two
 * booking keys, which are in that list too.
 */
#include "functions/message_events.h"

#include <algorithm>
#include <array>

namespace veltrano::functions {
namespace {

// The size has to equal the number of keys: a larger one would leave empty entries, and an empty
// key would then count as an event.
constexpr std::array<std::string_view, 17> events = {
    "welcome_message",
    "appointment_booked",
    "doctor_appointment_alert",
    "appointment_confirmed",
    "new_online_booking_alert",
    "invoice_sent",
    "receipt_notification",
    "payment_reminder",
    "prescription_sent",
    "consent_form_notification",
    "google_review_request",
    "doctor_daily_summary",
    "weekly_report",
    "monthly_report",
    "appointment_reminder",
    "appointment_reminder_today",
    "custom_range_report",
};

}  // namespace

bool is_message_event(std::string_view event_key) {
  return std::find(events.begin(), events.end(), event_key) != events.end();
}

bool is_public_booking_event(std::string_view event_key) {
  return event_key == "appointment_booked" || event_key == "new_online_booking_alert";
}

}  // namespace veltrano::functions
