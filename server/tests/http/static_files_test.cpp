/*
 * Builds a small web root on disk for each test and checks which file, content type and cache
 * value a request path leads to. Most cases hand a raw path to resolve_static and compare the
 * target it returns. The last test goes through serve_static, where the request method counts too
 * and the result is a response with headers. SetUp writes the files again before each test body,
 * so a test may delete one without upsetting the others.
 */
#include "http/static_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace veltrano::http {
namespace {

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write("index.html", "<div id=root></div>");
    write("sw.js", "self.x=1");
    write("manifest.webmanifest", "{}");
    // The table expects the immutable cache value for names with this eight-character ending.
    // app-v2.js and veltrano-logo.png have a dash too, but shorter endings, and must stay
    // no-cache.
    write("assets/index-C3wSvzNX.js", "console.log(1)");
    write("assets/index-C3wSvzNX.css", "body{}");
    write("images/logo.png", "png");
    write("assets/images/veltrano-logo.png", "png");
    write("assets/app-v2.js", "short suffix");
    write("a b.txt", "space");
    // A file beside the web root that traversal would reach.
    std::ofstream(dir_.path() / "secret.txt") << "secret";
  }

  void write(const std::string& rel, const std::string& body) {
    // An output stream does not create missing directories, so the parents come first; without
    // them the nested files would silently not exist.
    auto p = root() / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << body;
  }

  // The root sits one level below the temporary directory, so /../secret.txt would name a real
  // file if it were followed.
  std::filesystem::path root() const { return dir_.path() / "web"; }

  testkit::temp_dir dir_;
};

// For a status other than 200 only the status is compared; the remaining fields are then left
// empty.
struct case_row {
  const char* path;
  int status;
  const char* file;  // relative to the web root; "" when none
  const char* content_type;
  const char* cache;
};

// The path is decoded before lookup, so /a%20b.txt finds "a b.txt", and doubled slashes count as
// one. A directory is not served: /images exists yet gives the entry page, while /assets gives
// 404.
TEST_F(StaticFilesTest, ResolvesTableOfPaths) {
  const case_row cases[] = {
      {"/", 200, "index.html", "text/html; charset=utf-8", "no-cache"},
      {"/index.html", 200, "index.html", "text/html; charset=utf-8", "no-cache"},
      {"/sw.js", 200, "sw.js", "text/javascript; charset=utf-8", "no-cache"},
      {"/manifest.webmanifest", 200, "manifest.webmanifest",
       "application/manifest+json; charset=utf-8", "no-cache"},
      {"/assets/index-C3wSvzNX.js", 200, "assets/index-C3wSvzNX.js",
       "text/javascript; charset=utf-8", "public, max-age=31536000, immutable"},
      {"/assets/index-C3wSvzNX.css", 200, "assets/index-C3wSvzNX.css", "text/css; charset=utf-8",
       "public, max-age=31536000, immutable"},
      // Unhashed files under /assets/ may change under the same name.
      {"/assets/app-v2.js", 200, "assets/app-v2.js", "text/javascript; charset=utf-8", "no-cache"},
      {"/assets/images/veltrano-logo.png", 200, "assets/images/veltrano-logo.png", "image/png",
       "no-cache"},
      {"/images/logo.png", 200, "images/logo.png", "image/png", "no-cache"},
      {"/a%20b.txt", 200, "a b.txt", "text/plain; charset=utf-8", "no-cache"},
      {"//images//logo.png", 200, "images/logo.png", "image/png", "no-cache"},
      // Client-side routes fall back to the entry page.
      {"/patients/123", 200, "index.html", "text/html; charset=utf-8", "no-cache"},
      {"/settings/branches", 200, "index.html", "text/html; charset=utf-8", "no-cache"},
      {"/images", 200, "index.html", "text/html; charset=utf-8", "no-cache"},
      // A missing script must never come back as HTML.
      {"/assets/missing.js", 404, "", "", ""},
      {"/assets/", 404, "", "", ""},
      {"/assets", 404, "", "", ""},
      // Traversal in every spelling is refused outright.
      {"/../secret.txt", 400, "", "", ""},
      {"/assets/../../secret.txt", 400, "", "", ""},
      {"/%2e%2e/secret.txt", 400, "", "", ""},
      {"/%2E%2E/secret.txt", 400, "", "", ""},
      {"/.%2e/secret.txt", 400, "", "", ""},
      {"/..%2fsecret.txt", 400, "", "", ""},
      {"/..%5csecret.txt", 400, "", "", ""},
      {"/..\\secret.txt", 400, "", "", ""},
      {"/images\\logo.png", 400, "", "", ""},
      {"/index.html%00.png", 400, "", "", ""},
      {"/%zz", 400, "", "", ""},
      {"/%2", 400, "", "", ""},
      {"/abc%", 400, "", "", ""},
      {"", 400, "", "", ""},
      {"relative", 400, "", "", ""},
  };
  for (const auto& c : cases) {
    // All rows fail at the same lines, so the trace tells which path was being tried.
    SCOPED_TRACE(c.path);
    auto t = resolve_static(root(), c.path);
    EXPECT_EQ(t.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(t.file, root() / c.file);
      EXPECT_EQ(t.content_type, c.content_type);
      EXPECT_EQ(t.cache_control, c.cache);
    }
  }
}

TEST_F(StaticFilesTest, MissingEntryPageIsNotFound) {
  // With index.html in place /patients would give 200; the fallback page has to exist as well.
  std::filesystem::remove(root() / "index.html");
  EXPECT_EQ(resolve_static(root(), "/patients").status, 404);
}

TEST_F(StaticFilesTest, HandlerRefusesWritesAndServesFiles) {
  request req;
  req.method = "POST";
  req.raw_path = "/";
  // A GET of / would find index.html, so the 405 comes from the method alone.
  EXPECT_EQ(serve_static(root(), req).status, 405);
  req.method = "GET";
  req.raw_path = "/assets/index-C3wSvzNX.js";
  auto res = serve_static(root(), req);
  EXPECT_EQ(res.status, 200);
  ASSERT_TRUE(res.file_path);
  EXPECT_EQ(*res.headers.get("cache-control"), "public, max-age=31536000, immutable");
}

}  // namespace
}  // namespace veltrano::http
