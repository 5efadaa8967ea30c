/*
 * Converts stored values, JSON and typed text into decimals and back. Text goes through one parser
 * that checks the syntax itself and hands the decimal type only a canonical string with a bounded
 * exponent; doubles are first printed as their shortest text. On the way out, the JSON form is
 * built from the plain text form, so both start from the same digits.
 */
#include "money/decimal_amount.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace veltrano::money {
namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool digit(char c) {
  return c >= '0' && c <= '9';
}

// Past these the value is only ever compared or rounded: anything bigger is larger than any
// amount the clinic records, anything smaller rounds to nothing.
constexpr std::int64_t largest_exponent = 18;
constexpr std::int64_t smallest_exponent = -40;

decimal saturated(bool negative) {
  const decimal huge = boost::multiprecision::pow(decimal(10), largest_exponent);
  return negative ? -huge : huge;
}

// One pass over the text: blanks, a sign, digits with at most one point, an optional exponent,
// blanks. The exponent is read saturating, so "1e2147483648" is a (very large) number.
std::optional<decimal> decimal_of_text(std::string_view text) {
  if (text.size() > max_amount_text) return std::nullopt;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && blank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;            // significant digits, leading zeros dropped
  // Zeros after the point count here even when they are not stored as digits: "0.05" gives digits
  // "5" and a shift of 2, hence magnitude 1 - 2 = -1 and the canonical text "0.5e-1".
  std::int64_t point_shift = 0;  // digits written after the point
  bool any_digit = false, seen_point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (digit(c)) {
      any_digit = true;
      if (seen_point) ++point_shift;
      if (!digits.empty() || c != '0') digits.push_back(c);
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  // A sign or a point alone is no number, while "5." and ".5" both are.
  if (!any_digit) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    if (i >= n || !digit(text[i])) return std::nullopt;
    // The cap applies at each step, so the exponent cannot overflow however many digits follow.
    for (; i < n && digit(text[i]); ++i)
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000);
    if (exp_negative) exponent = -exponent;
  }
  while (i < n && blank(text[i])) ++i;
  // Anything left after the trailing blanks, as in "12 rupees", makes the whole text unreadable.
  if (i != n) return std::nullopt;
  // Zero is answered before the magnitude is worked out, so "0e99" is 0 and not a saturated
  // amount.
  if (digits.empty()) return decimal(0);

  // The value is 0.<digits> x 10^magnitude.
  const std::int64_t magnitude = static_cast<std::int64_t>(digits.size()) - point_shift + exponent;
  if (magnitude > largest_exponent) return saturated(negative);
  if (magnitude <= smallest_exponent) return decimal(0);
  std::string canonical = negative ? "-0." : "0.";
  canonical += digits;
  canonical += 'e';
  canonical += std::to_string(magnitude);
  return decimal(canonical);
}

}  // namespace

std::optional<decimal> decimal_of(const store::value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return decimal(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    if (std::isnan(*d)) return std::nullopt;
    if (std::isinf(*d)) return saturated(*d < 0);
    std::array<char, 64> buffer{};
    // Without a precision argument, to_chars writes the shortest text that reads back as the same
    // double.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *d);
    if (ec != std::errc()) return std::nullopt;
    return decimal(std::string(buffer.data(), end));
  }
  if (const auto* s = std::get_if<std::string>(&v)) return decimal_of_text(*s);
  return std::nullopt;
}

std::optional<decimal> decimal_of(const nlohmann::json& v) {
  if (v.is_number_integer()) return decimal(v.get<std::int64_t>());
  if (v.is_number_float()) return decimal_of(store::value{v.get<double>()});
  if (v.is_string()) return decimal_of_text(v.get<std::string>());
  return std::nullopt;
}

decimal to_paise(const decimal& d) {
  const decimal scaled = d * 100;
  // Negative amounts are mirrored around floor so that halves move away from zero: -0.125 scales
  // to -12.5, floor(12.5 + 0.5) is 13, and the result is -0.13.
  const decimal rounded = d < 0 ? -boost::multiprecision::floor(-scaled + decimal("0.5"))
                                : boost::multiprecision::floor(scaled + decimal("0.5"));
  return rounded / 100;
}

std::string decimal_text(const decimal& d) {
  std::string text = d.str(45, std::ios_base::fixed);
  // Trailing zeros are cut only when there is a point, so "100" keeps its own.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A tiny negative value can print as "-0.000" and be trimmed to "-0".
  if (text == "-0") text = "0";
  return text;
}

nlohmann::json decimal_json(const decimal& d) {
  const std::string text = decimal_text(d);
  // Whole amounts stay JSON integers when they fit 64 bits; fractions and larger values go out as
  // doubles.
  if (text.find('.') == std::string::npos) {
    std::int64_t whole = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec == std::errc() && end == text.data() + text.size()) return whole;
  }
  return std::stod(text);
}

}  // namespace veltrano::money
