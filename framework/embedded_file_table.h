#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace veltrano::framework {

// One embedded file: its path ("/" first, "/" between segments) and its Brotli-compressed body,
// both in constant data.
struct EmbeddedFileRow {
  const char* path;
  std::uint64_t path_length;
  const unsigned char* body;
  std::uint64_t body_length;

  std::string_view path_text() const { return {path, static_cast<std::size_t>(path_length)}; }
  std::span<const unsigned char> stored_body() const {
    return {body, static_cast<std::size_t>(body_length)};
  }
};
static_assert(sizeof(EmbeddedFileRow) == 32);

struct DisplacementPair {
  std::uint32_t d1;
  std::uint32_t d2;
};

// A content-security source expression, such as 'sha256-...', for a script or a style.
struct ContentSecurityHash {
  enum Kind : std::uint64_t { script = 0, style = 1 };
  std::uint64_t kind;
  const char* text;
  std::uint64_t length;

  std::string_view source() const { return {text, static_cast<std::size_t>(length)}; }
};
static_assert(sizeof(ContentSecurityHash) == 24);

struct PageHashRow {
  const char* path;
  std::uint64_t path_length;
  std::span<const ContentSecurityHash> hashes;

  std::string_view path_text() const { return {path, static_cast<std::size_t>(path_length)}; }
};

// Perfect-hash map from a page's path to the hashes of that page alone.
struct PageHashMap {
  std::span<const DisplacementPair> displacements;
  std::span<const PageHashRow> rows;
  std::uint64_t hash_key = 0;
};

// The built web client, generated at build time.
struct EmbeddedFileTable {
  std::span<const EmbeddedFileRow> rows;
  std::span<const DisplacementPair> displacements;
  std::uint64_t hash_key = 0;
  std::span<const ContentSecurityHash> all_page_hashes;
  PageHashMap page_hashes;
};

}  // namespace veltrano::framework
