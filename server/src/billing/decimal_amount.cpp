/*
 * Converts stored values and JSON to exact decimals, rounds them to two places and writes them
 * back as text or JSON numbers. Values that are not a finite number give nullopt, leaving the
 * fallback to the caller.
 */
#include "billing/decimal_amount.h"

#include <array>
#include <charconv>
#include <cmath>
#include <regex>

namespace veltrano::billing {
namespace {

std::optional<decimal> decimal_of_text(const std::string& text) {
  // The whole text must match, so "12.", ".5" and "1e3" pass while "" and "12abc" do not.
  static const std::regex number(R"(\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*)");
  if (!std::regex_match(text, number)) return std::nullopt;
  return decimal(text);
}

}  // namespace

std::optional<decimal> decimal_of(const store::value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return decimal(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    if (!std::isfinite(*d)) return std::nullopt;
    std::array<char, 64> buffer{};
    // to_chars writes the shortest text that reads back as the same double, so 0.1 becomes decimal
    // 0.1, not its long binary expansion.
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
  // Halves round away from zero on both sides: 1.005 gives 1.01 and -1.005 gives -1.01.
  const decimal rounded = d < 0 ? -boost::multiprecision::floor(-scaled + decimal("0.5"))
                                : boost::multiprecision::floor(scaled + decimal("0.5"));
  return rounded / 100;
}

std::string decimal_text(const decimal& d) {
  std::string text = d.str(30, std::ios_base::fixed);
  // Zeros are cut only after a point, so "1200" keeps its own while "1.500" becomes "1.5" and
  // "3.000" becomes "3".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

nlohmann::json decimal_json(const decimal& d) {
  const std::string text = decimal_text(d);
  if (text.find('.') == std::string::npos) {
    std::int64_t whole = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec == std::errc() && end == text.data() + text.size()) return whole;
  }
  // Fractions, and whole numbers beyond int64, become the nearest double.
  return std::stod(text);
}

}  // namespace veltrano::billing
