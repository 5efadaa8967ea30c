/*
 * Tests the embedded web files against the fixture folder: lookup, decompression, scheme requests
 * and script hashes. Each test puts an EmbeddedFileProvider over the generated table, or over a
 * damaged copy of it, and compares the result with files read from disk. The provider matches
 * exact keys only, while answer_scheme_request turns an address into a key and falls back to the
 * index page. A body that cannot be decompressed therefore ends in the same fallback as an unknown
 * path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/scheme_handler.h"
#include "src/context/embedded_file_provider.h"
#include "src/context/web_files.h"
#include "tools/web_files_embedder.h"

namespace veltrano::context {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as stored, which the byte comparisons and the hashes rely on. A file
// that cannot be opened gives an empty string.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The leading slash is dropped because joining an absolute path with / would discard the folder.
// The key must not be empty, or substr(1) throws.
std::string fixture(const std::string& key) {
  return read(fs::path(FIXTURE_WEB_DIR) / key.substr(1));
}

std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(EmbeddedFiles, EveryPathIsFoundAndDecompressesToTheBuiltFile) {
  const EmbeddedFileProvider provider(generated::web_files());
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(FIXTURE_WEB_DIR)) {
    if (!entry.is_regular_file()) continue;
    // generic_string writes forward slashes on every platform, as the embedded keys do.
    const std::string key = "/" + entry.path().lexically_relative(FIXTURE_WEB_DIR).generic_string();
    const auto body = provider.find_file(key);
    ASSERT_TRUE(body.has_value()) << key;
    EXPECT_EQ(text(*body), read(entry.path())) << key;
    ++count;
  }
  const auto listed = provider.list_files();
  // Every file on disk was found above, so an equal count rules out extra entries in the table.
  EXPECT_EQ(listed.size(), count);
  // One displacement pair serves up to five files, rounded up: 6 files give (6 + 4) / 5 = 2 pairs.
  EXPECT_EQ(generated::web_files().displacements.size(), (count + 4) / 5);
  for (const auto& [path, stored] : listed) {
    EXPECT_TRUE(path.starts_with("/"));
    // The listed bytes are the stored, compressed ones, so they must differ from the file's own
    // content.
    EXPECT_NE(std::string(stored.begin(), stored.end()), fixture(std::string(path))) << path;
  }
}

TEST(EmbeddedFiles, KeysMatchByteForByte) {
  const EmbeddedFileProvider provider(generated::web_files());
  // Case, a missing or extra slash and a query each make a different key, and "/" is not mapped to
  // the index page at this level.
  for (const char* key : {"/Index.html", "index.html", "/index.html/", "/manifest.json?x",
                          "/patients", "", "/", "/assets/index-fx1ab2c.js"}) {
    EXPECT_FALSE(provider.find_file(key).has_value()) << key;
  }
}

TEST(EmbeddedFiles, SchemeRequestsGetTheRightFile) {
  const EmbeddedFileProvider provider(generated::web_files());
  struct Case {
    const char* address;
    const char* file;
  };
  // The query and fragment are dropped, a trailing slash is ignored and %69 is decoded to "i".
  // /help finds help.html and /guide finds the index page in its folder. Case still counts, so
  // /MANIFEST.JSON falls back to /index.html like any unknown path, even one ending in .png.
  const Case cases[] = {
      {"veltrano://localhost", "/index.html"},
      {"veltrano://localhost/", "/index.html"},
      {"veltrano://localhost/manifest.json", "/manifest.json"},
      {"veltrano://localhost/assets/index-Fx1aB2c.js?v=3#top", "/assets/index-Fx1aB2c.js"},
      {"veltrano://localhost/assets/index-Fx1aB2c.js/", "/assets/index-Fx1aB2c.js"},
      {"veltrano://localhost/assets/%69ndex-Qz9yX8w.css", "/assets/index-Qz9yX8w.css"},
      {"veltrano://localhost/help", "/help.html"},
      {"veltrano://localhost/guide", "/guide/index.html"},
      {"veltrano://localhost/MANIFEST.JSON", "/index.html"},
      {"veltrano://localhost/patients", "/index.html"},
      {"veltrano://localhost/no/such/file.png", "/index.html"},
  };
  for (const Case& c : cases) {
    const auto answer = framework::answer_scheme_request(provider, {}, c.address);
    EXPECT_EQ(answer.status, 200) << c.address;
    EXPECT_EQ(text(answer.body), fixture(c.file)) << c.address;
  }
  const auto entry =
      framework::answer_scheme_request(provider, {}, "veltrano://localhost/patients");
  EXPECT_EQ(entry.content_type, "text/html");
}

TEST(EmbeddedFiles, ACorruptedBodyCountsAsMissing) {
  const framework::EmbeddedFileTable& table = generated::web_files();
  // The rows are copied so that they can be altered. Both this vector and flipped have to outlive
  // the provider, which reads through them.
  std::vector<framework::EmbeddedFileRow> rows(table.rows.begin(), table.rows.end());
  std::vector<unsigned char> flipped;
  for (auto& row : rows) {
    // Cuts the last byte off, so the compressed stream ends too early.
    if (row.path_text() == "/manifest.json") row.body_length -= 1;
    if (row.path_text() == "/help.html") {
      flipped.assign(row.body, row.body + row.body_length);
      // Inverts one byte in the middle and then adds one at the end, so this body is both altered
      // and too long.
      flipped[flipped.size() / 2] ^= 0xff;
      flipped.push_back(0x00);
      // Taken after push_back, which may move the buffer and would leave an earlier pointer
      // dangling.
      row.body = flipped.data();
      row.body_length = flipped.size();
    }
  }
  framework::EmbeddedFileTable broken = table;
  broken.rows = rows;
  const EmbeddedFileProvider provider(broken);
  EXPECT_FALSE(provider.find_file("/manifest.json").has_value());
  EXPECT_FALSE(provider.find_file("/help.html").has_value());
  EXPECT_TRUE(provider.find_file("/index.html").has_value());
  const auto answer =
      framework::answer_scheme_request(provider, {}, "veltrano://localhost/manifest.json");
  EXPECT_EQ(text(answer.body), fixture("/index.html"));
}

TEST(EmbeddedFiles, PageHashesAreTheBundleAndTheServiceWorker) {
  const EmbeddedFileProvider provider(generated::web_files());
  const auto hashes = provider.hashes_for_page("/index.html");
  ASSERT_EQ(hashes.size(), 2u);
  const auto bytes = [](const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  EXPECT_EQ(hashes[0].kind, framework::ContentSecurityHash::script);
  EXPECT_EQ(hashes[0].source(), tools::sha256_source(bytes(fixture("/assets/index-Fx1aB2c.js"))));
  // The worker is hashed with CR LF read as LF. The check after it proves that the fixture really
  // holds CR LF, since otherwise both hashes would be equal and the conversion would go untested.
  EXPECT_EQ(hashes[1].source(),
            tools::sha256_source(tools::with_lf_line_ends(bytes(fixture("/sw.js")))));
  EXPECT_NE(hashes[1].source(), tools::sha256_source(bytes(fixture("/sw.js"))));
  // Two quotes, the 7 characters of "sha256-" and 44 of base64 for 32 bytes make 53.
  EXPECT_EQ(hashes[0].source().size(), 53u);
}

}  // namespace
}  // namespace veltrano::context
