/*
 * Checks how answer_scheme_request turns an address into a status, body, content type and headers.
 * A map of files stands behind each request, and the tests compare whole answers through two small
 * helpers. They cover the way a path finds its file, the fall back to the entry page, the 404 when
 * there is no entry page, and the policy and extra headers taken from SecuritySettings.
 */
#include "framework/scheme_handler.h"

#include <gtest/gtest.h>

#include "framework/tests/test_support.h"

namespace veltrano::framework {
namespace {

const std::map<std::string, std::string> files{
    {"/index.html", "<!doctype html>entry"},       {"/manifest.json", "{\"name\":\"m\"}"},
    {"/assets/app one.js", "console.log(1)"},      {"/about.html", "<!doctype html>about"},
    {"/guide/index.html", "<!doctype html>guide"},
};

std::string body_of(const SchemeAnswer& answer) {
  return std::string(answer.body.begin(), answer.body.end());
}

// Gives the first header whose name matches exactly, letter case included. The "(absent)" marker
// lets one comparison tell a missing header from one with an empty value.
std::string header(const SchemeAnswer& answer, const std::string& name) {
  for (const auto& [key, value] : answer.headers) {
    if (key == name) return value;
  }
  return "(absent)";
}

TEST(SchemeHandler, AnswersEachRequestWithTheRightFile) {
  const testing::MapFileProvider provider(files);
  const SecuritySettings security;
  struct Case {
    const char* address;
    const char* body;
    const char* type;
  };
  // A path is tried without its query, fragment and trailing slash and with escapes decoded, so
  // app%20one.js finds "app one.js". /about finds /about.html and /guide/ finds /guide/index.html.
  // An unknown path, a foreign host or bytes that are not UTF-8 get the entry page with status
  // 200, which lets the page route /patients by itself.
  const Case cases[] = {
      {"veltrano://localhost", "<!doctype html>entry", "text/html"},
      {"veltrano://localhost/", "<!doctype html>entry", "text/html"},
      {"veltrano://localhost/manifest.json", "{\"name\":\"m\"}", "application/json"},
      {"veltrano://localhost/manifest.json?v=2#top", "{\"name\":\"m\"}", "application/json"},
      {"veltrano://localhost/manifest.json/", "{\"name\":\"m\"}", "application/json"},
      {"veltrano://localhost/assets/app%20one.js", "console.log(1)", "text/javascript"},
      {"veltrano://localhost/about", "<!doctype html>about", "text/html"},
      {"veltrano://localhost/guide/", "<!doctype html>guide", "text/html"},
      // The type follows the requested path, not the fallback's.
      {"veltrano://localhost/Manifest.json", "<!doctype html>entry", "application/json"},
      {"veltrano://localhost/patients", "<!doctype html>entry", "text/html"},
      {"veltrano://localhost/patients?id=4", "<!doctype html>entry", "text/html"},
      {"veltrano://localhostmanifest.json", "<!doctype html>entry", "text/html"},
      {"https://elsewhere.example/manifest.json", "<!doctype html>entry", "text/html"},
      {"veltrano://localhost/%ff%fe", "<!doctype html>entry", "text/html"},
  };
  for (const Case& c : cases) {
    const SchemeAnswer answer = answer_scheme_request(provider, security, c.address);
    EXPECT_EQ(answer.status, 200) << c.address;
    EXPECT_EQ(body_of(answer), c.body) << c.address;
    EXPECT_EQ(answer.content_type, c.type) << c.address;
    EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), "veltrano://localhost") << c.address;
    // Default settings hold no policy, so even HTML answers must go without the header.
    EXPECT_EQ(header(answer, "Content-Security-Policy"), "(absent)") << c.address;
  }
}

TEST(SchemeHandler, NoEntryPageAnswersNotFound) {
  // Without /index.html the fallback has nothing to serve, so an unknown path ends in 404. The
  // origin header must still be there.
  const testing::MapFileProvider provider(
      std::map<std::string, std::string>{{"/manifest.json", "{}"}});
  const SchemeAnswer answer = answer_scheme_request(provider, {}, "veltrano://localhost/x");
  EXPECT_EQ(answer.status, 404);
  EXPECT_TRUE(answer.body.empty());
  EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), "veltrano://localhost");
}

TEST(SchemeHandler, ConfiguredPolicyAndHeadersReachHtmlAnswers) {
  const testing::MapFileProvider provider(files);
  SecuritySettings security;
  security.content_security_policy = "default-src 'self'; script-src 'self'";
  security.extra_response_headers["X-Frame-Options"] = "DENY";
  const SchemeAnswer page = answer_scheme_request(provider, security, "veltrano://localhost/");
  // The provider's script hash is appended to the script-src directive, and default-src stays as
  // configured.
  EXPECT_EQ(header(page, "Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'sha256-test'");
  EXPECT_EQ(header(page, "X-Frame-Options"), "DENY");
  const SchemeAnswer script =
      answer_scheme_request(provider, security, "veltrano://localhost/manifest.json");
  // The policy belongs to HTML answers; a JSON answer gets none even when one is configured.
  EXPECT_EQ(header(script, "Content-Security-Policy"), "(absent)");
}

}  // namespace
}  // namespace veltrano::framework
