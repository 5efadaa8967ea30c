/*
 * Holds the fixed texts that answer refused public booking, coupon and offer calls. Each is an
 * inline constant over a string literal, so including files share one copy and a view stays valid
 * for the whole run.
 */
#pragma once

#include <string_view>

namespace veltrano::booking {

// The sentences the public booking page shows to a patient as they come.
namespace message {
inline constexpr std::string_view link_inactive =
    "This booking link is no longer active. Please contact the clinic directly.";
inline constexpr std::string_view name = "Please enter your full name.";
// The digit count is part of the wording, so change it together with the phone check.
inline constexpr std::string_view phone = "Please enter a valid 10-digit WhatsApp number.";
inline constexpr std::string_view age = "Please enter a valid age.";
inline constexpr std::string_view gender = "Please choose a valid gender.";
inline constexpr std::string_view duration = "Please choose a valid appointment length.";
// The 1,000 is only text here and enforces nothing; it has to agree with the length check that
// answers with it.
inline constexpr std::string_view notes =
    "Please keep the reason for visit to 1,000 characters or fewer.";
inline constexpr std::string_view date = "Please choose a date from today onwards.";
inline constexpr std::string_view time = "Please select a time slot.";
inline constexpr std::string_view closed = "The clinic is closed at that time.";
inline constexpr std::string_view taken =
    "This time is no longer available. Please pick another time.";

inline constexpr std::string_view code_not_found = "Code not found.";
inline constexpr std::string_view code_used = "This code has already been used.";
inline constexpr std::string_view code_expired = "This code has expired.";
inline constexpr std::string_view no_offer = "No active offer right now.";

// Names no limit, unlike the two below, which speak of bookings only.
inline constexpr std::string_view too_many = "Too many requests. Please try again in a while.";
inline constexpr std::string_view too_many_bookings =
    "Too many bookings from this connection. Please try again later or call the clinic.";
inline constexpr std::string_view too_many_for_phone =
    "This number has reached today's online booking limit. Please call the clinic.";
}  // namespace message

}  // namespace veltrano::booking
