/*
 * Turns a clinic's weekly hours into working windows and tells whether a wanted start fits one.
 * slot_in_hours asks working_windows for the day's windows as text, converts both ends with
 * clock_minutes and tests the start in minutes. The windows are cut by comparing the texts
 * themselves, which follows the clock for zero-padded HH:MM. Nothing is kept between calls.
 */
#include "booking/opening_hours.h"

namespace veltrano::booking {

namespace {

constexpr const char* weekday_names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

// A flag as the browser reads it: false, null, 0 and "" are off, anything else on.
bool flag(const nlohmann::json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  if (it->is_string()) return !it->get_ref<const std::string&>().empty();
  return true;
}

// A non-empty text field, else nullopt.
std::optional<std::string> text(const nlohmann::json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

// Digits only, as a whole number; an empty part reads as 0, as the browser's Number("") does.
std::optional<int> number(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Stopping above 100000 keeps v within int however many digits come, and hours times 60 in
    // clock_minutes as well.
    if (v > 100000) return std::nullopt;
  }
  return v;
}

}  // namespace

std::optional<int> clock_minutes(std::string_view text) {
  // Seconds are dropped in two ways: "09:30:00" is cut to "09:30" here, while "9:30:00" becomes
  // "9:30:" and loses its last colon below.
  text = text.substr(0, 5);
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view minutes = text.substr(colon + 1);
  minutes = minutes.substr(0, minutes.find(':'));
  auto h = number(text.substr(0, colon));
  auto m = number(minutes);
  if (!h || !m) return std::nullopt;
  return *h * 60 + *m;
}

std::vector<working_window> working_windows(const nlohmann::json& hours, int weekday) {
  std::string open = "09:00";
  std::string close = "20:00";
  bool has_break = false;
  std::optional<std::string> break_start;
  std::optional<std::string> break_end;
  // Without a usable entry, or with a weekday outside 0 to 6, the defaults above stand and the day
  // is open.
  if (hours.is_object() && weekday >= 0 && weekday < 7) {
    auto it = hours.find(weekday_names[weekday]);
    if (it != hours.end() && it->is_object()) {
      const nlohmann::json& entry = *it;
      if (flag(entry, "closed")) return {};
      open = text(entry, "open").value_or(open);
      close = text(entry, "close").value_or(close);
      has_break = flag(entry, "hasBreak");
      break_start = text(entry, "breakStart");
      break_end = text(entry, "breakEnd");
    }
  }
  const bool break_counts = has_break && break_start && break_end && *break_start < *break_end;
  if (!break_counts) {
    if (open < close) return {{open, close}};
    return {};
  }
  // A break reaching past either end of the day only trims that end.
  std::vector<working_window> out;
  // With a day of 09:00 to 20:00, a break 13:00 to 14:00 leaves 09:00-13:00 and 14:00-20:00; a
  // break 08:00 to 10:00 leaves only 10:00-20:00.
  const std::string morning_end = *break_start < close ? *break_start : close;
  if (morning_end > open) out.push_back({open, morning_end});
  const std::string afternoon_start = *break_end > open ? *break_end : open;
  if (afternoon_start < close && *break_start < close) out.push_back({afternoon_start, close});
  return out;
}

bool slot_in_hours(const nlohmann::json& hours, int weekday, int start_minute, int duration) {
  for (const auto& w : working_windows(hours, weekday)) {
    auto from = clock_minutes(w.start);
    auto to = clock_minutes(w.end);
    if (!from || !to) continue;
    // The grid restarts with each window: from 14:15 (855) a start at 14:45 (885) fits, as 30 % 30
    // is 0, but 15:00 (900) does not, as 45 % 30 is 15.
    if (start_minute >= *from && start_minute + duration <= *to &&
        (start_minute - *from) % slot_step_minutes == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace veltrano::booking
