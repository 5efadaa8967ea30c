/*
 * Answers requests for embedded files and for the content security hashes of pages out of one
 * read-only table. A key is hashed to a candidate row, the row is accepted only if its path equals
 * the key, and a file's body is then decompressed in full. An unknown path and a damaged body both
 * come back as an empty optional, so callers cannot tell them apart.
 */
#include "src/context/embedded_file_provider.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "framework/path_hash.h"

namespace veltrano::context {

namespace {

// The whole stream decompressed, or nothing when it is truncated, malformed or followed by
// extra bytes.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const unsigned char> stored) {
  // The custom deleter frees the decoder on every return path; the null arguments select Brotli's
  // default allocator.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  // Decompresses straight into the result, doubling it whenever the stream needs more room.
  std::vector<std::uint8_t> out(std::max<std::size_t>(stored.size() * 2, 4096));
  const std::uint8_t* next_in = stored.data();
  std::size_t available_in = stored.size();
  std::size_t produced = 0;
  for (;;) {
    // Recomputed on each pass, because the resize below may move the buffer.
    std::uint8_t* next_out = out.data() + produced;
    std::size_t available_out = out.size() - produced;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    produced = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;
      out.resize(produced);
      return out;
    }
    // All the input was given at once, so a request for more means a truncated stream.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
    // With 1,000 stored bytes and 10,000 unpacked, the room grows from 4096 to 8192 to 16384 and
    // is cut to 10,000 at the end.
    out.resize(out.size() * 2);
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EmbeddedFileProvider::find_file(
    std::string_view key) const {
  const auto row =
      framework::candidate_row(table_.displacements, table_.rows.size(), table_.hash_key, key);
  if (!row || *row >= table_.rows.size()) return std::nullopt;
  const framework::EmbeddedFileRow& file = table_.rows[*row];
  if (file.path_text() != key) return std::nullopt;
  return decompress(file.stored_body());
}

std::vector<std::pair<std::string_view, std::span<const unsigned char>>>
EmbeddedFileProvider::list_files() const {
  // The bodies are listed still compressed, as views into the table's data.
  std::vector<std::pair<std::string_view, std::span<const unsigned char>>> files;
  for (const auto& row : table_.rows) files.emplace_back(row.path_text(), row.stored_body());
  return files;
}

std::vector<framework::ContentSecurityHash> EmbeddedFileProvider::hashes_for_page(
    std::string_view key) const {
  std::vector<framework::ContentSecurityHash> hashes;
  const auto& pages = table_.page_hashes;
  if (const auto row =
          framework::candidate_row(pages.displacements, pages.rows.size(), pages.hash_key, key);
      row && *row < pages.rows.size() && pages.rows[*row].path_text() == key) {
    hashes.assign(pages.rows[*row].hashes.begin(), pages.rows[*row].hashes.end());
  }
  // Added for every key, so a page without a row of its own still gets the hashes shared by all
  // pages.
  hashes.insert(hashes.end(), table_.all_page_hashes.begin(), table_.all_page_hashes.end());
  return hashes;
}

}  // namespace veltrano::context
