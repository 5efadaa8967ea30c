/*
 * Checks how JSON values become decimals, how those print as plain text and how they round to
 * paise. The helper read wraps text in a JSON string, so the table goes through the same
 * decimal_of entry as the numbers, the bool and the array of the second test; refused input shows
 * as none.
 */
#include "money/decimal_amount.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace veltrano::money {
namespace {

// What a text reads as: its plain decimal text, or "none" when it is not a number.
std::string read(const std::string& text) {
  const auto d = decimal_of(nlohmann::json(text));
  return d ? decimal_text(*d) : "none";
}

TEST(DecimalAmount, ReadsTextInOneBoundedPass) {
  // The limits show in pairs: 64 ones are read and held at 10 to the 18th, while 65 are refused;
  // 1e-31 keeps its digit, while 1e-41 falls to 0. A huge exponent is held at the same cap with
  // its sign kept.
  const std::string thousand_digits(1000, '9');
  const struct {
    std::string text, reads;
  } cases[] = {
      {"315", "315"},
      {"0.1", "0.1"},
      {".5", "0.5"},
      {"5.", "5"},
      {"+12.50", "12.5"},
      {"-7", "-7"},
      {" \t42 \n", "42"},
      {"000000000000000000000000000000000000000000000000001.25", "1.25"},
      {"1.2345e1", "12.345"},
      {"1E+3", "1000"},
      {"25e-2", "0.25"},
      {"0.001", "0.001"},
      {"1e-31", "0.0000000000000000000000000000001"},
      {"1e-41", "0"},
      {"0e2147483648", "0"},
      {"1e2147483648", "1000000000000000000"},
      {"-1e2147483648", "-1000000000000000000"},
      {"1e99999999999999999999999999", "1000000000000000000"},
      {"1e-2147483649", "0"},
      {"99999999.99", "99999999.99"},
      {thousand_digits, "none"},
      {"0." + thousand_digits, "none"},
      {std::string(64, '1'), "1000000000000000000"},
      {std::string(65, '1'), "none"},
      {"", "none"},
      {"   ", "none"},
      {"-", "none"},
      {".", "none"},
      {"+-1", "none"},
      {"1.2.3", "none"},
      {"1e", "none"},
      {"1e+", "none"},
      {"e5", "none"},
      {"12 34", "none"},
      {"0x10", "none"},
      {"1,000", "none"},
      {"inf", "none"},
      {"NaN", "none"},
      {"₹100", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.reads) << c.text.substr(0, 40);
}

TEST(DecimalAmount, JsonNumbersAndPaise) {
  // The double must print as 0.1, not as its longer binary expansion. Infinity as a double is held
  // at the cap, unlike the text inf, which is refused.
  EXPECT_EQ(decimal_text(*decimal_of(nlohmann::json(0.1))), "0.1");
  EXPECT_EQ(decimal_text(*decimal_of(nlohmann::json(std::numeric_limits<double>::infinity()))),
            "1000000000000000000");
  EXPECT_FALSE(decimal_of(nlohmann::json(true)));
  EXPECT_FALSE(decimal_of(nlohmann::json::array()));
  // Halves round away from zero: 0.005 gives 0.01 and -0.005 gives -0.01, while 0.004 drops to 0.
  const struct {
    std::string text, paise;
  } rounding[] = {{"0.005", "0.01"},   {"0.004", "0"},       {"0.001", "0"},
                  {"12.345", "12.35"}, {"111.11", "111.11"}, {"-0.005", "-0.01"}};
  for (const auto& r : rounding)
    EXPECT_EQ(decimal_text(to_paise(*decimal_of(nlohmann::json(r.text)))), r.paise) << r.text;
}

}  // namespace
}  // namespace veltrano::money
