/*
 * Checks the embedding helpers on small in-memory inputs, without touching the disk. The hash
 * tables are built by the tools code but looked up through the framework's own candidate_row, so
 * builder and lookup must agree on hashing and displacement. The remaining tests compare digests,
 * line-end handling and script detection with fixed expected results.
 */
#include <gtest/gtest.h>

#include <set>

#include "framework/path_hash.h"
#include "tools/web_files_embedder.h"

namespace veltrano::tools {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(PerfectHash, PlacesEveryPathInItsOwnRow) {
  // The counts straddle the rounding of the pair count: 5 files share one pair, 6 need two, and 56
  // need twelve.
  for (std::size_t rows : {1u, 2u, 5u, 6u, 56u, 300u}) {
    std::vector<WebFile> files;
    for (std::size_t i = 0; i < rows; ++i) {
      WebFile file;
      file.path = "/assets/" + std::to_string(i) + ".png";
      files.push_back(std::move(file));
    }
    const PerfectHash hash = build_perfect_hash(files);
    EXPECT_EQ(hash.displacements.size(), (rows + 4) / 5) << rows;
    std::vector<framework::DisplacementPair> pairs;
    for (const auto& [d1, d2] : hash.displacements) pairs.push_back({d1, d2});
    std::set<std::size_t> used;
    for (std::size_t i = 0; i < rows; ++i) {
      const auto row = framework::candidate_row(pairs, rows, hash.hash_key, files[i].path);
      // Stops the test here on failure, since the next lines dereference the result.
      ASSERT_TRUE(row.has_value());
      EXPECT_EQ(*row, hash.row_of_file[i]);
      used.insert(*row);
    }
    // As many distinct rows as files means that no two paths collide and no row stays empty.
    EXPECT_EQ(used.size(), rows);
  }
}

TEST(ContentSecurityDigests, MatchKnownValuesAndReadCrLfAsLf) {
  EXPECT_EQ(sha256_source(bytes("abc")), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // The CR before "c" has no LF after it, so it must survive.
  EXPECT_EQ(with_lf_line_ends(bytes("a\r\nb\rc\r\n\r\n")), bytes("a\nb\rc\n\n"));
  EXPECT_EQ(sha256_source(with_lf_line_ends(bytes("abc"))), sha256_source(bytes("abc")));
}

TEST(ModuleScript, FoundFromTheEntryPage) {
  struct Case {
    const char* page;
    const char* path;
  };
  const Case cases[] = {
      {R"(<script type="module" crossorigin src="/assets/index-B6.js"></script>)",
       "/assets/index-B6.js"},
      {R"(<script src="/legacy.js"></script><script type="module" src="./assets/a.js">)",
       "/assets/a.js"},
      {R"(<script type="module">inline()</script>)", ""},
      {"<p>no scripts</p>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(module_script_path(c.page), c.path) << c.page;
}

}  // namespace
}  // namespace veltrano::tools
