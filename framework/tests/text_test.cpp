/*
 * Checks the framework's text helpers: URL parsing, semantic versions, percent decoding and UTF-8
 * repair, and the choice of a content type. The tests share no state, and each pairs inputs that
 * must be accepted with the exact result, or lists inputs that must be refused or passed through
 * unchanged.
 */
#include <gtest/gtest.h>

#include "framework/content_type.h"
#include "framework/semantic_version.h"
#include "framework/text_encoding.h"
#include "framework/url.h"

namespace veltrano::framework {
namespace {

TEST(Url, ParsesAbsoluteAddresses) {
  auto url = parse_url("HTTPS://App.Example.com:8443/start?x=1#top");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url.value().scheme, "https");
  EXPECT_EQ(url.value().host, "app.example.com");
  EXPECT_EQ(url.value().port, 8443);
  EXPECT_EQ(url.value().path, "/start");
  // Only scheme and host are lowered; path, query and fragment return as written. An address
  // without a path gains "/", as the next check shows.
  EXPECT_EQ(url.value().text(), "https://app.example.com:8443/start?x=1#top");
  EXPECT_EQ(parse_url("http://localhost").value().text(), "http://localhost/");
}

TEST(Url, RefusesWhatIsNotAnAbsoluteAddress) {
  for (const char* text :
       {"", "/relative", "://host/", "http//host", "http://", "http://:80/", "http://host:99999/",
        "http://host:x/", "1http://host/", "http://ho st/", "http://host/a b"}) {
    EXPECT_FALSE(parse_url(text).ok()) << text;
  }
}

TEST(SemanticVersion, ParsesAndRefuses) {
  auto version = parse_semantic_version("0.1.0");
  ASSERT_TRUE(version.ok());
  EXPECT_EQ(version.value(), (SemanticVersion{0, 1, 0, {}, {}}));
  auto full = parse_semantic_version("2.10.3-rc.1+build.5");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full.value().pre_release, "rc.1");
  EXPECT_EQ(full.value().build_metadata, "build.5");
  EXPECT_EQ(full.value().text(), "2.10.3-rc.1+build.5");
  // Refused are too few or too many numbers, a leading zero, a letter, an empty number, and a "-"
  // or "+" with nothing after it.
  for (const char* text : {"", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "0.1.0-", "0.1.0+", "0..1"}) {
    EXPECT_FALSE(parse_semantic_version(text).ok()) << text;
  }
}

TEST(TextEncoding, DecodesEscapesAndReplacesInvalidUtf8) {
  EXPECT_EQ(percent_decode("/a%20b%2Fc"), "/a b/c");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  // The literal is split because a hex escape takes every hex digit that follows; unsplit, the "e"
  // of "end" would become part of the escape.
  EXPECT_EQ(to_utf8_replacing_invalid("ok\xff"
                                      "end"),
            "ok\xef\xbf\xbd"
            "end");
  EXPECT_EQ(to_utf8_replacing_invalid("\xc3\xa9"), "\xc3\xa9");
  // A cut-off three-byte sequence gives one replacement for each of its two bytes, not one for the
  // pair.
  EXPECT_EQ(to_utf8_replacing_invalid("\xe2\x82"), "\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(ContentType, ByExtensionThenByBody) {
  const auto type = [](const char* path, std::string body) {
    return content_type_for(
        path, std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
  };
  // With an empty body the extension alone must decide, in any letter case. The names without an
  // extension further down are judged by their content.
  EXPECT_EQ(type("index.html", ""), "text/html");
  EXPECT_EQ(type("assets/index-x.js", ""), "text/javascript");
  EXPECT_EQ(type("assets/video/logo.WEBM", ""), "video/webm");
  EXPECT_EQ(type("manifest.json", ""), "application/json");
  EXPECT_EQ(type("patients", "  <!DOCTYPE html><html>"), "text/html");
  EXPECT_EQ(type("_redirects", "/* /index.html 200\n"), "text/plain");
  // The length is passed because a plain C string would end at the first zero byte.
  EXPECT_EQ(type("blob", std::string("\x00\x01", 2)), "application/octet-stream");
}

}  // namespace
}  // namespace veltrano::framework
