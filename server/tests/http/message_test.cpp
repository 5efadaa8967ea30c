/*
 * Checks how a query string is split and form-decoded, and how a request looks up a parameter and
 * its bearer token.
 */
#include "http/message.h"

#include <gtest/gtest.h>

namespace veltrano::http {
namespace {

TEST(ParseQuery, DecodesFormEncoding) {
  struct row {
    const char* query;
    std::vector<std::pair<std::string, std::string>> want;
  };
  const row cases[] = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"name=ilike.*john+doe*", {{"name", "ilike.*john doe*"}}},
      {"phone=eq.%2B91", {{"phone", "eq.+91"}}},
      {"or=(a.eq.1%2Cb)&&x", {{"or", "(a.eq.1,b)"}, {"x", ""}}},
      {"k%3D=v%26w", {{"k=", "v&w"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto got = parse_query(c.query);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want);
  }
  // A percent sign needs two hex digits, a decoded zero byte is refused, and names are held to
  // this as values are.
  for (const char* bad : {"a=%zz", "a=%0", "a=%00", "%=1"}) {
    EXPECT_FALSE(parse_query(bad)) << bad;
  }
}

TEST(Request, ReadsBearerTokenAndParams) {
  request r;
  r.query = "token=a%2Bb&type=recovery";
  r.headers.add("Authorization", "Bearer  abc.def");
  EXPECT_EQ(r.query_param("token"), "a+b");
  EXPECT_EQ(r.query_param("missing"), std::nullopt);
  EXPECT_EQ(r.bearer_token(), "abc.def");
  // Header names match without regard to case, so this replaces the bearer header; another scheme
  // yields no token.
  r.headers.set("authorization", "Basic xyz");
  EXPECT_EQ(r.bearer_token(), std::nullopt);
}

}  // namespace
}  // namespace veltrano::http
