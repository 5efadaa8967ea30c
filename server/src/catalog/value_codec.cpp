/*
 * Converts values between their JSON or filter text and the form kept in the database, by column
 * type. encode_value() takes JSON and encode_filter_value() takes text; for uuids, dates, times
 * and timestamps both use the same parsers, so a filter has the form of the stored value. Booleans
 * are stored as 1 or 0, uuids in lower case and timestamps in UTC. Bad input gives a 400 error
 * with a PostgreSQL code, and decode_value(), the way back, has no error path.
 */
#include "catalog/value_codec.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/bounded_json.h"
#include "core/number_text.h"

namespace veltrano::catalog {

namespace {

// Indexed by the numeric value of col_type, so the order must be that of the enum;
// parse_type_name() also casts an index back to it.
constexpr std::array<std::string_view, 9> type_names = {
    "uuid", "text", "integer", "numeric", "boolean", "json", "date", "time", "timestamptz"};

// Messages quote the offending value; a huge one is cut so the answer stays small.
std::string quoted_for_message(std::string_view v) {
  constexpr std::size_t limit = 200;
  if (v.size() > limit) return std::string(v.substr(0, limit)) + "...";
  return std::string(v);
}

core::error invalid(col_type t, std::string_view v) {
  return {400, "22P02",
          "invalid input syntax for type " + std::string(type_name(t)) + ": \"" +
              quoted_for_message(v) + "\""};
}

// A string is quoted by its content, without JSON quotes or escapes; other values by their JSON
// text.
core::error invalid_json(col_type t, const nlohmann::json& v) {
  return invalid(t, v.is_string() ? v.get_ref<const std::string&>() : v.dump());
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads exactly n digits at s[pos...] into out.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!is_digit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
  }
  // Written only once all n digits are read, so a failed call leaves `out` as it was.
  out = v;
  return true;
}

// Strips spaces, tabs and newlines only; a carriage return stays and makes the number invalid.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// 2000 is a leap year, 1900 is not.
bool leap_year(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` indexes the table, so it must be 1 to 12; parse_date_part() tests that before calling.
int days_in_month(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(int y, int m, int d) {
  // January and February count as part of the year before, which puts the leap day at the end of
  // the counted year.
  y -= m <= 2;
  // An era is 400 years, always 146097 days. Division truncates towards zero, so 399 is taken off
  // a negative year to round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March, as 0: 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
  const unsigned doy = (153 * static_cast<unsigned>(m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Shifts day 0 from 0000-03-01 to 1970-01-01. For that date era is 4, yoe 369 and doy 306, so
  // doe is 135080 and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil(), through the same era and March-based year.
void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing. On the last day of an era, 146096 becomes 145999 and
  // gives year 399; a plain division by 365 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so 10 and 11 are January and February; the next line moves these
  // into the following calendar year.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// YYYY-MM-DD at the start of s, a real calendar day.
bool parse_date_part(std::string_view s, int& y, int& m, int& d) {
  // Text after the tenth character is ignored, so a caller wanting a bare date must test the
  // length. The month range is tested before days_in_month() uses it as an index.
  return s.size() >= 10 && digits(s, 0, 4, y) && s[4] == '-' && digits(s, 5, 2, m) && s[7] == '-' &&
         digits(s, 8, 2, d) && y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

// HH:MM[:SS[.fraction]] from s[pos...]; advances pos; milliseconds truncated from the fraction.
bool parse_time_part(std::string_view s, std::size_t& pos, int& h, int& mi, int& sec, int& ms) {
  sec = 0;
  ms = 0;
  if (!digits(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' ||
      !digits(s, pos + 3, 2, mi))
    return false;
  pos += 5;
  if (pos < s.size() && s[pos] == ':') {
    if (!digits(s, pos + 1, 2, sec)) return false;
    pos += 3;
    if (pos < s.size() && s[pos] == '.') {
      std::size_t start = ++pos;
      // The first three digits weigh 100, 10 and 1; then scale is 0 and further digits are read
      // without effect. So .5 gives 500 and .1239 gives 123.
      int scale = 100;
      while (pos < s.size() && is_digit(s[pos])) {
        ms += (s[pos] - '0') * scale;
        scale /= 10;
        ++pos;
      }
      if (pos == start) return false;
    }
  }
  // 24:00 and a leap second of 60 are refused.
  return h <= 23 && mi <= 59 && sec <= 59;
}

core::result<store::value> encode_uuid(std::string_view s) {
  if (s.size() != 36) return invalid(col_type::uuid, s);
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? out[i] != '-' : !is_hex(out[i])) return invalid(col_type::uuid, s);
    // Lower case gives one uuid one text, so plain text comparison finds it.
    if (out[i] >= 'A' && out[i] <= 'F') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return store::value(std::move(out));
}

bool parse_int(std::string_view s, std::int64_t& out) {
  s = trim(s);
  // std::from_chars accepts a minus sign but no plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || !core::number_text_length_ok(s)) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up: from_chars stops after 12 in "12abc", and the end test refuses
  // it.
  return ec == std::errc() && end == s.data() + s.size();
}

core::result<store::value> encode_integer_text(std::string_view s) {
  std::int64_t n = 0;
  if (!parse_int(s, n)) return invalid(col_type::integer, s);
  return store::value(n);
}

core::result<store::value> encode_numeric_text(std::string_view s) {
  std::int64_t n = 0;
  // Integers are tried first because int64 keeps each digit, while a double is exact only up to
  // 2^53. Text such as 2.50 falls through and is stored as 2.5.
  if (parse_int(s, n)) return store::value(n);
  std::string_view t = trim(s);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double d = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  // from_chars also reads "inf" and "nan", which JSON cannot express; isfinite refuses them.
  if (t.empty() || !core::number_text_length_ok(t) || ec != std::errc() ||
      end != t.data() + t.size() || !std::isfinite(d))
    return invalid(col_type::numeric, s);
  return store::value(d);
}

// Only these two lower-case words pass; "1", "t" and "TRUE" are errors.
core::result<store::value> encode_boolean_text(std::string_view s) {
  if (s == "true") return store::value(std::int64_t{1});
  if (s == "false") return store::value(std::int64_t{0});
  return invalid(col_type::boolean, s);
}

core::result<store::value> encode_date(std::string_view s) {
  int y = 0, m = 0, d = 0;
  // Without the length test, a time following the date would be stored with it.
  if (s.size() != 10 || !parse_date_part(s, y, m, d)) return invalid(col_type::date, s);
  return store::value(std::string(s));
}

core::result<store::value> encode_time(std::string_view s) {
  std::size_t pos = 0;
  int h = 0, mi = 0, sec = 0, ms = 0;
  if (!parse_time_part(s, pos, h, mi, sec, ms) || pos != s.size())
    return invalid(col_type::time, s);
  return store::value(std::string(s));
}

// ISO 8601 date-time, with Z or an offset (±HH, ±HHMM, ±HH:MM); without one, or as a bare
// date, the instant is read as UTC.
core::result<store::value> encode_timestamptz(std::string_view s) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  if (!parse_date_part(s, y, mo, d)) return invalid(col_type::timestamptz, s);
  std::size_t pos = 10;
  int offset_minutes = 0;
  if (pos < s.size()) {
    if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return invalid(col_type::timestamptz, s);
    ++pos;
    if (!parse_time_part(s, pos, h, mi, sec, ms)) return invalid(col_type::timestamptz, s);
    if (pos < s.size()) {
      const char sign = s[pos];
      // Z must be the last character; otherwise pos stays short of the end and the check below
      // refuses the text.
      if ((sign == 'Z' || sign == 'z') && pos + 1 == s.size()) {
        ++pos;
      } else if (sign == '+' || sign == '-') {
        int oh = 0, om = 0;
        if (!digits(s, pos + 1, 2, oh)) return invalid(col_type::timestamptz, s);
        pos += 3;
        // The colon and the minutes are both optional, so +05, +0530 and +05:30 all pass.
        if (pos < s.size() && s[pos] == ':') ++pos;
        if (pos < s.size()) {
          if (!digits(s, pos, 2, om)) return invalid(col_type::timestamptz, s);
          pos += 2;
        }
        if (oh > 15 || om > 59) return invalid(col_type::timestamptz, s);
        offset_minutes = (sign == '+' ? 1 : -1) * (oh * 60 + om);
      }
      if (pos != s.size()) return invalid(col_type::timestamptz, s);
    }
  }
  // Local time minus offset is UTC: 2024-01-01T02:00+05:30 becomes 2023-12-31T20:30.
  std::int64_t secs = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec -
                      static_cast<std::int64_t>(offset_minutes) * 60;
  // Rounds down, so that rem stays within 0 to 86399 before 1970 too: -1 second gives day -1 and
  // rem 86399, which is 23:59:59.
  std::int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  std::int64_t rem = secs - days * 86400;
  civil_from_days(days, y, mo, d);
  // The offset can carry a valid date out of range: 0001-01-01T00:00+01:00 falls in year 0.
  if (y < 1 || y > 9999) return invalid(col_type::timestamptz, s);
  char buf[40];
  // Fixed width and always UTC, so text order is time order.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", y, mo, d,
                static_cast<int>(rem / 3600), static_cast<int>(rem % 3600 / 60),
                static_cast<int>(rem % 60), ms);
  return store::value(std::string(buf));
}

core::result<store::value> encode_text(col_type t, std::string_view s) {
  switch (t) {
    case col_type::uuid:
      return encode_uuid(s);
    case col_type::text:
    // Only filter text reaches this case, and it is not parsed as JSON; encode_value() handles
    // json columns itself.
    case col_type::json:
      return store::value(std::string(s));
    case col_type::integer:
      return encode_integer_text(s);
    case col_type::numeric:
      return encode_numeric_text(s);
    case col_type::boolean:
      return encode_boolean_text(s);
    case col_type::date:
      return encode_date(s);
    case col_type::time:
      return encode_time(s);
    case col_type::timestamptz:
      return encode_timestamptz(s);
  }
  return invalid(t, s);
}

// dump() gives a short text that reads back as the same double, such as 0.1.
std::string number_text(double d) {
  return nlohmann::json(d).dump();
}

}  // namespace

std::string_view type_name(col_type type) {
  return type_names[static_cast<std::size_t>(type)];
}

bool parse_type_name(std::string_view name, col_type& out) {
  for (std::size_t i = 0; i < type_names.size(); ++i) {
    const auto& candidate = type_names[i];
    if (candidate.size() != name.size()) continue;
    bool same = true;
    // Setting bit 0x20 lowers ASCII capitals, so UUID matches "uuid". The length test above keeps
    // k inside both names and tells "time" from "timestamptz".
    for (std::size_t k = 0; k < name.size() && same; ++k) same = (name[k] | 0x20) == candidate[k];
    if (same) {
      out = static_cast<col_type>(i);
      return true;
    }
  }
  return false;
}

core::result<store::value> encode_value(const column& col, const nlohmann::json& v) {
  // Tested before the type, so JSON null in a json column is stored as SQL NULL, not as the text
  // null.
  if (v.is_null()) {
    if (col.not_null)
      return core::error{400, "23502",
                         "null value in column \"" + col.name + "\" violates not-null constraint"};
    return store::value(std::monostate{});
  }
  switch (col.type) {
    case col_type::json:
      // Strings keep their JSON quotes here, so decode_value() can parse them back as strings.
      return store::value(v.dump());
    case col_type::text:
      // Scalars are kept as their text, as a database column of type text would take them.
      if (v.is_string()) return store::value(v.get<std::string>());
      if (v.is_boolean()) return store::value(std::string(v.get<bool>() ? "true" : "false"));
      if (v.is_number()) return store::value(v.dump());
      return invalid_json(col.type, v);
    case col_type::integer:
      // Must precede is_number_integer(), which is true for unsigned values as well. Above the
      // int64 maximum the cast would turn the number negative.
      if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          return invalid_json(col.type, v);
        return store::value(static_cast<std::int64_t>(v.get<std::uint64_t>()));
      }
      if (v.is_number_integer()) return store::value(v.get<std::int64_t>());
      if (v.is_string()) return encode_integer_text(v.get_ref<const std::string&>());
      // Floats end here, so even 3.0 is refused for an integer column.
      return invalid_json(col.type, v);
    case col_type::numeric:
      if (v.is_number_unsigned()) {
        // Unlike an integer column, numeric takes such a value as a double, at the cost of its
        // last digits.
        if (v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          return store::value(static_cast<double>(v.get<std::uint64_t>()));
        return store::value(static_cast<std::int64_t>(v.get<std::uint64_t>()));
      }
      if (v.is_number_integer()) return store::value(v.get<std::int64_t>());
      if (v.is_number_float()) return store::value(v.get<double>());
      if (v.is_string()) return encode_numeric_text(v.get_ref<const std::string&>());
      return invalid_json(col.type, v);
    case col_type::boolean:
      if (v.is_boolean()) return store::value(std::int64_t{v.get<bool>() ? 1 : 0});
      if (v.is_string()) return encode_boolean_text(v.get_ref<const std::string&>());
      return invalid_json(col.type, v);
    // uuid, date, time and timestamptz accept strings only.
    default:
      if (v.is_string()) return encode_text(col.type, v.get_ref<const std::string&>());
      return invalid_json(col.type, v);
  }
}

// The word null has no special meaning here: it is plain text for a text column and an error for a
// uuid.
core::result<store::value> encode_filter_value(const column& col, std::string_view text) {
  return encode_text(col.type, text);
}

nlohmann::json decode_value(col_type type, const store::value& v) {
  if (std::holds_alternative<std::monostate>(v)) return nullptr;
  const auto* n = std::get_if<std::int64_t>(&v);
  const auto* d = std::get_if<double>(&v);
  const auto* s = std::get_if<std::string>(&v);
  // The stored value need not match the column type, so each case tries integer, then double, and
  // takes text last; s is dereferenced only when both others are null.
  switch (type) {
    case col_type::boolean:
      if (n) return *n != 0;
      if (d) return *d != 0;
      return *s == "1" || *s == "true";
    case col_type::integer:
    case col_type::numeric:
      if (n) return *n;
      if (d) return *d;
      return *s;
    case col_type::json:
      if (n) return *n;
      if (d) return *d;
      {
        auto parsed = core::parse_json_or_discarded(*s);
        // Text that does not parse is answered as a plain string, so one bad cell does not fail
        // the whole answer.
        if (parsed.is_discarded()) return *s;
        return parsed;
      }
    default:
      // Numbers become strings here, so a text or date column answers with a string or null
      // whatever the cell holds.
      if (n) return std::to_string(*n);
      if (d) return number_text(*d);
      return *s;
  }
}

}  // namespace veltrano::catalog
