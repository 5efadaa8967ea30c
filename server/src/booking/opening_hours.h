#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::booking {

// The clinic's weekly hours (the `operating_hours` setting) read exactly as the web client's
// slot engine reads them, so that the server accepts the starts the booking page offers.
inline constexpr int slot_step_minutes = 30;

struct working_window {
  std::string start;  // HH:MM
  std::string end;
};

// The working windows of a weekday (0 Sunday .. 6 Saturday), in time order. A missing map or
// day is open 09:00 to 20:00; a break counts only when set, with both ends, start the earlier.
std::vector<working_window> working_windows(const nlohmann::json& hours, int weekday);

// Minutes since midnight of a text beginning with H:MM or HH:MM; nullopt when unreadable.
std::optional<int> clock_minutes(std::string_view text);

// Whether [start, start + duration) is a bookable slot: inside one window, on the 30-minute grid
// counted from that window's start, ending by the window's end.
bool slot_in_hours(const nlohmann::json& hours, int weekday, int start_minute, int duration);

}  // namespace veltrano::booking
