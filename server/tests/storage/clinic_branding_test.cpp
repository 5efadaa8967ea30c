// The clinic-branding bucket holds logos and favicons: images told by their bytes, icons too.
#include <gtest/gtest.h>

#include <string>

#include "storage/buckets.h"

namespace veltrano::storage {
namespace {

TEST(ClinicBrandingBucket, TakesImagesAndIconsByTheirBytesOnly) {
  const bucket* branding = find_bucket("clinic-branding");
  ASSERT_NE(branding, nullptr);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "logo";
  // The explicit length keeps the zero bytes: built from the literal alone, the string would end
  // at its first byte and be empty, and no icon bytes would be tested.
  const std::string ico = std::string("\0\0\1\0\1\0", 6) + "icon";
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg"/>)";
  struct item {
    std::string what, type, body;
    bool accepted;
  } cases[] = {
      {"png logo", "image/png", png, true},
      {"icon favicon", "image/x-icon", ico, true},
      {"icon under its registered type", "image/vnd.microsoft.icon", ico, true},
      {"svg", "image/svg+xml", svg, false},
      {"svg labelled as an icon", "image/x-icon", svg, false},
      {"png labelled as an icon", "image/x-icon", png, false},
      {"icon labelled as a png", "image/png", ico, false},
  };
  // A declared type passes when the body's first bytes agree with it: ico is accepted under both
  // icon names, while png sent as an icon and ico sent as a png are refused. The svg is refused
  // even under its own type.
  for (const auto& c : cases) {
    auto checked = check_upload(*branding, c.type, c.body);
    EXPECT_EQ(checked.ok(), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(checked.err().http_status, 415) << c.what;
    }
  }
}

}  // namespace
}  // namespace veltrano::storage
