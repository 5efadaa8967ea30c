/*
 * Turns the JSON arguments of a public booking into a checked booking_form. Small readers accept
 * the shapes a value may arrive in, and read_booking_form applies the limits and stops at the
 * first field that fails. Date and time are checked last, against one clock reading passed in by
 * the caller, so both are judged at the same moment. What comes out is normalised: a trimmed name,
 * a lower-case gender, and date and time rewritten from their parsed values.
 */
#include "booking/booking_form.h"

#include <cmath>

#include "booking/plain_text.h"
#include "booking/public_messages.h"
#include "rules/stored_value.h"

namespace veltrano::booking {

namespace {

// A missing key reads as JSON null, so callers treat absent and null alike. The null is static
// because a reference to it is returned.
const nlohmann::json& arg(const nlohmann::json& args, const char* key) {
  static const nlohmann::json null_value;
  auto it = args.find(key);
  return it == args.end() ? null_value : *it;
}

// A whole number sent as a JSON number or as text holding one.
std::optional<std::int64_t> whole_number(const nlohmann::json& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // 30.0 is accepted and 30.5 is not. The range is tested before the cast, since converting a
    // double that does not fit the integer is undefined.
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e9) {
      return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
  }
  if (v.is_string()) {
    std::string_view s = trim_spaces(v.get_ref<const std::string&>());
    // Nine digits at most, so the sum below cannot overflow. A sign is not a digit, so "-5" is
    // refused here.
    if (s.empty() || s.size() > 9) return std::nullopt;
    std::int64_t n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    return n;
  }
  return std::nullopt;
}

// HH:MM, or HH:MM:00 as a stored time may read; a start off the minute is no slot start.
std::optional<int> start_time(const nlohmann::json& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  // The length is settled before any character is indexed. "9:30" is too short, while "14:30:00"
  // passes and gives 870.
  if (s.size() != 5 && !(s.size() == 8 && s.compare(5, 3, ":00") == 0)) return std::nullopt;
  auto two = [&](std::size_t at) -> int {
    if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return -1;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
  };
  const int h = two(0);
  const int m = two(3);
  if (s[2] != ':' || h < 0 || h > 23 || m < 0 || m > 59) return std::nullopt;
  return h * 60 + m;
}

// Expects a minute from 0 to 1439. For 870 the digits are 1, 4, 3 and 0, giving "14:30"; the last
// one can skip the % 60 because 60 is a multiple of 10.
std::string clock_text(int minute) {
  char buf[8];
  buf[0] = static_cast<char>('0' + minute / 600);
  buf[1] = static_cast<char>('0' + minute / 60 % 10);
  buf[2] = ':';
  buf[3] = static_cast<char>('0' + minute % 60 / 10);
  buf[4] = static_cast<char>('0' + minute % 10);
  return std::string(buf, 5);
}

}  // namespace

core::error patient_refusal(std::string_view message) {
  return core::error{400, "P0001", std::string(message)};
}

core::result<booking_form> read_booking_form(const nlohmann::json& args, const clinic_now& now) {
  booking_form f;

  const auto& name = arg(args, "p_name");
  if (!name.is_string()) return patient_refusal(message::name);
  f.name = std::string(trim_spaces(name.get_ref<const std::string&>()));
  // Counted after trimming, so a name of spaces has length 0 and is refused.
  const auto name_length = utf8_length(f.name);
  if (name_length < 1 || name_length > 100) return patient_refusal(message::name);

  const auto& phone = arg(args, "p_phone");
  if (!phone.is_string() || !ten_digits(phone.get_ref<const std::string&>())) {
    return patient_refusal(message::phone);
  }
  f.phone = phone.get<std::string>();

  const auto& age = arg(args, "p_age");
  // Null leaves the age unset, but an empty string is refused, because whole_number finds no
  // digits in it.
  if (!age.is_null()) {
    f.age = whole_number(age);
    if (!f.age || *f.age < 0 || *f.age > 99) return patient_refusal(message::age);
  }

  const auto& gender = arg(args, "p_gender");
  if (!gender.is_null()) {
    if (!gender.is_string()) return patient_refusal(message::gender);
    const std::string g = rules::lower_ascii(trim_spaces(gender.get_ref<const std::string&>()));
    // " Male " is stored as "male". Blank text leaves the gender unset and is not an error.
    if (g == "male" || g == "female" || g == "other") {
      f.gender = g;
    } else if (!g.empty()) {
      return patient_refusal(message::gender);
    }
  }

  // Required, unlike age: a missing value reads as null, yields no number and is refused.
  auto duration = whole_number(arg(args, "p_duration_minutes"));
  if (!duration || *duration < 15 || *duration > 120) return patient_refusal(message::duration);
  f.duration_minutes = static_cast<int>(*duration);

  const auto& notes = arg(args, "p_notes");
  if (!notes.is_null()) {
    if (!notes.is_string() || utf8_length(notes.get_ref<const std::string&>()) > 1000) {
      return patient_refusal(message::notes);
    }
    if (!notes.get_ref<const std::string&>().empty()) f.notes = notes.get<std::string>();
  }

  const auto& date = arg(args, "p_date");
  auto day = date.is_string() ? parse_day(date.get_ref<const std::string&>()) : std::nullopt;
  // Both ends are allowed: today passes, and so does today + 365, but not today + 366.
  if (!day || *day < now.today || *day > now.today + booking_days_ahead) {
    return patient_refusal(message::date);
  }
  f.day = *day;
  f.date = format_day(*day);

  auto start = start_time(arg(args, "p_time"));
  if (!start) return patient_refusal(message::time);
  // A start equal to the current minute is already too late: at 14:30 a 14:30 slot is refused and
  // 14:31 passes.
  if (f.day == now.today && *start <= now.minute_of_day) return patient_refusal(message::taken);
  f.start_minute = *start;
  f.time = clock_text(*start);
  return f;
}

}  // namespace veltrano::booking
