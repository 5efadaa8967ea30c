/*
 * Checks that JSON nesting is measured on the raw text, ignoring brackets inside strings, and that
 * parsing refuses text beyond the limit with a client error.
 */
#include "core/bounded_json.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrano::core {
namespace {

// The inner text sits in the middle: nested(2, "1") gives [[1]].
std::string nested(std::size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(BoundedJson, CountsNestingOutsideStringsOnly) {
  struct tc {
    const char* what;
    std::string text;
    bool within;
  } cases[] = {
      {"at the limit", nested(max_json_depth), true},
      {"one past it", nested(max_json_depth + 1), false},
      {"objects count too", std::string(40, '{') + "\"a\":" + nested(30), false},
      {"brackets inside a string", "[\"" + std::string(200, '[') + "\"]", true},
      {"an escaped quote keeps the string open", "[\"\\\"" + std::string(200, '{') + "\"]", true},
      {"an escaped backslash ends before the quote", "[\"\\\\\"," + nested(70) + "]", false},
      {"siblings do not add up", "[" + nested(60) + "," + nested(60) + "]", true},
  };
  // Forty braces and thirty brackets make 70 open levels, past 64, though neither kind gets there
  // alone. That text is not valid JSON, which the depth count does not mind.
  for (const auto& c : cases) EXPECT_EQ(json_depth_within(c.text), c.within) << c.what;
}

TEST(BoundedJson, RefusesDeepDocumentsBeforeParsingThem) {
  auto deep = parse_json(nested(100000));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.err().http_status, 400);
  EXPECT_EQ(deep.err().code, "PGRST102");
  EXPECT_EQ(deep.err().message, "The JSON is nested more than 64 levels deep.");

  // The second argument replaces the message for text that does not parse.
  auto broken = parse_json("{\"a\":", "Not JSON.");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.err().message, "Not JSON.");

  auto fine = parse_json("{\"chart\":" + nested(5, "1") + "}");
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ(fine->dump(), "{\"chart\":[[[[[1]]]]]}");
  EXPECT_TRUE(parse_json_or_discarded(nested(65)).is_discarded());
  EXPECT_EQ(parse_json_or_discarded("[1]"), nlohmann::json::array({1}));
}

}  // namespace
}  // namespace veltrano::core
