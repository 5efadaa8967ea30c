/*
 * Prepares a folder of web files for embedding: it loads them, compresses them, assigns each path
 * a row in a collision-free hash table, and derives the digests and script path of the entry page.
 * Loading comes first, because compression fills in the loaded records and the table refers to
 * files by their index in that vector. Reordering the vector after the table is built would
 * therefore break row_of_file. Loading and compression report failures through an error text.
 */
#include "tools/web_files_embedder.h"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>

#include "framework/path_hash.h"

namespace veltrano::tools {

namespace fs = std::filesystem;

std::vector<WebFile> read_web_files(const fs::path& folder, std::string& error) {
  std::vector<WebFile> files;
  std::error_code code;
  // The error-code overloads don't throw on a listing failure; they end the loop, and the code is
  // examined after it.
  for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end;
       it.increment(code)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) {
      error = "cannot read " + it->path().string();
      return {};
    }
    WebFile file;
    // With folder "web", the file "web/assets/a.js" gets the path "/assets/a.js", with forward
    // slashes on every platform.
    file.path = "/" + it->path().lexically_relative(folder).generic_string();
    file.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    files.push_back(std::move(file));
  }
  if (code) {
    error = "cannot list " + folder.string() + ": " + code.message();
    return {};
  }
  // Directory iteration has no specified order, so sorting keeps file indexes the same from run to
  // run.
  std::sort(files.begin(), files.end(),
            [](const WebFile& a, const WebFile& b) { return a.path < b.path; });
  return files;
}

bool compress_all(std::vector<WebFile>& files, std::string& error) {
  std::vector<std::future<bool>> tasks;
  for (WebFile& file : files) {
    // Each task holds a reference to its own element and writes only that element's compressed
    // bytes, so no lock is needed, but the vector must not be resized while tasks run.
    tasks.push_back(std::async(std::launch::async, [&file] {
      std::size_t size = BrotliEncoderMaxCompressedSize(file.content.size());
      // Brotli returns 0 when the bound would overflow, so a fallback capacity is used.
      if (size == 0) size = file.content.size() + 1024;
      file.compressed.resize(size);
      // The smallest window that holds the whole file keeps the decoder's buffer small.
      int window = BROTLI_MIN_WINDOW_BITS;
      // A window of w bits reaches back 2^w - 16 bytes. At 10 bits that is 1008, so a 1008-byte
      // file stays at 10 and a 1009-byte file moves to 11.
      while (window < BROTLI_MAX_WINDOW_BITS &&
             (std::size_t{1} << window) - 16 < file.content.size()) {
        ++window;
      }
      // On entry size is the buffer's capacity; on success it becomes the compressed length, to
      // which the buffer is then cut.
      const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, window, BROTLI_MODE_GENERIC,
                                            file.content.size(), file.content.data(), &size,
                                            file.compressed.data());
      file.compressed.resize(ok ? size : 0);
      return ok;
    }));
  }
  bool all = true;
  // Every future is read even after a failure; with several failures, the error names the last
  // one.
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    if (!tasks[i].get()) {
      error = "cannot compress " + files[i].path;
      all = false;
    }
  }
  return all;
}

// Groups paths into buckets by hash, then searches for one displacement pair per bucket that sends
// its paths to free rows. Paths must be distinct: equal ones get the same row under every key, so
// the search would never end. With no files, the result is an empty table.
PerfectHash build_perfect_hash(const std::vector<WebFile>& files) {
  const std::size_t rows = files.size();
  const std::size_t pairs = (rows + 4) / 5;
  std::uint64_t key = 0x5645'4c54'5241'4e4fULL;
  for (;;) {
    std::vector<framework::PathHashes> hashes;
    std::vector<std::vector<std::size_t>> buckets(pairs);
    for (std::size_t i = 0; i < rows; ++i) {
      hashes.push_back(framework::hash_path(key, files[i].path));
      buckets[hashes.back().g % pairs].push_back(i);
    }
    std::vector<std::size_t> order(pairs);
    for (std::size_t b = 0; b < pairs; ++b) order[b] = b;
    // The fullest buckets are the hardest to fit, so they go first while most rows are free. The
    // stable sort keeps ties in bucket order, which makes the result repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return buckets[a].size() > buckets[b].size();
    });

    PerfectHash table{key, std::vector<std::pair<std::uint32_t, std::uint32_t>>(pairs),
                      std::vector<std::size_t>(rows)};
    std::vector<bool> taken(rows, false);
    bool placed_all = true;
    for (std::size_t bucket : order) {
      bool placed = buckets[bucket].empty();
      for (std::uint32_t d1 = 0; !placed && d1 < rows; ++d1) {
        for (std::uint32_t d2 = 0; !placed && d2 < rows; ++d2) {
          std::vector<std::size_t> slots;
          bool fits = true;
          for (std::size_t file : buckets[bucket]) {
            const std::size_t slot =
                framework::displaced_row(hashes[file], {d1, d2}, static_cast<std::uint32_t>(rows));
            // A row may be held by an earlier bucket or by another path of this one. Rows are
            // marked taken only once the whole bucket fits, so a failed attempt leaves nothing to
            // undo.
            if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
              fits = false;
              break;
            }
            slots.push_back(slot);
          }
          if (!fits) continue;
          for (std::size_t i = 0; i < slots.size(); ++i) {
            taken[slots[i]] = true;
            table.row_of_file[buckets[bucket][i]] = slots[i];
          }
          table.displacements[bucket] = {d1, d2};
          placed = true;
        }
      }
      if (!placed) {
        placed_all = false;
        break;
      }
    }
    if (placed_all) return table;
    // Some bucket found no pair, so everything is rebuilt with a new key. Fixed arithmetic,
    // wrapping at 64 bits, yields the same sequence of keys each run.
    key = key * 6364136223846793005ULL + 1442695040888963407ULL;
  }
}

std::string sha256_source(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  // The length macro counts the terminating zero: 32 digest bytes become 44 characters with
  // padding, plus one.
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

std::vector<std::uint8_t> with_lf_line_ends(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR or one at the very end is kept.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out.push_back(bytes[i]);
  }
  return out;
}

std::string module_script_path(const std::string& entry_page) {
  for (std::size_t at = entry_page.find("<script"); at != std::string::npos;
       at = entry_page.find("<script", at + 1)) {
    const std::size_t end = entry_page.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = entry_page.substr(at, end - at);
    // The match is exact, so the attribute must be lowercase and double-quoted. Inline module
    // scripts fail the src search below and are skipped too.
    if (tag.find("type=\"module\"") == std::string::npos) continue;
    const std::size_t src = tag.find("src=\"");
    if (src == std::string::npos) continue;
    const std::size_t start = src + 5;
    const std::size_t close = tag.find('"', start);
    if (close == std::string::npos) continue;
    std::string path = tag.substr(start, close - start);
    // Both "./assets/a.js" and "assets/a.js" become "/assets/a.js", the form read_web_files gives
    // its paths.
    if (path.starts_with("./")) path.erase(0, 1);
    if (!path.starts_with("/")) path.insert(0, "/");
    return path;
  }
  return {};
}

}  // namespace veltrano::tools
