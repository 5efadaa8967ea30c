#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrano::tools {

struct WebFile {
  std::string path;  // "/" first, "/" between segments
  std::vector<std::uint8_t> content;
  std::vector<std::uint8_t> compressed;
};

struct PerfectHash {
  std::uint64_t hash_key = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::vector<std::size_t> row_of_file;  // for each file, the row it occupies
};

// Every regular file under the folder, in path order; an error text when it cannot be read.
std::vector<WebFile> read_web_files(const std::filesystem::path& folder, std::string& error);

// Compresses every body with Brotli at the highest quality, files in parallel.
bool compress_all(std::vector<WebFile>& files, std::string& error);

// A hash-and-displace table over the paths with ceil(rows / 5) displacement pairs.
PerfectHash build_perfect_hash(const std::vector<WebFile>& files);

// 'sha256-<Base64 digest>' of the bytes.
std::string sha256_source(const std::vector<std::uint8_t>& bytes);

// The bytes with every CR LF read as a single LF.
std::vector<std::uint8_t> with_lf_line_ends(const std::vector<std::uint8_t>& bytes);

// The table key of the entry page's first module script, or empty when it names none.
std::string module_script_path(const std::string& entry_page);

}  // namespace veltrano::tools
