#pragma once

#include <boost/multiprecision/cpp_dec_float.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/value.h"

namespace veltrano::money {

// Rupee amounts in decimal, so sums and comparisons of typed amounts are exact (0.1 + 0.2 is
// 0.3 and a balance of 1456.7808 is that, not its nearest binary fraction).
using decimal = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<50>,
                                              boost::multiprecision::et_off>;

// The longest text read as an amount; longer text is not a number.
inline constexpr std::size_t max_amount_text = 64;

// A stored number: an integer, a real (read through its shortest exact text, so 0.1 is 0.1) or
// numeric text (read in one linear pass, at most max_amount_text characters); none for null or
// text that is not a number. Magnitudes of 10^18 and beyond read as +-10^18 and those below
// 10^-40 as 0, so an absurd exponent is an amount too large or too small, never a failure.
std::optional<decimal> decimal_of(const store::value& v);

// A JSON number or numeric text; none otherwise.
std::optional<decimal> decimal_of(const nlohmann::json& v);

// Rounded to paise, half away from zero.
decimal to_paise(const decimal& d);

// The plain decimal text of `d` ("1456.7808", "-5", "0"), as bound into numeric columns.
std::string decimal_text(const decimal& d);

// The JSON number nearest `d`.
nlohmann::json decimal_json(const decimal& d);

}  // namespace veltrano::money
