/*
 * Checks label patterns in two tables: pairs of pattern and label with the expected result, and
 * pattern texts that parse must refuse.
 */
#include "framework/label_pattern.h"

#include <gtest/gtest.h>

namespace veltrano::framework {
namespace {

TEST(LabelPattern, MatchesLikeShellWildcards) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // A pattern must cover the whole label and respects case. "*" also matches nothing, whereas "?"
  // takes exactly one character, so "ma?n" misses "man".
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"m*", "main", true},
      {"*", "", true},
      {"**", "any-label", true},
      {"ma?n", "main", true},
      {"ma?n", "man", false},
      {"[mn]ain", "nain", true},
      {"[!m]ain", "main", false},
      {"[a-z]ain", "main", true},
      {"[a-z]ain", "Main", false},
      {"*-2", "settings-2", true},
  };
  for (const Case& c : cases) {
    auto pattern = LabelPattern::parse(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern;
    EXPECT_EQ(pattern.value().matches(c.label), c.matches) << c.pattern << " vs " << c.label;
  }
}

TEST(LabelPattern, RefusesMalformedSets) {
  // Two sets that are never closed and one range that runs backwards.
  for (const char* text : {"[ab", "main[", "[z-a]"}) {
    EXPECT_FALSE(LabelPattern::parse(text).ok()) << text;
  }
}

}  // namespace
}  // namespace veltrano::framework
